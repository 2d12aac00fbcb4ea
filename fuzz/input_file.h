// Parsers that open files by name get the input through one memory file (memfd) per process, named by its
// /proc path: nothing is written to the disc, and the parser reads it as any file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the memory file's contents with the input and returns its path ("" when it cannot).
const std::string &input_file(const uint8_t *data, size_t size);

// A folder of this process's own under the temporary folder, emptied by each call: for parsers that write
// beside the file they read (write-back, moving a damaged file aside). "" when it cannot be made.
const std::string &fresh_scratch_folder();

// Writes the input as a file; false when it cannot.
bool write_input(const std::string &path, const uint8_t *data, size_t size);
