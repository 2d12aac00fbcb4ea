// kestrom-tool dbf: look into dBASE tables from outside the program (header, records, CSV).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "dbf/dbf.h"

namespace {

// The engine hands out ANSI (code page 1252) text; the terminal wants UTF-8.
void AppendUtf8(std::string &out, unsigned char c) {
  // dbf_ansi_to_utf8 returns how many bytes it wrote, and that count is the length appended. Three
  // bytes are room enough for any single byte of code page 1252 in UTF-8.
  char bytes[3];
  out.append(bytes, dbf_ansi_to_utf8(c, bytes));
}

// One record per line: fields separated by tabs, with tabs, line ends and backslashes escaped.
void AppendDumpField(std::string &out, const char *text, size_t length) {
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Bytes below 0x80 are ASCII and go through unchanged. Any higher byte is converted, so
        // the output stays valid UTF-8.
        if (c < 0x80)
          out += static_cast<char>(c);
        else
          AppendUtf8(out, c);
    }
  }
}

void AppendCsvField(std::string &out, const char *text, size_t length) {
  bool quote = false;
  // The scan stops at the first comma, quote, CR or LF. Only these four characters cause quoting:
  // a field with spaces or tabs stays bare.
  for (size_t i = 0; i < length && !quote; i++)
    quote = text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
  if (quote)
    out += '"';
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A quote inside the field is doubled. The text a"b, once wrapped, becomes "a""b".
    if (c == '"')
      out += '"';
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      AppendUtf8(out, c);
  }
  if (quote)
    out += '"';
}

class Table {
 public:
  // Closes the handle on every return path of RunDbf, including after an Open that failed.
  ~Table() { dbf_close(&m_handle); }

  // Opens read-only and checks that every record the header counts is in the file, so that nothing is
  // printed for a table that would fail half-way.
  bool Open(const char *path, std::string *error) {
    DBF_OPEN_ERROR reason;
    m_handle = dbf_open(path, nullptr, &reason);
    if (!m_handle) {
      *error = std::string("cannot open table '") + path + "': " + reason.text;
      return false;
    }
    DBF_INFO info;
    dbf_getinfo(m_handle, &info);
    struct stat status;
    // The header's promise is worked out in 64 bits so that the product cannot wrap. A header of
    // 65 bytes and 10 records of 30 bytes need 365 bytes, so a 300-byte file is rejected.
    const uint64_t needed = info.headerlength + static_cast<uint64_t>(info.recordcount) * info.recordlength;
    // When stat itself fails, the length check is skipped and the table is still opened.
    if (stat(path, &status) == 0 && static_cast<uint64_t>(status.st_size) < needed) {
      *error = std::string("table '") + path + "' is cut short: the header counts " +
               std::to_string(info.recordcount) + " records";
      return false;
    }
    return true;
  }
  DBF_HANDLE Handle() const { return m_handle; }

 private:
  DBF_HANDLE m_handle = nullptr;
};

int Info(DBF_HANDLE table) {
  DBF_INFO info;
  dbf_getinfo(table, &info);
  // The date stays empty when lastupdate is -1 or cannot be converted, and "Last changed:" then
  // prints blank.
  char date[32] = "";
  const time_t when = static_cast<time_t>(info.lastupdate);
  struct tm local;
  if (when != static_cast<time_t>(-1) && localtime_r(&when, &local))
    strftime(date, sizeof date, "%Y-%m-%d", &local);
  printf("Table name:\t%s\nFormat:\t%s (version 0x%02X)\nMemo file (dbt):\t%s\nIndex file (mdx):\t%s\n"
         "Record count:\t%u\nRecord length:\t%u\nHeader length:\t%u\nLast changed:\t%s\nField count:\t%u\n",
         info.tablename, info.formatname, info.version, info.memo ? "Yes" : "No", info.index ? "Yes" : "No",
         info.recordcount, info.recordlength, info.headerlength, date, info.fieldcount);
  for (unsigned int i = 0; i < info.fieldcount; i++) {
    DBF_FIELD_INFO field;
    dbf_getfield_info(table, i, &field);
    std::string name;
    // The name goes through the dump escaping, so a tab or line end in it cannot break the
    // tab-separated layout.
    AppendDumpField(name, field.name, strlen(field.name));
    printf("%u\t%s:\t%s\t%u", i, name.c_str(), dbf_gettype_name(field.type), field.length);
    // Decimals follow the length after a colon, as in "N 10:2", and only when there are any.
    if (field.decimals)
      printf(":%u", field.decimals);
    printf("\n");
  }
  return 0;
}

// Dump and CSV share the record loop; they differ in how a field is written and what separates fields.
int Records(DBF_HANDLE table, bool csv) {
  const unsigned int fields = dbf_getfieldcount(table);
  const uint32_t records = dbf_getrecordcount(table);
  // The writer and separator are chosen once, so the record loop below is the same for both
  // formats.
  void (*append)(std::string &, const char *, size_t) = csv ? AppendCsvField : AppendDumpField;
  const char separator = csv ? ',' : '\t';
  // The field pointers are fetched once and reused for every record. In CSV mode the same pass
  // also builds the header line of field names.
  std::vector<const DBF_FIELD *> pointers(fields);
  std::string out;
  out.reserve(1 << 17);
  for (unsigned int i = 0; i < fields; i++) {
    pointers[i] = dbf_getfieldptr(table, i);
    if (csv) {
      DBF_FIELD_INFO info;
      dbf_getfield_info(table, i, &info);
      if (i)
        out += separator;
      append(out, info.name, strlen(info.name));
    }
  }
  if (csv)
    out += "\r\n";
  // The buffer starts at 1024 bytes and only ever grows, so later records reuse the largest size
  // seen.
  std::vector<char> text(1024);
  bool memo_warned = false;
  for (uint32_t row = 0; row < records; row++) {
    // The records buffered so far are written before failing, so the output holds every record
    // before the one that could not be reached.
    if (!dbf_setposition(table, row)) {
      fwrite(out.data(), 1, out.size(), stdout);
      return cli::Fail("record " + std::to_string(row) + ": " + dbf_getlasterror_text(table));
    }
    // A dump line starts with '*' or a space and puts a tab before every field, giving lines like
    // "*\tA\tB". CSV puts no separator before its first field.
    if (!csv)
      out += dbf_isrecorddeleted(table) ? '*' : ' ';
    for (unsigned int i = 0; i < fields; i++) {
      if (i || !csv)
        out += separator;
      // Only a memo can be longer than its field (a binary number's digits fit in the slack).
      const bool memo = pointers[i]->type == DBF_MEMO;
      // A memo is asked for its size with a null buffer. Other fields get their width plus 24
      // bytes of slack.
      const size_t needed = memo ? dbf_getfield(table, pointers[i], nullptr, 0, DBF_ANY) : pointers[i]->length + 24;
      if (needed + 1 > text.size())
        text.resize(needed + 1);
      // A size of zero writes an empty field without reading it.
      const size_t length = needed ? dbf_getfield(table, pointers[i], text.data(), text.size(), DBF_ANY) : 0;
      // A memo read error is reported only once per run on standard error. Later ones leave their
      // fields empty without a message.
      if (memo && !needed && dbf_getlasterror(table) == DBASE_READ_ERROR && !memo_warned) {
        fprintf(stderr, "kestrom-tool: record %u: %s\n", row, dbf_getlasterror_text(table));
        memo_warned = true;
      }
      append(out, text.data(), length);
    }
    out += csv ? "\r\n" : "\n";
    // Output is flushed every 64 KiB. The 128 KiB reserve means appending a record seldom
    // reallocates.
    if (out.size() >= (1 << 16)) {
      fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  fwrite(out.data(), 1, out.size(), stdout);
  // The exit status depends on the final flush, so a full disc or a closed pipe is reported.
  return fflush(stdout) == 0 ? 0 : cli::Fail("cannot write the output");
}

int RunDbf(int argc, char **argv) {
  static const char usage[] =
      "Usage: kestrom-tool dbf info FILE   header and field list\n"
      "       kestrom-tool dbf dump FILE   every record as a line of tab-separated text\n"
      "                                    (first column: \"*\" for a deleted record)\n"
      "       kestrom-tool dbf csv FILE    every record as CSV, with a line of field names first\n";
  if (argc >= 2 && !strcmp(argv[1], "--help")) {
    fputs(usage, stdout);
    return 0;
  }
  // Exactly one action and one file are accepted. Anything else gets the short usage with its
  // usage status.
  if (argc != 3 || (strcmp(argv[1], "info") && strcmp(argv[1], "dump") && strcmp(argv[1], "csv")))
    return cli::Usage("usage: kestrom-tool dbf info|dump|csv FILE");
  Table table;
  std::string error;
  if (!table.Open(argv[2], &error))
    return cli::Fail(error);
  if (!strcmp(argv[1], "info"))
    return Info(table.Handle());
  return Records(table.Handle(), !strcmp(argv[1], "csv"));
}

}  // namespace

static const cli::Registration registration({"dbf", "show the header, records or CSV of a dBASE table", RunDbf});
