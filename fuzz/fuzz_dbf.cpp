// dBASE tables with their memo files. An input is a table followed by its memo file: the table ends where
// its header says (header, records and the end-of-file mark), the rest is the memo file.
#include <cstdint>
#include <cstring>
#include <memory>

#include "dbf/dbf.h"
#include "fuzz/memory_io.h"

namespace {

// Finds where the table ends: the header length at bytes 8 and 9, plus the record count at bytes 4
// to 7 times the record length at bytes 10 and 11, plus one end-of-file byte, all little-endian.
// Inputs shorter than 12 bytes, or whose total reaches the input size, are all table and have no
// memo part. Example: header 65 and 2 records of 10 bytes give 86.
size_t table_size(const uint8_t *data, size_t size) {
  if (size < 12) return size;
  uint64_t records = uint64_t(data[4]) | uint64_t(data[5]) << 8 | uint64_t(data[6]) << 16 | uint64_t(data[7]) << 24;
  uint64_t header = uint64_t(data[8]) | uint64_t(data[9]) << 8;
  uint64_t record = uint64_t(data[10]) | uint64_t(data[11]) << 8;
  // 64-bit arithmetic keeps a 32-bit count times a 16-bit length from overflowing.
  uint64_t total = header + records * record + 1;
  return total < size ? size_t(total) : size;
}

void read_every_field(DBF_HANDLE table) {
  uint32_t records = dbf_getrecordcount(table);
  unsigned fields = dbf_getfieldcount(table);
  char text[1024];
  // At most 4096 records are read, bounding the time a huge stated count can take.
  for (uint32_t r = 0; r < records && r < 4096; r++) {
    if (!dbf_setposition(table, r)) continue;
    dbf_isrecorddeleted(table);
    for (unsigned f = 0; f < fields; f++) {
      const DBF_FIELD *field = dbf_getfieldptr(table, f);
      if (!field) continue;
      DBF_FIELD_INFO info;
      dbf_getfield_info(table, f, &info);
      dbf_getfield(table, field, text, sizeof text, DBF_ANY);
      dbf_getfield(table, field, nullptr, 0, DBF_ANY);
      long number;
      double real;
      bool flag;
      int64_t seconds;
      int ms;
      dbf_getfield_numeric(table, field, &number);
      dbf_getfield_float(table, field, &real);
      dbf_getfield_logical(table, field, &flag);
      dbf_getfield_time(table, field, &seconds, &ms);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t split = table_size(data, size);
  std::unique_ptr<MemoryStream> table_stream(memory_stream(data, split));
  std::unique_ptr<MemoryStream> memo_stream(memory_stream(data + split, size - split));
  // Every input is opened twice, once with the ansi flag off and once on; both streams are rewound
  // first.
  for (bool ansi : {false, true}) {
    table_stream->position = memo_stream->position = 0;
    DBF_OPEN_ERROR error;
    DBF_HANDLE table = dbf_attach(table_stream.get(), &memory_io, true, ansi,
                                  split < size ? memo_stream.get() : nullptr, "fuzz", &error);
    if (!table) return 0;
    DBF_INFO info;
    dbf_getinfo(table, &info);
    read_every_field(table);
    dbf_close(&table);
  }
  return 0;
}
