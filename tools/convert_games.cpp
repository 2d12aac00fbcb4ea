/*
 * Converts a folder of NVG game packages into a collection output holding a dBASE table.
 * ConvertNvgGames opens the output through ToolOutput, lets a GameConverter run over it, commits
 * it and logs the report that FormatConvertReport formats. GameConverter walks the input in sorted
 * name order, opens each file or described folder as a KestromArchive, fills a record from its
 * description and the profile, and writes the package under its TYPE folder, extracting intact
 * disc images or keeping them whole. Records go into kestrom.dbf, built in a memory file system
 * and copied to the output after the walk, with a file_id.diz beside it.
 */
#include "tools/convert_games.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include <wx/datetime.h>
#include <wx/utils.h>

#include "cpm/dsk_class.h"
#include "dbf/dbf.h"
#include "dbf/wx/dbase.h"
#include "platform/version_info.h"
#include "src/file_diz.h"
#include "src/game_record.h"
#include "src/kestrom_archive.h"
#include "src/xml_profile.h"
#include "tools/collection_text.h"
#include "tools/tool_sink.h"
#include "tools/tool_output.h"

namespace {

// ConvertFile stops the whole run on WRITE_FAILED but only skips the package, listing it in the
// error report, on READ_FAILED.
enum class Copy { OK, READ_FAILED, WRITE_FAILED };

// Files without a time of their own get the conversion's time (one conversion runs at a time per thread).
thread_local int64_t g_time = 0;

wxString FileDate(int64_t now) {
  return wxDateTime(static_cast<time_t>(now)).Format("%Y-%m-%d %H:%M");
}

// format takes the product name and file version for its two %s, and the date follows after a
// space.
wxString ProgramLine(const char *format, int64_t now) {
  const host::VersionRecord &version = host::ProgramVersion();
  return wxString::Format(format, wxString::FromUTF8(version.product_name), wxString::FromUTF8(version.file_version)) +
         " " + FileDate(now);
}

// WRITE_FAILED wins over everything, then READ_FAILED over OK: (OK, READ_FAILED) and (READ_FAILED,
// OK) give READ_FAILED, (READ_FAILED, WRITE_FAILED) gives WRITE_FAILED.
Copy CopyWorst(Copy a, Copy b) { return a == Copy::WRITE_FAILED || b == Copy::WRITE_FAILED ? Copy::WRITE_FAILED : a == Copy::OK ? b : a; }

// Copies one file, telling which side failed; a failed copy leaves no destination file.
Copy CopyFile(FS_HANDLE *dst, const wxString &dst_name, FS_HANDLE *src, const wxString &src_name,
              const FS_FIND *find) {
  FS_FILE *source = fs_open_file(src, src_name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!source) return Copy::READ_FAILED;
  // The destination's metadata comes from find when given, else from the opened source; a failed
  // stat sets size to -1, which turns off the size check below.
  FS_FIND record{};
  if (find) record = *find;
  else if (fs_file_stat(source, &record) != 0) record.size = -1;
  // The copy never carries the not-copied, link or unsafe-name marks of its source.
  record.attributes &= ~static_cast<uint32_t>(FS_ATTR_NOT_COPIED | FS_ATTR_LINK | FS_ATTR_UNSAFE_NAME);
  // A missing time, zero or less, becomes this thread's conversion time.
  if (record.write_time <= 0) record.write_time = record.creation_time = record.access_time = g_time;
  FS_FILE *target = fs_open_file(dst, dst_name.wc_str(), FS_MODE_CREATE_WRITE, &record);
  if (!target) {
    fs_file_close(source);
    return Copy::WRITE_FAILED;
  }
  Copy result = Copy::OK;
  std::vector<char> buffer(1 << 16);
  int64_t total = 0;
  for (;;) {
    const size_t got = fs_file_read(source, buffer.data(), buffer.size());
    // A zero read is either end of file or an error; fs_file_error tells them apart.
    if (got == 0) {
      if (fs_file_error(source)) result = Copy::READ_FAILED;
      break;
    }
    total += static_cast<int64_t>(got);
    if (fs_file_write(target, buffer.data(), got) != got) {
      result = Copy::WRITE_FAILED;
      break;
    }
  }
  // A container that stated another size than it delivered is not trusted.
  if (result == Copy::OK && record.size >= 0 && total != record.size) result = Copy::READ_FAILED;
  fs_file_close(source);
  // Closing the target can still fail; that counts only when nothing failed before.
  if (fs_file_close(target) != 0 && result == Copy::OK) result = Copy::WRITE_FAILED;
  // Removing on every failure means a source stated at 100 bytes that delivers 80 leaves no
  // destination file.
  if (result != Copy::OK) fs_remove(dst, dst_name.wc_str());
  return result;
}

// Times come from g_time and size -1 marks the size as unknown; the text passes through
// wxDBaseToAnsi, and success needs both a full write and a successful close, which runs even after
// a short write.
bool WriteText(FS_HANDLE *fs, const wxString &path, const wxString &text) {
  FS_FIND record{};
  record.write_time = record.creation_time = record.access_time = g_time;
  record.size = -1;
  FS_FILE *file = fs_open_file(fs, path.wc_str(), FS_MODE_CREATE_WRITE, &record);
  if (!file) return false;
  const std::string bytes = wxDBaseToAnsi(text);
  const bool written = fs_file_write(file, bytes.data(), bytes.size()) == bytes.size();
  return fs_file_close(file) == 0 && written;
}

// A package description written from a record.
wxString DescriptionOf(const _KESTROMRECORDSET &record, const wxString &extra_line) {
  // Lines end in CRLF and are written only for non-empty values, YEAR only when positive; LANGUAGE
  // goes through ExpandLanguageLetters, and extra_line ends the text.
  wxString text = "NVG CPC Software Archive - File_id.diz 3.10\r\n";
  auto line = [&](const char *key, const wxString &value) {
    if (!value.empty()) text += wxString(key) + ": " + value + "\r\n";
  };
  line("TITLE", record.TITLE);
  if (record.YEAR > 0) line("YEAR", wxString::Format("%ld", record.YEAR));
  line("PUBLISHER", record.COMPANY);
  line("LANGUAGE", ExpandLanguageLetters(record.LANGUAGE));
  line("TYPE", record.TYPE);
  line("SUBTYPE", record.SUBTYPE);
  line("RUN COMMAND", record.RUN);
  line("COMMENTS", record.COMMENTS);
  return text + extra_line + "\r\n";
}

struct Counters {
  // detected counts discs found not intact, specified the discs of records marked PROTECTED; both
  // count only while the record is still KESTROM.
  long packages = 0, converted = 0, detected = 0, specified = 0;
};

class GameConverter {
 public:
  // Options, sink and report are held by reference and must outlive the converter; m_output is
  // borrowed from Run's caller and is not released here.
  GameConverter(FS_LIB *lib, const ConvertGamesOptions &options, ToolSink &sink, ConvertGamesReport &report)
      : m_lib(lib), m_options(options), m_sink(sink), m_report(report) {}
  // Closes the table before releasing the memory file system that holds it, then the input.
  ~GameConverter() {
    if (m_table.IsOpen()) m_table.Close();
    fs_release(m_memory);
    fs_release(m_input);
  }

  bool Run(FS_HANDLE *output);

 private:
  bool CreateTable();
  bool FinishTable();
  long CountFiles(const wxString &folder);
  // False when the run must stop (cancelled or the output cannot be written).
  bool WalkFolder(const wxString &folder, Counters *counters);
  bool ConvertFile(const wxString &path, Counters *counters);
  bool FillRecord(KestromArchive &archive, _KESTROMRECORDSET *record, wxString *base);
  wxString PackageFolder(const _KESTROMRECORDSET &record, wxString *base);
  Copy ConvertImage(FS_HANDLE *disc, const wxString &package, const wxString &target_folder, int *files);
  Copy ConvertDiscImage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record);
  Copy ConvertDiscPackage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record,
                          Counters *counters);
  Copy ConvertFilePackage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record);
  Copy CopyTree(FS_HANDLE *src, const wxString &src_folder, const wxString &dst_folder, int *files, int64_t *bytes);
  Copy KeepImage(FS_HANDLE *fs, const wxString &name, const wxString &package, const wxString &kept_name);
  bool AddRecord(const _KESTROMRECORDSET &record);
  void Failed(const wxString &path, const wxString &why);

  FS_LIB *m_lib;
  const ConvertGamesOptions &m_options;
  ToolSink &m_sink;
  ConvertGamesReport &m_report;
  FS_HANDLE *m_input = nullptr;
  FS_HANDLE *m_output = nullptr;
  FS_HANDLE *m_memory = nullptr;
  DBF_IO m_io{};
  wxDBase m_table;
  // Upper-cased short names already added, used to report duplicates.
  std::unordered_set<std::wstring> m_short_names;
  // m_total is the count from CountFiles and m_seen the entries converted so far; together they
  // drive the progress gauge.
  long m_total = 0, m_seen = 0;
};

// The empty dBASE III table is created and closed, then reopened for update and attached to
// m_table, into which AddRecord writes.
bool GameConverter::CreateTable() {
  m_memory = fs_open(m_lib, &fs_memory_class, nullptr, L"collection", FS_MODE_CREATE_WRITE, nullptr);
  if (!m_memory) return false;
  m_io = fs_dbf_io(m_memory);
  void *stream = m_io.open(m_io.user, "kestrom.dbf", FS_MODE_CREATE_WRITE);
  const DBF_CREATE_OPTIONS create = {.format = DBF_FORMAT_DBASE3, .fields = KestromTableSchema,
                                     .fieldcount = KF_COUNT, .ansi = false, .io = &m_io};
  DBF_HANDLE table = stream ? dbf_create(stream, &create, false) : nullptr;
  if (!table) {
    // No table took the stream, so it is closed here; the same holds when Attach fails below.
    if (stream) m_io.close(m_io.user, stream);
    return false;
  }
  if (dbf_close(&table) != 0) return false;
  stream = m_io.open(m_io.user, "kestrom.dbf", FS_MODE_UPDATE | FS_READ);
  const bool ok = stream && m_table.Attach(stream, &m_io, false, false, nullptr, "kestrom.dbf");
  if (stream && !ok) m_io.close(m_io.user, stream);
  return ok;
}

// Closes the table and dates its header with the conversion's day, so that a run is reproducible.
bool GameConverter::FinishTable() {
  if (!m_table.Close()) return false;
  // In a dBASE header, bytes 1 to 3 hold year minus 1900, month and day, which is what tm gives
  // once the month gets + 1: 2024-03-10 is written as 124, 3, 10.
  struct tm day{};
  const time_t when = static_cast<time_t>(m_options.now);
  localtime_r(&when, &day);
  const unsigned char date[3] = {static_cast<unsigned char>(day.tm_year), static_cast<unsigned char>(day.tm_mon + 1),
                                 static_cast<unsigned char>(day.tm_mday)};
  FS_FILE *file = fs_open_file(m_memory, L"kestrom.dbf", FS_MODE_UPDATE | FS_READ, nullptr);
  // ok needs the file, the seek and the full write; the file is closed whenever it was opened.
  const bool ok = file && fs_file_seek(file, 1, FS_SEEK_SET) == 0 && fs_file_write(file, date, 3) == 3;
  return file && fs_file_close(file) == 0 && ok;
}

// Sorted entries of a folder of the input, so that two runs see the same order.
std::vector<FS_FIND> SortedEntries(FS_HANDLE *fs, const wxString &folder) {
  std::vector<FS_FIND> entries;
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    entries.push_back(entry);
    return true;
  });
  // wcscmp orders by code, so upper-case names sort before lower-case ones, e.g. "Zork" before
  // "arc".
  std::sort(entries.begin(), entries.end(),
            [](const FS_FIND &a, const FS_FIND &b) { return wcscmp(a.name, b.name) < 0; });
  return entries;
}

// A folder holding a description is one game package, not a folder of packages.
bool IsFolderPackage(FS_HANDLE *fs, const wxString &folder) {
  bool described = false;
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    const wxString name(entry.name);
    // Only files named file_id.diz or file_id.txt, in any case, count; returning false stops the
    // walk at the first one.
    described = !(entry.attributes & FS_ATTR_FOLDER) &&
                (name.IsSameAs("file_id.diz", false) || name.IsSameAs("file_id.txt", false));
    return !described;
  });
  return described;
}

// Counts what WalkFolder will reach: links are skipped, plain folders recursed, and each file or
// package folder counts 1.
long GameConverter::CountFiles(const wxString &folder) {
  long count = 0;
  for (const FS_FIND &entry : SortedEntries(m_input, folder)) {
    if (entry.attributes & FS_ATTR_LINK) continue;
    const wxString path = JoinArchivePath(folder, entry.name);
    count += entry.attributes & FS_ATTR_FOLDER && !IsFolderPackage(m_input, path) ? CountFiles(path) : 1;
  }
  return count;
}

// Steps in order: input, empty table, count, walk, report counters, table date, copy of the memory
// files to the output stamped with now, then the collection's file_id.diz. Any failure returns
// false at once, so the counters reach the report only after a complete walk.
bool GameConverter::Run(FS_HANDLE *output) {
  m_output = output;
  m_input = fs_open(m_lib, &fs_host_class, nullptr, m_options.input.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!m_input || !CreateTable()) return false;
  m_total = CountFiles(wxString());
  m_sink.Progress(0, m_total);
  Counters counters;
  if (!WalkFolder(wxString(), &counters)) return false;
  m_report.packages = counters.packages;
  m_report.converted = counters.converted;
  m_report.protection_detected = counters.detected;
  m_report.protection_specified = counters.specified;
  if (!FinishTable()) return false;
  // entry is a copy, so its times can be set to now for reproducible output without touching the
  // memory file system.
  for (FS_FIND entry : SortedEntries(m_memory, wxString())) {
    entry.write_time = entry.creation_time = entry.access_time = m_options.now;
    if (CopyFile(m_output, entry.name, m_memory, entry.name, &entry) != Copy::OK) return false;
    m_sink.Log(wxString(entry.name) + "\n");
  }
  return WriteText(m_output, "file_id.diz",
                   "NVG CPC Software Archive - File_id.diz 3.10\r\nCOMMENTS: " +
                       ProgramLine("Generated by %s %s", m_options.now) + "\r\n");
}

bool GameConverter::WalkFolder(const wxString &folder, Counters *counters) {
  for (const FS_FIND &entry : SortedEntries(m_input, folder)) {
    // Checked before each entry, so a cancel takes effect between packages; the report is marked
    // cancelled and the run ends.
    if (m_sink.Cancelled()) {
      m_report.cancelled = true;
      return false;
    }
    const wxString path = JoinArchivePath(folder, entry.name);
    if (entry.attributes & FS_ATTR_LINK) continue;  // never followed: it could lead anywhere
    if ((entry.attributes & FS_ATTR_FOLDER) && !IsFolderPackage(m_input, path)) {
      Counters inner;
      // Subfolder counters are summed into the caller's, giving the totals of the whole tree.
      if (!WalkFolder(path, &inner)) return false;
      counters->packages += inner.packages;
      counters->converted += inner.converted;
      counters->detected += inner.detected;
      counters->specified += inner.specified;
      continue;
    }
    if (!ConvertFile(path, counters)) return false;
    // Progress moves after each package, also after ones skipped as unreadable.
    m_sink.Progress(++m_seen, m_total);
  }
  return true;
}

// The run goes on; the path ends up in the error report of FormatConvertReport.
void GameConverter::Failed(const wxString &path, const wxString &why) {
  m_sink.Log(why);
  m_report.errors.push_back(path);
}

wxString GameConverter::PackageFolder(const _KESTROMRECORDSET &record, wxString *base) {
  const wxString type = PackageFolderName(record.TYPE);
  wxString folder = type + "/" + *base;
  // Only when TYPE/base already exists is a suffix added: the language names unless LANGUAGE is
  // just E, else the company; e.g. base "Elite", LANGUAGE "E", COMPANY "Acme" gives "Elite
  // (Acme)". The new name is not checked again, and an empty suffix keeps the existing folder.
  if (fs_stat(m_output, folder.wc_str(), nullptr) == 0) {
    wxString extra;
    if (!record.LANGUAGE.IsSameAs("E", false)) extra = ExpandLanguageLetters(record.LANGUAGE);
    else extra = record.COMPANY;
    if (!extra.empty()) *base = PackageFolderName(*base + " (" + extra + ")", 128);
    folder = type + "/" + *base;
  }
  return folder;
}

bool GameConverter::FillRecord(KestromArchive &archive, _KESTROMRECORDSET *record, wxString *base) {
  const int kind = archive.GetKind();
  CFileDiz description;
  // Disc images and packages without a loadable description start from an empty record and keep
  // the caller's *base, cleaned below.
  if (kind == ARCHIVE_DISC_IMAGE || !description.Load(archive.GetHandle())) {
    *record = _KESTROMRECORDSET();
    if (kind == ARCHIVE_DISC_IMAGE) record->TYPE = "Uncategorized";
  } else {
    description.FillRecord(record);
    record->SHORTNAME = archive.GetName();
    record->LANGUAGE = NormalizeLanguages(record->LANGUAGE);
    const XmlProfile *profile = m_options.profile;
    std::string mapped;
    // Profile maps replace TYPE and SUBTYPE only when Lookup returns 0 or more.
    if (profile && profile->type_map && profile->type_map->Lookup(record->TYPE.ToStdString(), &mapped) >= 0)
      record->TYPE = wxString::FromUTF8(mapped);
    if (profile && profile->subtype_map && profile->subtype_map->Lookup(record->SUBTYPE.ToStdString(), &mapped) >= 0)
      record->SUBTYPE = wxString::FromUTF8(mapped);
    if (profile) {
      // The first program whose short name matches, ignoring case, supplies RUN, EMU and LONGNAME.
      for (const ProfileProgram &program : profile->programs) {
        if (!program.short_name.IsSameAs(record->SHORTNAME, false)) continue;
        record->RUN = program.run;
        record->EMU = program.emulator;
        record->LONGNAME = program.long_name;
        break;
      }
    }
    // With EMU 7 or NVG_VER below 3 the title and company are title-cased; with EMU 7 the
    // title-cased TYPE also moves into SUBTYPE and TYPE becomes PCW.
    if (record->EMU == 7 || record->NVG_VER < 3) {
      record->TITLE = TitleCase(record->TITLE);
      record->COMPANY = TitleCase(record->COMPANY);
    }
    if (record->EMU == 7) {
      record->SUBTYPE = TitleCase(record->TYPE);
      record->TYPE = "PCW";
    }
    *base = record->LONGNAME.empty() ? record->TITLE : record->LONGNAME;
  }
  *base = PackageFolderName(*base);
  // The cleaned name is logged only when non-empty; ConvertFile supplies fallbacks for an empty
  // one.
  if (!base->empty()) m_sink.Log(*base + "...\n");
  return true;
}

Copy GameConverter::CopyTree(FS_HANDLE *src, const wxString &src_folder, const wxString &dst_folder, int *files,
                             int64_t *bytes) {
  for (const FS_FIND &entry : SortedEntries(src, src_folder)) {
    const wxString name(entry.name);
    // Any unsafe entry name fails the whole tree as a read error: a separator in a name would make
    // the joined path point into another folder.
    if ((entry.attributes & FS_ATTR_UNSAFE_NAME) || !fs_entry_name_is_safe(entry.name, wcslen(entry.name)) ||
        name.Contains("/") || name.Contains("\\"))
      return Copy::READ_FAILED;
    if (entry.attributes & FS_ATTR_LINK) continue;
    const wxString from = JoinArchivePath(src_folder, name), to = JoinArchivePath(dst_folder, name);
    if (entry.attributes & FS_ATTR_FOLDER) {
      // Folders are made only when missing, so copying into an existing folder adds to it.
      if (fs_stat(m_output, to.wc_str(), nullptr) != 0 && fs_make_folder(m_output, to.wc_str(), m_options.now) != 0)
        return Copy::WRITE_FAILED;
      const Copy inner = CopyTree(src, from, to, files, bytes);
      if (inner != Copy::OK) return inner;
      continue;
    }
    const Copy copied = CopyFile(m_output, to, src, from, &entry);
    if (copied != Copy::OK) return copied;
    ++*files;
    // Only positive sizes add to *bytes, so an unknown size of -1 subtracts nothing.
    if (entry.size > 0) *bytes += entry.size;
  }
  return Copy::OK;
}

// The single file inside a gzip file system, or the path itself for any other.
wxString ImageInside(FS_HANDLE *fs, const wxString &path) {
  if (fs_handle_class(fs) != &fs_gzip_class) return path;
  wxString inner;
  // Returning false after the first entry makes it the one taken; an empty gzip gives an empty
  // name.
  ForEachArchiveEntry(fs, wxString(), [&](const FS_FIND &entry) {
    inner = entry.name;
    return false;
  });
  return inner;
}

Copy GameConverter::KeepImage(FS_HANDLE *fs, const wxString &name, const wxString &package, const wxString &kept) {
  // The kept name is lower-cased: "DISK1.dsk" becomes package/disk1.dsk, or package/disk1.dsk.gz
  // with compress, where the gzip holds disk1.dsk.
  const wxString target = JoinArchivePath(package, kept.Lower());
  if (!m_options.compress) return CopyFile(m_output, target, fs, name, nullptr);
  const wxString gz = target + ".gz";
  FS_HANDLE *gzip = fs_open(m_lib, &fs_gzip_class, m_output, gz.wc_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!gzip) return Copy::WRITE_FAILED;
  FS_FIND record{};
  FS_FILE *source = fs_open_file(fs, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  // The source is stated only for its metadata; without it the half-made .gz is removed and the
  // image counts as unreadable.
  const bool stated = source && fs_file_stat(source, &record) == 0;
  if (source) fs_file_close(source);
  if (!stated) {
    fs_release(gzip);
    fs_remove(m_output, gz.wc_str());
    return Copy::READ_FAILED;
  }
  record.write_time = record.write_time > 0 ? record.write_time : m_options.now;
  Copy copied = CopyFile(gzip, kept.Lower(), fs, name, &record);
  // Releasing the gzip handle can still fail, which turns a good copy into WRITE_FAILED; any
  // failure removes the .gz.
  if (fs_release(gzip) != 0 && copied == Copy::OK) copied = Copy::WRITE_FAILED;
  if (copied != Copy::OK) fs_remove(m_output, gz.wc_str());
  return copied;
}

// A gzip stream cannot seek to its end, which the disc class needs: the image is inflated into memory first.
FS_HANDLE *LoadIntoMemory(FS_LIB *lib, FS_HANDLE *fs, const wxString &name) {
  FS_HANDLE *memory = fs_open(lib, &fs_memory_class, nullptr, L"disc", FS_MODE_CREATE_WRITE, nullptr);
  // On a failed copy the memory file system is released and null returned.
  if (memory && CopyFile(memory, name, fs, name, nullptr) != Copy::OK) {
    fs_release(memory);
    memory = nullptr;
  }
  return memory;
}

// Opens an image of fs (plain or gzip-compressed) as a disc; *holder keeps the inflated image.
FS_HANDLE *OpenDisc(FS_LIB *lib, FS_HANDLE *fs, const wxString &name, FS_HANDLE **holder, wxString *inner) {
  *holder = nullptr;
  *inner = name;
  // Only gz and dsz names are inflated; the caller releases both the disc and *holder.
  const wxString extension = ArchiveExtension(name);
  if (extension == "gz" || extension == "dsz") {
    FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, fs, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
    if (!gzip) return nullptr;
    *inner = ImageInside(gzip, wxString());
    *holder = LoadIntoMemory(lib, gzip, *inner);
    fs_release(gzip);
    if (!*holder) return nullptr;
    return fs_open(lib, &fs_dsk_class, *holder, inner->wc_str(), FS_MODE_READ_EXISTING, nullptr);
  }
  return fs_open(lib, &fs_dsk_class, fs, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
}

Copy GameConverter::ConvertImage(FS_HANDLE *disc, const wxString &package, const wxString &target_folder,
                                 int *files) {
  int64_t bytes = 0;
  const wxString target = JoinArchivePath(package, target_folder);
  // An empty target_folder puts the files straight into the package; otherwise a folder such as
  // DISK2 is made first. The byte count is not used here.
  if (!target_folder.empty() && fs_make_folder(m_output, target.wc_str(), m_options.now) != 0)
    return Copy::WRITE_FAILED;
  return CopyTree(disc, wxString(), target, files, &bytes);
}

// Only a result of exactly 1 counts as intact; a SYSTEMTRACKS entry marks system tracks. For
// several discs each call overwrites SYSDISK and FILECOUNT, so the last disc's values remain;
// FILECOUNT is left as it was when the space query fails.
void DiscFacts(FS_HANDLE *disc, _KESTROMRECORDSET *record, bool *intact, bool *system) {
  *intact = fs_is_intact(disc) == 1;
  *system = fs_stat(disc, L"SYSTEMTRACKS", nullptr) == 0;
  record->SYSDISK = *system;
  FS_SPACE space{};
  if (fs_free_space(disc, &space) == 0) record->FILECOUNT = static_cast<long>(space.files);
}

Copy GameConverter::ConvertDiscImage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record) {
  FS_HANDLE *fs = archive.GetHandle();
  // For gzip archives the disc is opened on the inflated copy, under the name found inside.
  const wxString name = archive.IsGzip() ? ImageInside(fs, wxString()) : archive.GetLocation();
  FS_HANDLE *inflated = archive.IsGzip() ? LoadIntoMemory(m_lib, fs, name) : nullptr;
  if (inflated) fs = inflated;
  FS_HANDLE *disc = fs_open(m_lib, &fs_dsk_class, fs, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!disc) {
    fs_release(inflated);
    return Copy::READ_FAILED;
  }
  bool intact = false, system = false;
  DiscFacts(disc, record, &intact, &system);
  Copy result = Copy::OK;
  // Extraction needs the option, an intact disc and no system tracks; otherwise the disc is
  // closed, KESTROM cleared and the image copied unchanged under its own file name.
  if (m_options.extract && intact && !system) {
    int files = 0;
    result = ConvertImage(disc, package, wxString(), &files);
    if (result == Copy::OK) m_sink.Log(wxString::Format("%d files extracted...", files));
  } else {
    fs_release(disc);
    disc = nullptr;
    record->KESTROM = false;
    result = CopyFile(m_output, JoinArchivePath(package, ArchiveFileName(name)), fs, name, nullptr);
    if (result == Copy::OK) m_sink.Log("keep in toto...");
  }
  fs_release(disc);
  fs_release(inflated);
  if (result != Copy::OK) return result;
  // The package's description is rebuilt from the record with an Extracted by line.
  return WriteText(m_output, JoinArchivePath(package, "file_id.diz"),
                   DescriptionOf(*record, ProgramLine("Extracted by %s %s", m_options.now)))
             ? Copy::OK
             : Copy::WRITE_FAILED;
}

Copy GameConverter::ConvertDiscPackage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record,
                                       Counters *counters) {
  const wxArrayString &discs = archive.GetDiscs();
  FS_HANDLE *fs = archive.GetHandle();
  for (size_t i = 0; i < discs.size(); i++) {
    FS_FIND entry{};
    // A disc entry that is a folder is copied as it stands and its bytes added to SIZE.
    if (fs_stat(fs, discs[i].wc_str(), &entry) == 0 && (entry.attributes & FS_ATTR_FOLDER)) {
      int files = 0;
      int64_t bytes = 0;
      const wxString target = JoinArchivePath(package, discs[i]);
      if (fs_make_folder(m_output, target.wc_str(), m_options.now) != 0) return Copy::WRITE_FAILED;
      const Copy copied = CopyTree(fs, discs[i], target, &files, &bytes);
      if (copied != Copy::OK) return copied;
      record->SIZE += static_cast<long>(bytes);
      continue;
    }
    FS_HANDLE *holder = nullptr;
    wxString inner;
    FS_HANDLE *disc = OpenDisc(m_lib, fs, discs[i], &holder, &inner);
    bool intact = false, system = false;
    if (disc) DiscFacts(disc, record, &intact, &system);
    bool extract = false;
    // Protection counters and extraction apply only while the record is still KESTROM; once the
    // first disc was kept, every later disc is kept too.
    if (record->KESTROM) {
      if (!intact) counters->detected++;
      if (record->PROTECTED) counters->specified++;
      extract = m_options.extract && intact && !record->PROTECTED && !system;
    }
    Copy result = Copy::OK;
    if (extract) {
      int files = 0;
      // With several discs, disc i goes into folder DISK(i+1), e.g. the second into DISK2.
      result = ConvertImage(disc, package, discs.size() > 1 ? wxString::Format("DISK%d", int(i + 1)) : wxString(),
                            &files);
      if (result == Copy::OK) m_sink.Log(wxString::Format("%d files extracted...", files));
    } else {
      // The disc holds its image open; a zip reads one entry at a time.
      fs_release(disc);
      disc = nullptr;
      if (i == 0) record->KESTROM = false;
      // A kept disc of a KESTROM record is renamed: the second disc, after an extracted first, is
      // kept as DISK2.dsk; otherwise it keeps the file name of the image, the inner name for a
      // gzip.
      const wxString kept = record->KESTROM ? wxString::Format("DISK%d.dsk", int(i + 1)) : ArchiveFileName(inner);
      // An inflated image is read from its memory holder under its inner name.
      result = KeepImage(holder ? holder : fs, holder ? inner : discs[i], package, kept);
      if (result == Copy::OK) {
        m_sink.Log("keep in toto...");
        FS_FIND image{};
        // SIZE adds the size of the image that was read, the inflated one for gzip images.
        if (fs_stat(holder ? holder : fs, (holder ? inner : discs[i]).wc_str(), &image) == 0 && image.size > 0)
          record->SIZE += static_cast<long>(image.size);
      }
    }
    fs_release(disc);
    fs_release(holder);
    if (result != Copy::OK) return result;
  }
  return Copy::OK;
}

Copy GameConverter::ConvertFilePackage(KestromArchive &archive, const wxString &package, _KESTROMRECORDSET *record) {
  int files = 0;
  int64_t bytes = 0;
  const Copy copied = CopyTree(archive.GetHandle(), wxString(), package, &files, &bytes);
  // Bytes are added even on failure; ConvertFile then drops the record.
  record->SIZE += static_cast<long>(bytes);
  if (copied == Copy::OK) m_sink.Log(wxString::Format("%d files extracted...", files));
  return copied;
}

bool GameConverter::AddRecord(const _KESTROMRECORDSET &record) {
  // The record is copied into a recordset bound to m_table, which appends it.
  CKestromRecordset set(&m_table);
  static_cast<_KESTROMRECORDSET &>(set) = record;
  return set.AddRecord();
}

// Removes what a failed package left in the output.
void RemovePackage(FS_HANDLE *output, const wxString &package) {
  // Removes the contents recursively, then the package folder itself.
  FS_COPY_OPTIONS options{};
  options.flags = FS_COPY_RECURSE | FS_COPY_REMOVE_FOLDERS;
  fs_remove_tree(output, package.wc_str(), &options);
  fs_remove(output, package.wc_str());
}

// Returns false only when the output cannot be written; an unrecognized, wrong or unreadable
// package is logged, listed as an error and skipped.
bool GameConverter::ConvertFile(const wxString &path, Counters *counters) {
  m_sink.Log(path + "...");
  KestromArchive archive;
  // A folder package is mounted natively by its full path; files are read through the input's file system.
  FS_FIND entry{};
  // A folder reaching here is a package folder, since WalkFolder recursed into the others.
  const bool folder = fs_stat(m_input, path.wc_str(), &entry) == 0 && (entry.attributes & FS_ATTR_FOLDER);
  const bool opened = folder ? archive.Open(m_lib, JoinArchivePath(m_options.input, path)) : archive.Open(m_lib, path, m_input);
  if (!opened) {
    Failed(path, "unrecognized file format\n");
    return true;
  }
  const int kind = archive.GetKind();
  if (kind == ARCHIVE_COLLECTION || kind == ARCHIVE_SNAPSHOT) {
    Failed(path, "wrong file format\n");
    return true;
  }
  _KESTROMRECORDSET record;
  wxString base;
  FillRecord(archive, &record, &base);
  // Name fallbacks: the description's name, else the archive's name, else "_"; TYPE falls back to
  // Uncategorized when empty or when nothing of it survives as a folder name.
  if (base.empty()) base = PackageFolderName(archive.GetName());
  if (base.empty()) base = "_";
  if (record.TITLE.empty()) record.TITLE = base;
  if (record.TYPE.empty()) record.TYPE = "Uncategorized";
  if (PackageFolderName(record.TYPE).empty()) record.TYPE = "Uncategorized";
  // Reset before conversion, which may clear KESTROM when an image is kept whole.
  record.SIZE = 0;
  record.DISKCOUNT = 1;
  record.KESTROM = true;
  const wxString type = PackageFolderName(record.TYPE);
  const wxString package = PackageFolder(record, &base);
  record.LONGNAME = base;
  // A package folder that already existed holds another package's files, so a read failure below
  // must not remove it.
  const bool shared = fs_stat(m_output, package.wc_str(), nullptr) == 0;
  if ((fs_stat(m_output, type.wc_str(), nullptr) != 0 && fs_make_folder(m_output, type.wc_str(), m_options.now) != 0) ||
      (fs_stat(m_output, package.wc_str(), nullptr) != 0 &&
       fs_make_folder(m_output, package.wc_str(), m_options.now) != 0)) {
    m_sink.Error("Failed to write " + package);
    return false;
  }
  Copy result = Copy::OK;
  if (kind == ARCHIVE_DISC_IMAGE) result = ConvertDiscImage(archive, package, &record);
  else if (kind == ARCHIVE_DISC_PACKAGE) result = ConvertDiscPackage(archive, package, &record, counters);
  else result = ConvertFilePackage(archive, package, &record);
  if (result == Copy::OK && kind != ARCHIVE_DISC_IMAGE) {
    // file_id.diz is preferred over file_id.txt; the copy's result is merged with CopyWorst so
    // that a write failure still stops the run.
    const wxString diz = fs_stat(archive.GetHandle(), L"file_id.diz", nullptr) == 0 ? "file_id.diz" : "file_id.txt";
    if (fs_stat(archive.GetHandle(), diz.wc_str(), nullptr) == 0)
      result = CopyWorst(result, CopyFile(m_output, JoinArchivePath(package, diz), archive.GetHandle(), diz, nullptr));
  }
  if (result == Copy::WRITE_FAILED) {
    m_sink.Error("Failed to write " + package);
    return false;
  }
  if (result == Copy::READ_FAILED) {
    // Only a folder this package created is removed; the run goes on.
    if (!shared) RemovePackage(m_output, package);
    Failed(path, "unreadable package\n");
    return true;
  }
  counters->packages++;
  // converted counts packages still KESTROM after conversion, that is, not kept whole from their
  // first disc.
  if (record.KESTROM) counters->converted++;
  if (!AddRecord(record)) {
    m_sink.Error("Failed to write kestrom.dbf");
    return false;
  }
  const std::wstring key = record.SHORTNAME.Upper().ToStdWstring();
  // A repeated short name, compared in upper case, is reported but the package stays in the table;
  // empty names are not checked.
  if (!key.empty() && !m_short_names.insert(key).second) m_sink.Error("Duplicate shortname: " + record.SHORTNAME);
  m_sink.Log("\n");
  return true;
}

}  // namespace

int64_t ConversionTime() {
  // SOURCE_DATE_EPOCH is used only when it is a positive decimal integer with nothing after it:
  // "1700000000" is taken, while "17x", "0" or an empty value fall back to the clock.
  const char *epoch = getenv("SOURCE_DATE_EPOCH");
  if (epoch && *epoch) {
    char *end = nullptr;
    const long long value = strtoll(epoch, &end, 10);
    if (end && !*end && value > 0) return value;
  }
  return static_cast<int64_t>(time(nullptr));
}

ConvertGamesReport ConvertNvgGames(FS_LIB *lib, const ConvertGamesOptions &given, ToolSink &sink) {
  ConvertGamesOptions options = given;
  // Options are copied so that a missing time can be filled; the same time then stamps every file,
  // folder and the table header.
  if (options.now <= 0) options.now = ConversionTime();
  // g_time is thread-local, so this sets the fallback file time for this thread's conversion only.
  g_time = options.now;
  ConvertGamesReport report;
  report.output = options.output;
  const time_t start = time(nullptr);
  ToolOutput output(lib, options.output, options.input);
  wxString why;
  FS_HANDLE *fs = output.Begin(&why);
  if (!fs) {
    sink.Error(wxString::Format("Failed to open file %s", options.output) + (why.empty() ? "" : ": " + why));
  } else {
    bool ok = false;
    {
      GameConverter converter(lib, options, sink, report);
      ok = converter.Run(fs);
    }
    // Commit receives whether the run succeeded, and done is true only when it reports success; a
    // write error is logged separately only when the run itself succeeded.
    report.done = output.Commit(ok, options.now);
    if (ok && !report.done) sink.Error(wxString::Format("Failed to write %s", options.output));
  }
  report.seconds = static_cast<long>(time(nullptr) - start);
  // The report is logged in every case, also after a failed open.
  sink.Log(FormatConvertReport(report));
  return report;
}

wxString FormatConvertReport(const ConvertGamesReport &report) {
  // The first word is Done, else Cancelled, else Failed; seconds become mm:ss, e.g. 125 gives
  // 02:05.
  wxString text = wxString::Format(
      "%s: File %s : Imported %d packages (converted %d)\nTime spent = %02d:%02d\nProtection detected: %d\n"
      "Protection specified: %d\n",
      report.done ? "Done" : report.cancelled ? "Cancelled" : "Failed", report.output, int(report.packages),
      int(report.converted), int(report.seconds / 60), int(report.seconds % 60), int(report.protection_detected),
      int(report.protection_specified));
  if (report.errors.empty()) return text;
  text += "Error report:\n";
  // Each path is followed by ", " except every sixth, which ends its line.
  for (size_t i = 0; i < report.errors.size(); i++)
    text += report.errors[i] + ((i + 1) % 6 == 0 ? "\n" : ", ");
  return text;
}
