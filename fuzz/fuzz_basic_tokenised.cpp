// Tokenised BASIC files as a CPC saves them (with or without their AMSDOS header): take the records, list
// every line and the whole program.
#include <cstdint>

#include "basic/basic_lister.h"
#include "basic/basic_program.h"
#include "cpm/cpm_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (amsdos_header_type(data, size) >= 0) {
    data += BASIC_AMSDOS_HEADER;
    size -= BASIC_AMSDOS_HEADER;
  }
  BasicProgram program;
  if (!basic_set_tokenised(&program, data, size)) return 0;
  for (size_t record = basic_first_record(program); basic_record_length(program, record);
       record = basic_next_record(program, record))
    basic_list_line(program, record);
  basic_list_program(program);
  return 0;
}
