// Token streams back into BASIC text.
#pragma once

#include <cstddef>
#include <string>

#include "basic/basic_program.h"

// The text of the record at `record`: its line number, a space and its tokens, without a line end.
std::string basic_list_line(const BasicProgram &program, size_t record);
// Every line followed by "\n".
std::string basic_list_program(const BasicProgram &program);
