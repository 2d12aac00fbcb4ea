// Parsers that open files by name get the input through one memory file (memfd) per process, named by its
// /proc path: nothing is written to the disc, and the parser reads it as any file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the memory file's contents with the input and returns its path ("" when it cannot).
const std::string &input_file(const uint8_t *data, size_t size);
