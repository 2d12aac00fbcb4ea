// Streams held in memory behind a DBF_IO table: the fuzz targets hand their input to the parsers through it
// and the seed maker catches what the writers produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/dbf_io.h"

struct MemoryStream {
  std::vector<uint8_t> data;
  size_t position = 0;
  bool failed = false;
};

// The table: open always fails (a parser only reaches the streams it is given), close does not free.
extern const DBF_IO memory_io;

MemoryStream *memory_stream(const uint8_t *data, size_t size);
