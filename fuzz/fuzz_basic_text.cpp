// BASIC program text: tokenise, list, and tokenise the listing again. (A listing need not tokenise back to the
// same program: "?" lists as PRINT and can make a line too long, and an operator run such as "==<" regroups,
// as on the CPC.)
#include <cstdint>
#include <string>

#include "basic/basic_lister.h"
#include "basic/basic_program.h"
#include "basic/basic_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BasicProgram program;
  size_t failed_line = 0;
  basic_tokenize_text(reinterpret_cast<const char *>(data), size, &program, &failed_line);
  const std::string listing = basic_list_program(program);
  BasicProgram again;
  basic_tokenize_text(listing.data(), listing.size(), &again, &failed_line);
  basic_list_program(again);
  return 0;
}
