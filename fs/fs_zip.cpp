// The "zip" class: a folder tree over the entries of a zip archive, read or written through minizip.
//
// An archive is a reader or a writer for its whole life. A reader builds its tree from the central directory at
// first need; a writer records what it has written in a tree of its own, so stat and listings work on both.
// At most one entry is open at a time.
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "fs/fs_internal.h"
#include "fs/fs_zip_crypt.h"

namespace {

const unsigned kNameBufferSize = 65536;  // zip names are at most 65535 bytes
const uLong kFlagEncrypted = 0x1;
const uLong kFlagUtf8 = 0x800;
const int kHostNtfs = 11;

// minizip reaches the archive file through the stream table of the file's file system.
// The archive file as minizip sees it. minizip seeks before almost every small read of the central directory,
// so reads go through a window of the file and seeks only move a logical position; the backing file is
// positioned just before each real read or write.
struct ZipIo {
  DBF_IO io;
  FS_FILE *stream;
  std::vector<unsigned char> window;
  int64_t window_start = 0;   // archive offset of window[0]
  size_t window_length = 0;   // bytes of the window that hold file data
  int64_t position = -1;      // logical position; -1 until first asked of the backing file
};

struct ZipEntry {
  unz64_file_pos position;
  bool present;  // the node is an entry of the archive (not a folder only implied by its entries' paths)
};

struct ZipFs {
  bool writer = false;
  unzFile reader = nullptr;
  zipFile archive = nullptr;
  ZipIo io{};
  FS_TREE *tree = nullptr;                 // reader: built at first need; writer: what was written
  std::vector<ZipEntry> entries;           // by tree node: its central-directory position
  int64_t total_size = 0;
  bool file_open = false;
  bool empty = false;                      // a reader of an archive without entries (no minizip handle)
  int level = 9;
  uint64_t entries_written = 0;            // writer: entries begun
  bool failed = false;                     // writer: a write failed, the archive cannot be finished
};

struct ZipFile {
  ZipFs *zip = nullptr;
  ZipEntry entry{};
  FS_FIND record{};
  // Entry being decoded
  int method = 0;            // 0 stored, 8 deflated
  uint32_t expected_crc = 0;
  uint32_t crc = 0;
  bool encrypted = false;
  unsigned long keys[3] = {};
  z_stream inflater{};
  bool inflating = false;    // inflater is initialised
  std::vector<unsigned char> input;
  // Position
  int64_t position = 0;
  bool open = false;         // minizip has the entry open (raw)
  bool error = false;
  std::string password;      // kept only while the entry is open
  int64_t inflate_limit = 0;  // the library's, when the entry was opened
  // Why the last open of the entry failed
  int failure_code = FS_OK;
  const wchar_t *failure = L"";
};

// ---- minizip's file functions over DBF_IO ----------------------------------------------------------------------

ZipIo *Io(voidpf opaque) { return static_cast<ZipIo *>(opaque); }

voidpf ZCALLBACK IoOpen(voidpf opaque, const void *, int) { return Io(opaque)->stream; }

const size_t kWindowSize = 65536;

// The logical position, taken from the backing file the first time.
int64_t Position(ZipIo *io, voidpf stream) {
  if (io->position < 0) io->position = io->io.tell(io->io.user, stream);
  return io->position;
}

// Reads at the logical position straight from the backing file.
size_t ReadDirect(ZipIo *io, voidpf stream, void *buffer, size_t size) {
  if (io->io.seek(io->io.user, stream, io->position, DBF_IO_SEEK_SET) != 0) return 0;
  return io->io.read(io->io.user, stream, buffer, size);
}

uLong ZCALLBACK IoRead(voidpf opaque, voidpf stream, void *buffer, uLong size) {
  ZipIo *io = Io(opaque);
  if (Position(io, stream) < 0) return 0;
  unsigned char *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < size) {
    int64_t window_end = io->window_start + static_cast<int64_t>(io->window_length);
    if (io->position >= io->window_start && io->position < window_end) {
      size_t available = static_cast<size_t>(window_end - io->position);
      size_t count = std::min<size_t>(available, size - done);
      memcpy(out + done, io->window.data() + (io->position - io->window_start), count);
      io->position += static_cast<int64_t>(count);
      done += count;
      continue;
    }
    if (size - done >= kWindowSize) {  // large reads skip the window
      size_t got = ReadDirect(io, stream, out + done, size - done);
      io->position += static_cast<int64_t>(got);
      done += got;
      break;
    }
    io->window.resize(kWindowSize);
    io->window_length = ReadDirect(io, stream, io->window.data(), kWindowSize);
    io->window_start = io->position;
    if (io->window_length == 0) break;
  }
  return static_cast<uLong>(done);
}

uLong ZCALLBACK IoWrite(voidpf opaque, voidpf stream, const void *buffer, uLong size) {
  ZipIo *io = Io(opaque);
  io->window_length = 0;  // what the window holds may be written over
  if (Position(io, stream) < 0 || io->io.seek(io->io.user, stream, io->position, DBF_IO_SEEK_SET) != 0) return 0;
  size_t written = io->io.write(io->io.user, stream, buffer, size);
  io->position += static_cast<int64_t>(written);
  return static_cast<uLong>(written);
}

ZPOS64_T ZCALLBACK IoTell(voidpf opaque, voidpf stream) {
  int64_t position = Position(Io(opaque), stream);
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK IoSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
  ZipIo *io = Io(opaque);
  if (offset > static_cast<ZPOS64_T>(INT64_MAX)) return -1;
  int64_t target = static_cast<int64_t>(offset);
  switch (origin) {
    case DBF_IO_SEEK_SET:
      break;
    case DBF_IO_SEEK_CUR:
      if (Position(io, stream) < 0 || target > INT64_MAX - io->position) return -1;
      target += io->position;
      break;
    case DBF_IO_SEEK_END:
      if (io->io.seek(io->io.user, stream, target, DBF_IO_SEEK_END) != 0) return -1;
      target = io->io.tell(io->io.user, stream);
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  io->position = target;
  return 0;
}

int ZCALLBACK IoClose(voidpf, voidpf) { return 0; }  // the file system closes its backing file itself

int ZCALLBACK IoError(voidpf opaque, voidpf stream) { return Io(opaque)->io.error(Io(opaque)->io.user, stream); }

zlib_filefunc64_def FileFunctions(ZipIo *io) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = IoOpen;
  functions.zread_file = IoRead;
  functions.zwrite_file = IoWrite;
  functions.ztell64_file = IoTell;
  functions.zseek64_file = IoSeek;
  functions.zclose_file = IoClose;
  functions.zerror_file = IoError;
  functions.opaque = io;
  return functions;
}

unzFile OpenReader(ZipIo *io) {
  zlib_filefunc64_def functions = FileFunctions(io);
  return unzOpen2_64(io, &functions);
}

// The end record must lie whole inside the file and its central directory before it. -1: not a zip archive
// (or a damaged one), 0: an archive without entries, 1: an archive with entries.
int CheckEndRecord(FS_FILE *file) {
  const int64_t kRecordSize = 22, kLongestComment = 65535;
  int64_t size = fs_file_size(file);
  if (size < kRecordSize) return -1;
  int64_t tail = size < kRecordSize + kLongestComment ? size : kRecordSize + kLongestComment;
  std::vector<unsigned char> bytes(static_cast<size_t>(tail));
  if (fs_file_seek(file, size - tail, FS_SEEK_SET) != 0 || fs_file_read(file, bytes.data(), bytes.size()) != bytes.size())
    return -1;
  auto u16 = [&](int64_t at) { return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
  auto u32 = [&](int64_t at) { return u16(at) | (u16(at + 2) << 16); };
  for (int64_t at = tail - kRecordSize; at >= 0; at--) {
    if (bytes[at] != 'P' || bytes[at + 1] != 'K' || bytes[at + 2] != 5 || bytes[at + 3] != 6) continue;
    if (at + kRecordSize + u16(at + 20) > tail) continue;
    uint32_t entries = u16(at + 10), directory_size = u32(at + 12), directory_offset = u32(at + 16);
    if (entries == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) return 1;  // zip64
    int64_t record_position = size - tail + at;
    if (int64_t{directory_offset} + directory_size > record_position) return -1;
    return entries == 0 ? 0 : 1;
  }
  return -1;
}

// ---- Names and times -------------------------------------------------------------------------------------------

std::wstring DecodeName(const char *bytes, size_t length, const unz_file_info64 &info) {
  std::string raw(bytes, length);
  if (info.flag & kFlagUtf8) return fs_text::FromUtf8(raw);
  if (static_cast<int>((info.version >> 8) & 0xFF) == kHostNtfs) return fs_text::FromCp1252(raw);
  return fs_text::FromCp437(raw);
}

// Stored names use "/" between components; code page 437 when every character fits, else UTF-8 with its flag.
std::string EncodeName(const std::wstring &path, uLong *flags) {
  std::wstring name = path;
  for (wchar_t &c : name)
    if (c == L'\\') c = L'/';
  std::string encoded;
  if (fs_text::ToCp437(name, &encoded)) return encoded;
  *flags |= kFlagUtf8;
  return fs_text::ToUtf8(name);
}

// Local time of an entry. mktime reads the time-zone file on every call, which dominated mounting archives of
// many entries, so the start of the last hour asked for is kept: offsets only change on whole hours.
int64_t FromDosTime(const tm_unz &date) {
  struct HourCache {
    uInt year = 0, month = 0, day = 0, hour = 0;
    time_t start = static_cast<time_t>(-1);
  };
  thread_local HourCache cache;
  struct tm broken{};
  broken.tm_mday = static_cast<int>(date.tm_mday);
  broken.tm_mon = static_cast<int>(date.tm_mon);
  broken.tm_year = static_cast<int>(date.tm_year) - 1900;
  broken.tm_isdst = -1;
  if (date.tm_min > 59 || date.tm_sec > 59) {  // let mktime carry odd values over
    broken.tm_hour = static_cast<int>(date.tm_hour);
    broken.tm_min = static_cast<int>(date.tm_min);
    broken.tm_sec = static_cast<int>(date.tm_sec);
    time_t seconds = mktime(&broken);
    return seconds == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
  }
  if (cache.start == static_cast<time_t>(-1) || cache.year != date.tm_year || cache.month != date.tm_mon ||
      cache.day != date.tm_mday || cache.hour != date.tm_hour) {
    broken.tm_hour = static_cast<int>(date.tm_hour);
    cache = HourCache{date.tm_year, date.tm_mon, date.tm_mday, date.tm_hour, mktime(&broken)};
    if (cache.start == static_cast<time_t>(-1)) return 0;
  }
  return static_cast<int64_t>(cache.start) + date.tm_min * 60 + date.tm_sec;
}

tm_zip ToDosTime(int64_t seconds) {
  time_t when = seconds > 0 ? static_cast<time_t>(seconds) : time(nullptr);
  struct tm broken{};
  localtime_r(&when, &broken);
  if (broken.tm_year < 80) broken = tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};  // the format starts in 1980
  tm_zip date{};
  date.tm_sec = static_cast<uInt>(broken.tm_sec);
  date.tm_min = static_cast<uInt>(broken.tm_min);
  date.tm_hour = static_cast<uInt>(broken.tm_hour);
  date.tm_mday = static_cast<uInt>(broken.tm_mday);
  date.tm_mon = static_cast<uInt>(broken.tm_mon);
  date.tm_year = static_cast<uInt>(broken.tm_year + 1900);
  return date;
}

// ---- Reader's tree ---------------------------------------------------------------------------------------------

ZipFs *Data(FS_HANDLE *fs) { return static_cast<ZipFs *>(fs->data); }

bool BuildTree(ZipFs *zip) {
  if (zip->tree) return true;
  zip->tree = fs_tree_new();
  if (!zip->tree) return false;
  if (!zip->reader) return true;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip->reader, &global) == UNZ_OK) {
    fs_tree_reserve(zip->tree, global.number_entry);
    if (global.number_entry <= 10000000) zip->entries.reserve(global.number_entry + 1);
  }
  std::vector<char> name(kNameBufferSize + 1);
  for (int status = unzGoToFirstFile(zip->reader); status == UNZ_OK; status = unzGoToNextFile(zip->reader)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip->reader, &info, name.data(), kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    size_t length = info.size_filename < kNameBufferSize ? info.size_filename : kNameBufferSize;
    std::wstring path = DecodeName(name.data(), length, info);
    bool folder = (info.external_fa & FS_ATTR_FOLDER) != 0;
    if (folder) path += L"\\.";
    if (path.size() > FS_MAX_PATH) continue;  // cannot be named through this interface
    FS_FIND find{};
    find.attributes = static_cast<uint32_t>(info.external_fa & 0xFF);
    if (info.flag & kFlagEncrypted) find.attributes |= FS_ATTR_ENCRYPTED;
    find.creation_time = find.access_time = find.write_time = FromDosTime(info.tmu_date);
    find.size = folder ? 0 : static_cast<int64_t>(info.uncompressed_size);
    int node = fs_tree_add(zip->tree, path.c_str(), path.size(), &find);
    if (node < 0) continue;
    if (fs_tree_node(zip->tree, node)->attributes & FS_ATTR_FOLDER) continue;
    ZipEntry entry{};
    unzGetFilePos64(zip->reader, &entry.position);
    entry.present = true;
    if (zip->entries.size() <= static_cast<size_t>(node)) zip->entries.resize(static_cast<size_t>(node) + 1);
    zip->entries[static_cast<size_t>(node)] = entry;
    if (find.size > 0) zip->total_size += find.size;
  }
  return true;
}

// ---- Lookups before the tree ----------------------------------------------------------------------------------
//
// Opening a collection asks for a file or two at the top of an archive that may hold hundreds of thousands of
// entries, and such files are written first. A lookup before the tree exists reads the first entries of the
// central directory and answers from there when the name is one of them; anything else (a name further on or
// missing, a folder, a path below the top, a name that another early entry could shadow) builds the tree.

const int kDirectLookupEntries = 64;

bool IsPlainTopName(const wchar_t *path) {
  if (!path || !*path || wcscmp(path, L".") == 0 || wcscmp(path, L"..") == 0) return false;
  size_t length = wcslen(path);
  return length <= FS_MAX_PATH && wcspbrk(path, L"/\\") == nullptr && fs_entry_name_is_safe(path, length);
}

std::wstring UpperName(std::wstring name) {
  for (wchar_t &c : name) c = fs_text::Upper(c);
  return name;
}

// The entry named path among the first entries, as the tree would give it. False: ask the tree.
bool DirectLookup(ZipFs *zip, const wchar_t *path, FS_FIND *find, ZipEntry *entry) {
  if (zip->tree || !zip->reader || !IsPlainTopName(path)) return false;
  const std::wstring wanted = UpperName(path);
  std::vector<char> name(kNameBufferSize + 1);
  int seen = 0;
  for (int status = unzGoToFirstFile(zip->reader); status == UNZ_OK && seen < kDirectLookupEntries;
       status = unzGoToNextFile(zip->reader), seen++) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip->reader, &info, name.data(), kNameBufferSize, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    size_t length = info.size_filename < kNameBufferSize ? info.size_filename : kNameBufferSize;
    const std::wstring decoded = DecodeName(name.data(), length, info);
    const std::wstring upper = UpperName(decoded);
    if (upper.find(wanted) == std::wstring::npos) continue;
    // Only the plain file entry itself, safely named, is answered here: any other form of the name
    // (a folder, "./name", "name/..." before it) is the tree's to settle.
    if (upper != wanted || (info.external_fa & FS_ATTR_FOLDER) || !fs_entry_name_is_safe(decoded.c_str(), decoded.size()))
      return false;
    *find = FS_FIND{};
    find->attributes = static_cast<uint32_t>(info.external_fa & 0xFF);
    if (info.flag & kFlagEncrypted) find->attributes |= FS_ATTR_ENCRYPTED;
    find->creation_time = find->access_time = find->write_time = FromDosTime(info.tmu_date);
    find->size = static_cast<int64_t>(info.uncompressed_size);
    fs_copy_text(find->name, FS_MAX_PATH + 1, decoded.c_str());
    *entry = ZipEntry{};
    entry->present = unzGetFilePos64(zip->reader, &entry->position) == UNZ_OK;
    return entry->present;
  }
  return false;
}

// ---- Entries being read ----------------------------------------------------------------------------------------
//
// Every entry is read raw through minizip and decoded here in three steps: the traditional cipher (after its
// 12-byte header, whose last byte must match the CRC or, with a data descriptor, the time), raw inflate
// (window bits -15) through a 16 KB input buffer for deflated entries, and the CRC-32 of the output, which must
// match when the declared size has been read. Output never goes past the declared size.

const size_t kInputSize = 16384;
const int kCryptHeaderSize = 12;

ZipFile *FileData(FS_FILE *file) { return static_cast<ZipFile *>(file->data); }

void CloseEntry(ZipFile *data) {
  if (data->inflating) inflateEnd(&data->inflater);
  data->inflating = false;
  if (data->open) unzCloseCurrentFile(data->zip->reader);
  data->open = false;
}

// Reads raw (still enciphered) bytes and deciphers them.
int ReadRaw(ZipFile *data, unsigned char *buffer, unsigned count) {
  int got = unzReadCurrentFile(data->zip->reader, buffer, count);
  if (got > 0 && data->encrypted) fs_zip_crypt_decode(data->keys, buffer, static_cast<size_t>(got));
  return got;
}

bool EntryFailed(ZipFile *data, int code, const wchar_t *why) {
  data->failure_code = code;
  data->failure = why;
  return false;
}

bool OpenEntry(ZipFile *data) {
  CloseEntry(data);
  data->position = 0;
  data->crc = 0;
  data->error = false;
  unzFile reader = data->zip->reader;
  unz_file_info64 info;
  if (unzGoToFilePos64(reader, &data->entry.position) != UNZ_OK ||
      unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return EntryFailed(data, FS_ERROR_DAMAGED, L"the archive's directory is damaged");
  data->method = static_cast<int>(info.compression_method);
  data->expected_crc = static_cast<uint32_t>(info.crc);
  data->encrypted = (info.flag & kFlagEncrypted) != 0;
  if (data->method != 0 && data->method != Z_DEFLATED)
    return EntryFailed(data, FS_ERROR_NOT_SUPPORTED, L"compressed by a method other than deflate");
  // Reads never go past the declared size, so a declared size within the limit keeps a bomb out.
  if (data->method == Z_DEFLATED && static_cast<int64_t>(info.uncompressed_size) > data->inflate_limit)
    return EntryFailed(data, FS_ERROR_TOO_LARGE, L"it inflates past the library's inflate limit");
  if (unzOpenCurrentFile3(reader, nullptr, nullptr, 1, nullptr) != UNZ_OK)
    return EntryFailed(data, FS_ERROR_DAMAGED, L"its local header does not match the directory");
  data->open = true;
  if (data->encrypted) {
    unsigned char header[kCryptHeaderSize];
    fs_zip_crypt_start(data->keys, data->password.c_str());
    if (ReadRaw(data, header, kCryptHeaderSize) != kCryptHeaderSize)
      return EntryFailed(data, FS_ERROR_DAMAGED, L"its data is cut short");
    unsigned check = (info.flag & 0x8) ? (info.dosDate >> 8) & 0xFF : (info.crc >> 24) & 0xFF;
    if (header[kCryptHeaderSize - 1] != check) return EntryFailed(data, FS_ERROR_PASSWORD, L"wrong password");
  }
  if (data->method == Z_DEFLATED) {
    data->inflater = z_stream{};
    if (inflateInit2(&data->inflater, -MAX_WBITS) != Z_OK) return EntryFailed(data, FS_ERROR_NO_MEMORY, L"out of memory");
    data->inflating = true;
    data->input.resize(kInputSize);
  }
  return true;
}

// Inflates into buffer until count bytes; false when the data ends early or is damaged.
bool Inflate(ZipFile *data, unsigned char *buffer, size_t count) {
  z_stream &z = data->inflater;
  z.next_out = buffer;
  z.avail_out = static_cast<uInt>(count);
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      int got = ReadRaw(data, data->input.data(), static_cast<unsigned>(data->input.size()));
      if (got <= 0) return false;
      z.next_in = data->input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) return z.avail_out == 0;
    if (status != Z_OK) return false;
  }
  return true;
}

size_t ZipFileRead(FS_FILE *file, void *buffer, size_t count) {
  ZipFile *data = FileData(file);
  if (data->error || !data->open || data->position >= data->record.size) return 0;
  int64_t left = data->record.size - data->position;
  if (static_cast<int64_t>(count) > left) count = static_cast<size_t>(left);
  if (count > 0x40000000) count = 0x40000000;
  unsigned char *out = static_cast<unsigned char *>(buffer);
  bool ok;
  if (data->method == Z_DEFLATED) {
    ok = Inflate(data, out, count);
  } else {
    size_t done = 0;
    while (done < count) {
      int got = ReadRaw(data, out + done, static_cast<unsigned>(count - done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    ok = done == count;
  }
  if (!ok) {
    data->error = true;  // shorter than its declared size, or damaged
    fs_file_set_error(file, FS_ERROR_DAMAGED, (fs_quote(file->name) + L" is damaged or cut short").c_str());
    return 0;
  }
  data->crc = static_cast<uint32_t>(crc32(data->crc, out, static_cast<uInt>(count)));
  data->position += static_cast<int64_t>(count);
  if (data->position == data->record.size && data->crc != data->expected_crc) {
    data->error = true;
    fs_file_set_error(file, FS_ERROR_DAMAGED, (fs_quote(file->name) + L" is damaged: its CRC does not match").c_str());
    return 0;
  }
  return count;
}

int ZipFileSeek(FS_FILE *file, int64_t offset, int origin) {
  ZipFile *data = FileData(file);
  int64_t target = fs_seek_target(data->position, data->record.size, offset, origin);
  if (target < 0 || target > data->record.size) return -1;
  if (target == data->position && !data->error) return 0;
  if ((target < data->position || data->error) && !OpenEntry(data)) {
    data->error = true;
    return fs_file_set_error(file, data->failure_code, (fs_quote(file->name) + L": " + data->failure).c_str());
  }
  return fs_generic_skip(file, target - data->position);
}

// The password and the cipher keys are wiped before the memory is freed.
void FreeFileData(ZipFile *data) {
  CloseEntry(data);
  std::fill(data->password.begin(), data->password.end(), '\0');
  std::fill(std::begin(data->keys), std::end(data->keys), 0ul);
  delete data;
}

int ZipFileClose(FS_FILE *file) {
  FileData(file)->zip->file_open = false;
  FreeFileData(FileData(file));
  return 0;
}

int64_t ZipFileTell(FS_FILE *file) { return FileData(file)->position; }

int ZipFileStat(FS_FILE *file, FS_FIND *find) {
  *find = FileData(file)->record;
  return 0;
}

int64_t ZipFileSize(FS_FILE *file) { return FileData(file)->record.size; }

int ZipFileEof(FS_FILE *file) { return FileData(file)->position >= FileData(file)->record.size ? 1 : 0; }

int ZipFileError(FS_FILE *file) { return FileData(file)->error ? 1 : 0; }

const FS_FILE_OPS kZipReadOps = {
    .close = ZipFileClose,
    .read = ZipFileRead,
    .write = nullptr,
    .seek = ZipFileSeek,
    .read_line = fs_generic_read_line,
    .tell = ZipFileTell,
    .print = nullptr,
    .stat = ZipFileStat,
    .size = ZipFileSize,
    .set_size = nullptr,
    .get_name = nullptr,
    .eof = ZipFileEof,
    .copy_from = nullptr,
    .error = ZipFileError,
    .set_time = nullptr,
};

FS_FILE *OpenForReading(FS_HANDLE *fs, ZipFs *zip, const wchar_t *path) {
  FS_FIND record{};
  ZipEntry found{};
  if (!DirectLookup(zip, path, &record, &found)) {
    if (!BuildTree(zip)) return fs_set_error(fs, FS_ERROR_NO_MEMORY, L"out of memory"), nullptr;
    int node = fs_tree_lookup(zip->tree, path);
    if (node < 0 || static_cast<size_t>(node) >= zip->entries.size() || !zip->entries[static_cast<size_t>(node)].present)
      return fs_set_error(fs, FS_ERROR_NOT_FOUND, (L"no file " + fs_quote(path) + L" in the archive").c_str()), nullptr;
    found = zip->entries[static_cast<size_t>(node)];
    fs_tree_find(zip->tree, node, &record);
  }
  ZipFile *data = new (std::nothrow) ZipFile;
  if (!data) return fs_set_error(fs, FS_ERROR_NO_MEMORY, L"out of memory"), nullptr;
  data->zip = zip;
  data->entry = found;
  data->inflate_limit = fs_lib_inflate_limit(fs->lib);
  data->record = record;
  bool encrypted = data->record.attributes & FS_ATTR_ENCRYPTED;
  const wchar_t *password = encrypted ? fs_lib_default_password(fs->lib) : nullptr;
  if (password) data->password = fs_text::ToUtf8(password);
  FS_FILE *file = nullptr;
  if (encrypted && !password) EntryFailed(data, FS_ERROR_PASSWORD, L"encrypted, and no password is set");
  else if (OpenEntry(data)) file = fs_file_new(fs, &kZipReadOps, path, data);
  if (!file && data->failure_code == FS_OK) EntryFailed(data, FS_ERROR_NO_MEMORY, L"out of memory");
  if (!file) {
    fs_set_error(fs, data->failure_code, (fs_quote(path) + L": " + data->failure).c_str());
    FreeFileData(data);
    return nullptr;
  }
  zip->file_open = true;
  return file;
}

// ---- Entries being written -------------------------------------------------------------------------------------

// A write into the archive failed: the reason is the archive file's when it recorded one.
int ArchiveWriteFailed(FS_HANDLE *fs, ZipFs *zip) {
  zip->failed = true;
  if (zip->io.stream->error.code != FS_OK) return fs_copy_error(&fs->error, zip->io.stream->error);
  return fs_set_error(fs, FS_ERROR_IO, (L"cannot write the archive " + fs_quote(fs->path)).c_str());
}

size_t ZipWriteFileWrite(FS_FILE *file, const void *bytes, size_t count) {
  ZipFs *zip = static_cast<ZipFs *>(file->data);
  size_t done = 0;
  while (done < count) {
    unsigned part = count - done > 0x40000000 ? 0x40000000u : static_cast<unsigned>(count - done);
    if (zipWriteInFileInZip(zip->archive, static_cast<const char *>(bytes) + done, part) != ZIP_OK) {
      ArchiveWriteFailed(file->fs, zip);
      fs_copy_error(&file->error, file->fs->error);
      break;
    }
    done += part;
  }
  if (done) fs_mark_changed(file->fs, file->name);
  return done;
}

int ZipWriteFileClose(FS_FILE *file) {
  ZipFs *zip = static_cast<ZipFs *>(file->data);
  zip->file_open = false;
  if (zipCloseFileInZip(zip->archive) == ZIP_OK) return 0;
  ArchiveWriteFailed(file->fs, zip);
  return fs_copy_error(&file->error, file->fs->error);
}

const FS_FILE_OPS kZipWriteOps = {
    .close = ZipWriteFileClose,
    .read = nullptr,
    .write = ZipWriteFileWrite,
    .seek = nullptr,
    .read_line = nullptr,
    .tell = nullptr,
    .print = fs_generic_print,
    .stat = nullptr,
    .size = nullptr,
    .set_size = nullptr,
    .get_name = nullptr,
    .eof = nullptr,
    .copy_from = nullptr,
    .error = nullptr,
    .set_time = nullptr,
};

bool AddEntry(ZipFs *zip, const std::wstring &path, const FS_FIND *record, bool folder) {
  FS_FIND find{};
  if (record) find = *record;
  if (find.write_time <= 0) find.write_time = static_cast<int64_t>(time(nullptr));
  find.attributes = (find.attributes & (FS_ATTR_READONLY | FS_ATTR_HIDDEN | FS_ATTR_SYSTEM | FS_ATTR_ARCHIVE)) |
                    (folder ? FS_ATTR_FOLDER : 0u);
  uLong flags = 0;
  std::string name = EncodeName(path, &flags);
  if (folder) name += '/';
  if (name.empty() || name.size() >= kNameBufferSize) return false;
  zip_fileinfo info{};
  info.tmz_date = ToDosTime(find.write_time);
  info.external_fa = find.attributes;
  bool large = find.size >= 0xFFFFFFFFll;
  int level = folder ? 0 : zip->level;
  if (zipOpenNewFileInZip4_64(zip->archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              folder ? 0 : Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              nullptr, 0, 0, flags, large ? 1 : 0) != ZIP_OK)
    return false;
  zip->entries_written++;
  find.creation_time = find.access_time = find.write_time;
  std::wstring tree_path = path + (folder ? L"\\." : L"");
  fs_tree_add(zip->tree, tree_path.c_str(), tree_path.size(), &find);
  return true;
}

FS_FILE *OpenForWriting(FS_HANDLE *fs, ZipFs *zip, const wchar_t *path, const FS_FIND *record) {
  if (!AddEntry(zip, path, record, false)) return ArchiveWriteFailed(fs, zip), nullptr;
  FS_FILE *file = fs_file_new(fs, &kZipWriteOps, path, zip);
  if (!file) {
    zipCloseFileInZip(zip->archive);
    return nullptr;
  }
  zip->file_open = true;
  fs_mark_changed(fs, path);
  return file;
}

// ---- File system -----------------------------------------------------------------------------------------------

FS_HANDLE *NewZipFs(FS_LIB *lib, FS_FILE *backing, bool writer, const FS_OPTIONS *options) {
  ZipFs *zip = new (std::nothrow) ZipFs;
  if (!zip) return nullptr;
  zip->writer = writer;
  zip->io.io = fs_dbf_io(backing->fs);
  zip->io.stream = backing;
  if (options && options->compression_level >= 0 && options->compression_level <= 9) zip->level = options->compression_level;
  if (writer) {
    zlib_filefunc64_def functions = FileFunctions(&zip->io);
    zip->tree = fs_tree_new();
    zip->archive = zip->tree ? zipOpen2_64(&zip->io, APPEND_STATUS_CREATE, nullptr, &functions) : nullptr;
  } else {
    int kind = CheckEndRecord(backing);
    zip->empty = kind == 0;
    if (kind > 0) zip->reader = OpenReader(&zip->io);
  }
  if (!zip->archive && !zip->reader && !zip->empty) {
    fs_tree_free(zip->tree);
    delete zip;
    return nullptr;
  }
  FS_HANDLE *fs = fs_handle_new(lib, &fs_zip_class, backing, backing->name, zip);
  if (!fs) {
    if (zip->reader) unzClose(zip->reader);
    if (zip->archive) zipClose(zip->archive, nullptr);
    fs_tree_free(zip->tree);
    delete zip;
  }
  return fs;
}

FS_HANDLE *ZipOpen(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options) {
  FS_HANDLE *container = parent ? parent : fs_lib_root(lib);
  if (!path || !*path) return fs_set_error(container, FS_ERROR_BAD_ARGUMENT, L"an archive needs a name"), nullptr;
  // Only an explicit request to write without the "existing" bit makes a new archive.
  bool writer = (mode & (FS_WRITE | FS_CREATE)) && !(mode & FS_EXISTING);
  FS_FILE *backing = fs_open_file(container, path, writer ? FS_MODE_CREATE_WRITE : FS_MODE_READ_EXISTING, nullptr);
  if (!backing) return nullptr;
  FS_HANDLE *fs = NewZipFs(lib, backing, writer, options);
  if (!fs) {
    fs_set_error(container, writer ? FS_ERROR_NO_MEMORY : FS_ERROR_FORMAT,
                 (fs_quote(path) + (writer ? L": cannot start an archive" : L" is not a zip archive")).c_str());
    if (writer) fs_file_abandon(backing);
    else fs_file_close(backing);
  }
  return fs;
}

FS_HANDLE *ZipMount(FS_FILE *file, const FS_OPTIONS *options) {
  FS_HANDLE *fs = NewZipFs(file->fs->lib, fs_file_addref(file), false, options);
  if (!fs) {
    fs_file_close(file);  // drops only the reference taken above
    fs_file_set_error(file, FS_ERROR_FORMAT, (fs_quote(file->name) + L" is not a zip archive").c_str());
  }
  return fs;
}

void PutLittleEndian(unsigned char *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The minizip of this platform writes the entry count of the end record capped at 65,535 and no zip64
// records when there are more entries, so other readers stop at entry 65,535. This replaces the end record
// it wrote (no comment) with the zip64 end record, its locator and the end record pointing to them.
bool AddZip64EndRecords(ZipIo *io, uint64_t entries) {
  const int64_t kEndRecordSize = 22;
  FS_FILE *file = io->stream;
  int64_t size = fs_file_size(file);
  unsigned char end[kEndRecordSize];
  if (size < kEndRecordSize || fs_file_seek(file, size - kEndRecordSize, FS_SEEK_SET) != 0 ||
      fs_file_read(file, end, sizeof end) != sizeof end || memcmp(end, "PK\x05\x06", 4) != 0)
    return false;
  uint32_t directory_size = end[12] | end[13] << 8 | end[14] << 16 | static_cast<uint32_t>(end[15]) << 24;
  uint32_t directory_offset = end[16] | end[17] << 8 | end[18] << 16 | static_cast<uint32_t>(end[19]) << 24;
  int64_t record_offset = size - kEndRecordSize;
  unsigned char tail[56 + 20 + kEndRecordSize] = {};
  unsigned char *record = tail, *locator = tail + 56, *last = tail + 76;
  memcpy(record, "PK\x06\x06", 4);
  PutLittleEndian(record + 4, 44, 8);            // size of the rest of the record
  PutLittleEndian(record + 12, 45, 2);           // made by: zip64 format
  PutLittleEndian(record + 14, 45, 2);           // needed to extract
  PutLittleEndian(record + 24, entries, 8);      // entries on this disc
  PutLittleEndian(record + 32, entries, 8);      // entries in all
  PutLittleEndian(record + 40, directory_size, 8);
  PutLittleEndian(record + 48, directory_offset, 8);
  memcpy(locator, "PK\x06\x07", 4);
  PutLittleEndian(locator + 8, static_cast<uint64_t>(record_offset), 8);
  PutLittleEndian(locator + 16, 1, 4);           // discs in all
  memcpy(last, end, kEndRecordSize);
  PutLittleEndian(last + 8, 0xFFFF, 2);          // counts are in the zip64 record
  PutLittleEndian(last + 10, 0xFFFF, 2);
  return fs_file_seek(file, record_offset, FS_SEEK_SET) == 0 && fs_file_write(file, tail, sizeof tail) == sizeof tail;
}

FS_FILE *ZipClose(FS_HANDLE *fs) {
  ZipFs *zip = Data(fs);
  FS_FILE *backing = fs->backing;
  bool failed = zip->failed;
  if (zip->reader) unzClose(zip->reader);
  if (zip->archive && zipClose(zip->archive, nullptr) != ZIP_OK) failed = true;
  if (zip->archive && !failed && zip->entries_written > 0xFFFF) failed = !AddZip64EndRecords(&zip->io, zip->entries_written);
  if (failed && zip->io.stream->error.code != FS_OK) fs_copy_error(&fs->error, zip->io.stream->error);
  fs_tree_free(zip->tree);
  delete zip;
  return failed ? fs_handle_drop_backing(fs) : backing;
}

int ZipIsReadOnly(FS_HANDLE *fs) { return Data(fs)->writer ? 0 : 1; }

// Every entry's local header must match its directory record; a second reader leaves an open entry undisturbed.
int ZipIsIntact(FS_HANDLE *fs) {
  ZipFs *zip = Data(fs);
  if (zip->writer) return 1;
  if (zip->empty) return 0;
  unzFile reader = OpenReader(&zip->io);
  if (!reader) return 0;
  int entries = 0, intact = 1;
  for (int status = unzGoToFirstFile(reader); status == UNZ_OK && intact; status = unzGoToNextFile(reader)) {
    entries++;
    if (unzOpenCurrentFile3(reader, nullptr, nullptr, 1, nullptr) != UNZ_OK) {
      intact = 0;
      break;
    }
    unzCloseCurrentFile(reader);
  }
  unzClose(reader);
  return entries > 0 ? intact : 0;
}

// Folder entry names lose trailing dots, spaces and separators.
int ZipMakeFolder(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  ZipFs *zip = Data(fs);
  if (!zip->writer) return fs_set_error(fs, FS_ERROR_ACCESS, L"the archive is open for reading only");
  if (zip->file_open) return fs_set_error(fs, FS_ERROR_BUSY, L"another file of the archive is open");
  std::wstring name = path;
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ' || name.back() == L'/' || name.back() == L'\\'))
    name.pop_back();
  if (name.empty() || !fs_entry_name_is_safe(name.c_str(), name.size()))
    return fs_set_error(fs, FS_ERROR_BAD_ARGUMENT, (L"refused the unsafe name " + fs_quote(path)).c_str());
  FS_FIND record{};
  record.write_time = time;
  if (!AddEntry(zip, name, &record, true) || zipCloseFileInZip(zip->archive) != ZIP_OK) return ArchiveWriteFailed(fs, zip);
  fs_mark_changed(fs, path);
  return 0;
}

int ZipStat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  ZipFs *zip = Data(fs);
  FS_FIND record;
  ZipEntry entry;
  if (DirectLookup(zip, path, &record, &entry)) {
    if (find) *find = record;
    return 0;
  }
  if (!BuildTree(zip)) return -1;
  return fs_tree_stat(zip->tree, path, find);
}

FS_DIR *ZipOpenFolder(FS_HANDLE *fs, const wchar_t *path) {
  ZipFs *zip = Data(fs);
  if (!BuildTree(zip)) return nullptr;
  return fs_tree_open_folder(fs, zip->tree, path);
}

int ZipFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  ZipFs *zip = Data(fs);
  if (!BuildTree(zip)) return -1;
  space->capacity = zip->total_size;
  fs_tree_count_entries(zip->tree, &space->folders, &space->files);
  return 0;
}

FS_FILE *ZipOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  ZipFs *zip = Data(fs);
  if (zip->file_open) return fs_set_error(fs, FS_ERROR_BUSY, L"another file of the archive is open"), nullptr;
  if (zip->writer) {
    if (!(mode & (FS_WRITE | FS_CREATE)))
      return fs_set_error(fs, FS_ERROR_ACCESS, L"an archive being written cannot be read"), nullptr;
    if (!fs_entry_name_is_safe(path, wcslen(path)))
      return fs_set_error(fs, FS_ERROR_BAD_ARGUMENT, (L"refused the unsafe name " + fs_quote(path)).c_str()), nullptr;
    return OpenForWriting(fs, zip, path, apply_on_close);
  }
  if (mode & (FS_WRITE | FS_CREATE)) return fs_set_error(fs, FS_ERROR_ACCESS, L"the archive is open for reading only"), nullptr;
  return OpenForReading(fs, zip, path);
}

}  // namespace

const FS_CLASS fs_zip_class = {
    .name = L"zip",
    .extension = L"zip",
    .separator = L'\\',
    .open = ZipOpen,
    .release = nullptr,
    .mount = ZipMount,
    .close = ZipClose,
    .type_name = nullptr,
    .is_read_only = ZipIsReadOnly,
    .is_intact = ZipIsIntact,
    .make_folder = ZipMakeFolder,
    .rename = nullptr,
    .remove = nullptr,
    .stat = ZipStat,
    .set_attributes = nullptr,
    .info_lines = nullptr,
    .set_time = nullptr,
    .open_folder = ZipOpenFolder,
    .volume_name = nullptr,
    .free_space = ZipFreeSpace,
    .extract_all = nullptr,
    .build_from_tree = nullptr,
    .detailed_listing = nullptr,
    .open_file = ZipOpenFile,
};
