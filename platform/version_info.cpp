#include "platform/version_info.h"

#include "version_record.h"

namespace host {

const VersionRecord &ProgramVersion() {
  static const VersionRecord record{KESTROM_PRODUCT_NAME, KESTROM_COMPANY_NAME, KESTROM_FILE_VERSION,
                                    KESTROM_WEBSITE, KESTROM_GAME_WEBLINK};
  return record;
}

}  // namespace host
