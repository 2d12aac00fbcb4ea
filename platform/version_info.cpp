#include "platform/version_info.h"

#include <sys/stat.h>

#include "version_record.h"

namespace host {

const VersionRecord &ProgramVersion() {
  static const VersionRecord record{KESTROM_PRODUCT_NAME, KESTROM_COMPANY_NAME, KESTROM_FILE_VERSION,
                                    KESTROM_WEBSITE, KESTROM_GAME_WEBLINK};
  return record;
}

long long ProgramLinkTime() {
  struct stat info;
  return stat("/proc/self/exe", &info) == 0 ? static_cast<long long>(info.st_mtime) : 0;
}

}  // namespace host
