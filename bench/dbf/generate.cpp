// Writes a game catalogue of N records (default 200,000) through the engine, for the dump benchmark.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/dbf.h"
#include "src/game_record.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dbf_bench_generate TABLE [RECORDS]\n");
    return 2;
  }
  const long records = argc > 2 ? strtol(argv[2], nullptr, 10) : 200000;
  // The table is written through the library's stdio stream; if the stream cannot open, table
  // stays null and the program ends with status 1.
  void *stream = dbf_stdio_io.open(nullptr, argv[1], DBF_IO_WRITE | DBF_IO_CREATE);
  const DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = KestromTableSchema,
                                      .fieldcount = KF_COUNT, .ansi = false, .io = nullptr};
  DBF_HANDLE table = stream ? dbf_create(stream, &options, false) : nullptr;
  if (!table) {
    fprintf(stderr, "dbf_bench_generate: cannot create %s\n", argv[1]);
    return 1;
  }
  static const char *const companies[] = {"Ocean", "Ere Informatique", "Loriciels", "Elite", "Infogrames",
                                          "Ubi Soft", "Titus", "Dinamic", "Gremlin", "Hewson"};
  static const char *const types[] = {"Arcade", "Adventure", "Strategy", "Sport", "Puzzle", "Utility"};
  static const char *const languages[] = {"E", "F", "E,F", "S", "G,E", "E,F,S"};
  char text[160];
  bool written = true;
  // Writing stops at the first failed call: each lambda does nothing once `written` is false, and
  // the loop condition tests it too.
  for (long i = 0; i < records && written; i++) {
    written = dbf_addrecord(table);
    auto put = [&](int field, const char *value) { written = written && dbf_putfield(table, dbf_getfieldptr(table, field), value); };
    auto put_number = [&](int field, long value) {
      written = written && dbf_putfield_numeric(table, dbf_getfieldptr(table, field), value);
    };
    // Short names are G plus six digits, so they stay unique below a million records.
    snprintf(text, sizeof text, "G%06ld", i);
    put(KF_SHORTNAME, text);
    snprintf(text, sizeof text, "Caf\xE9 Quest %ld: the return of the %s", i, types[i % 6]);
    put(KF_TITLE, text);
    put(KF_COMPANY, companies[i % 10]);
    // Field values cycle with i, so years run from 1984 to 1993 and sizes from 40000 to 239999.
    put_number(KF_YEAR, 1984 + i % 10);
    put(KF_LANGUAGE, languages[i % 6]);
    put(KF_TYPE, types[i % 6]);
    put(KF_SUBTYPE, types[(i / 6) % 6]);
    put_number(KF_SIZE, 40000 + (i * 7919) % 200000);
    put_number(KF_DISKCOUNT, 1 + i % 3);
    put_number(KF_FILECOUNT, 1 + i % 12);
    written = written && dbf_putfield_bool(table, dbf_getfieldptr(table, KF_TITLESCRN), i % 2);
    written = written && dbf_putfield_bool(table, dbf_getfieldptr(table, KF_KESTROM), true);
    // The text is eight digits (four for the year, two each for month and day), with the day kept
    // to 1-28 so that it exists in every month.
    snprintf(text, sizeof text, "%04ld%02ld%02ld", 2000 + i % 25, 1 + i % 12, 1 + i % 28);
    put(KF_UPLOADDATE, text);
    put(KF_UPLOADNAME, i % 3 ? "Collector" : "");
    snprintf(text, sizeof text, "Dumped from the original disc, side %c; loads with RUN\"DISC and runs on all "
             "models (record %ld)", 'A' + static_cast<char>(i % 2), i);
    put(KF_COMMENTS, text);
    put_number(KF_FILETIME, 1100000000 + i * 37);
    put(KF_RUN, "RUN\"DISC");
    // Values run from -1 to 9.
    put_number(KF_EMU, i % 11 - 1);
    put(KF_AUTHOR, "A. Programmer");
    // The record is stored at the table's current position once all of its fields are set.
    written = written && dbf_putrecord(table, static_cast<size_t>(dbf_getposition(table)));
  }
  // The table's last error text describes the first failure.
  if (!written)
    fprintf(stderr, "dbf_bench_generate: %s\n", dbf_getlasterror_text(table));
  // The table is closed even after a failure; the status is 0 only when every record and the close
  // succeeded.
  return dbf_close(&table) == 0 && written ? 0 : 1;
}
