// The program's own version record (product name, company, file version, web address).
#pragma once

#include <string>

namespace host {

struct VersionRecord {
  std::string product_name;
  std::string company_name;
  std::string file_version;
  std::string website;
};

const VersionRecord &ProgramVersion();

}  // namespace host
