// The program's own version record (product name, company, file version, web address).
#pragma once

#include <string>

namespace host {

struct VersionRecord {
  std::string product_name;
  std::string company_name;
  std::string file_version;
  std::string website;
  std::string game_weblink;  // default page of one game in the online database, "%d" the record
};

const VersionRecord &ProgramVersion();
// When the running program file was linked (its modification time), in seconds since 1970; 0 when unknown.
long long ProgramLinkTime();

}  // namespace host
