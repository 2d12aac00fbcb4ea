// The program's own version record (product name, company, file version, web address).
#pragma once

#include <string>

namespace host {

struct VersionRecord {
  std::string product_name;
  std::string company_name;
  std::string copyright;
  std::string file_version;
  std::string website;
  std::string game_weblink;  // default page of one game in the online database, "%d" the record
};

const VersionRecord &ProgramVersion();
// When the running program file was linked (its modification time), in seconds since 1970; 0 when unknown.
long long ProgramLinkTime();
// The size in bytes of the running program's image in memory, from its executable header (the span of its
// loadable segments); 0 when the header cannot be read.
unsigned long long ProgramImageSize();

}  // namespace host
