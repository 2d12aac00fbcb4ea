// The "gzip" class: a file system holding the single file of a gzip stream.
//
// Reading: the member stream state machine is zlib's own (gzip mode, which checks each member's CRC-32 and
// length). When a member ends and more input follows, the stream is reset for the next member; input that
// does not start a member ends the stream. A wrong CRC, a truncated member or more output than the library's
// inflate limit is an error that stops all further reading. Seeking forward inflates and discards; seeking
// backward restarts from the first member.
//
// Opening the single file decompresses it once into the library's temporary folder and reads that copy; the
// copy is removed when the file system closes. Without a temporary folder the file reads from the stream.
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

namespace {

// Compressed input is read in chunks of this size, and BeginMember sizes the writer's output
// buffer the same way.
const size_t kInputBufferSize = 65536;
// Start gives zlib kNameLimit - 1 as name_max. zlib therefore never writes the last byte of name,
// which stays zero from construction, so the stored name is always terminated even when zlib cuts
// it short.
const size_t kNameLimit = 1024;

// Decompression state for one pass over source. limit -1 means no limit. produced counts output
// bytes since the last Start, across all members.
struct Inflater {
  FS_FILE *source = nullptr;
  int64_t limit = -1;
  z_stream z{};
  gz_header header{};
  unsigned char name[kNameLimit] = {};
  std::vector<unsigned char> input;
  bool ready = false;     // z is initialised
  bool finished = false;  // the last member ended
  bool error = false;
  // Total bytes handed out since Start. Inflate compares it with limit after each call.
  int64_t produced = 0;
};

// Replaces the whole input buffer. It is only called when avail_in is 0, so no unread byte is
// lost. It returns false at the end of the source or on a read failure, leaving avail_in at 0.
bool Refill(Inflater *in) {
  size_t got = fs_file_read(in->source, in->input.data(), in->input.size());
  in->z.next_in = in->input.data();
  in->z.avail_in = static_cast<uInt>(got);
  return got > 0;
}

// Restarts decompression from byte 0 of source. It must run before any Inflate or ReadHeader. It
// is also how StreamSeek goes backward, since deflate data can only be read forward. On a failed
// seek or init, ready stays false and Inflate returns 0.
bool Start(Inflater *in) {
  if (in->ready) inflateEnd(&in->z);
  in->ready = false;
  in->finished = in->error = false;
  in->produced = 0;
  // The input buffer is allocated once and kept across restarts.
  if (in->input.empty()) in->input.resize(kInputBufferSize);
  if (fs_file_seek(in->source, 0, FS_SEEK_SET) != 0) return false;
  // Zeroing clears zalloc, zfree and opaque, so zlib uses its default allocator. It also sets
  // avail_in to 0, so the first Inflate refills from the new position.
  in->z = z_stream{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper and check each member's trailer.
  if (inflateInit2(&in->z, 15 + 16) != Z_OK) return false;
  in->ready = true;
  in->header = gz_header{};
  in->header.name = in->name;
  in->header.name_max = kNameLimit - 1;
  inflateGetHeader(&in->z, &in->header);
  return true;
}

void Stop(Inflater *in) {
  if (in->ready) inflateEnd(&in->z);
  in->ready = false;
}

// Another member starts when the next input bytes are the gzip magic.
bool NextMember(Inflater *in) {
  // With fewer than two bytes left, the magic may straddle a buffer boundary. A single leftover
  // byte is saved before the read, because the read can overwrite its old place. It is then put at
  // input[0], ahead of the new bytes at input[1].
  if (in->z.avail_in < 2) {
    unsigned char keep = in->z.avail_in ? in->z.next_in[0] : 0;
    bool had = in->z.avail_in == 1;
    size_t offset = had ? 1 : 0;
    size_t got = fs_file_read(in->source, in->input.data() + offset, in->input.size() - offset);
    if (had) in->input[0] = keep;
    in->z.next_in = in->input.data();
    in->z.avail_in = static_cast<uInt>(got + offset);
  }
  // Anything else after a member ends the stream without error, including padding, other data, or
  // a source shorter than two bytes.
  if (in->z.avail_in < 2 || in->z.next_in[0] != 0x1F || in->z.next_in[1] != 0x8B) return false;
  // inflateReset keeps next_in and avail_in, so the next inflate call parses the new member's
  // header from the magic onward.
  return inflateReset(&in->z) == Z_OK;
}

// Fills buffer until it is full, the last member ends, or an error occurs, and returns the bytes
// produced. Once finished or error is set, every later call returns 0 until Start runs again.
size_t Inflate(Inflater *in, void *buffer, size_t count) {
  if (!in->ready || in->finished || in->error || count == 0) return 0;
  in->z.next_out = static_cast<Bytef *>(buffer);
  // avail_out is a uInt, so a request is capped at 0x40000000 bytes. A larger count gets a short
  // read.
  in->z.avail_out = static_cast<uInt>(count > 0x40000000 ? 0x40000000 : count);
  uInt wanted = in->z.avail_out;
  while (in->z.avail_out > 0) {
    if (in->z.avail_in == 0 && !Refill(in)) {
      in->error = true;  // the stream ends inside a member
      break;
    }
    int status = inflate(&in->z, Z_NO_FLUSH);
    // Z_STREAM_END means zlib has verified this member's CRC-32 and length. If another member
    // follows, the loop continues into the remaining output space.
    if (status == Z_STREAM_END) {
      if (!NextMember(in)) {
        in->finished = true;
        break;
      }
      continue;
    }
    // Z_BUF_ERROR only means no progress was possible with the current buffers. The next iteration
    // refills input or ends the loop.
    if (status != Z_OK && status != Z_BUF_ERROR) {
      in->error = true;  // a bad CRC or length check is Z_DATA_ERROR
      break;
    }
  }
  size_t done = wanted - in->z.avail_out;
  in->produced += static_cast<int64_t>(done);
  // The limit is checked after output is produced, so the call that crosses it returns 0 and
  // reports nothing. Example: limit 100, produced 90, and a read of 20 makes produced 110, so
  // error is set and 0 is returned.
  if (in->limit >= 0 && in->produced > in->limit) {
    in->error = true;
    return 0;
  }
  return done;
}

// Parses the first header only: stops as soon as zlib has it.
bool ReadHeader(Inflater *in) {
  // Start also seeks the source to 0, so the caller's read position there is lost.
  if (!Start(in)) return false;
  // Decompressed bytes are thrown into scratch; only the header fields are kept. Z_BLOCK makes
  // inflate return at block boundaries, so the loop can stop soon after header.done is set.
  unsigned char scratch[512];
  while (!in->header.done) {
    if (in->z.avail_in == 0 && !Refill(in)) return false;
    in->z.next_out = scratch;
    in->z.avail_out = sizeof scratch;
    int status = inflate(&in->z, Z_BLOCK);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
    if (status == Z_STREAM_END) break;
  }
  // header.done is 1 only once the whole gzip header has been parsed. A source that ends before
  // that gives false.
  return in->header.done == 1;
}

// ---- File system data ------------------------------------------------------------------------------------------

struct GzipFs {
  // Chooses which half of GzipFs is used. Readers use record and the copy fields; writers use the
  // rest.
  bool writer = false;
  FS_FIND record{};            // the single file
  std::wstring copy_folder;    // below the temporary folder, one per file system so copies never collide
  std::wstring copy_path;      // the decompressed copy, once made
  // Writer
  z_stream deflater{};
  // deflateSetHeader keeps a pointer to this header and to out_name's characters. Both are
  // members, so they stay valid until deflate writes the header.
  gz_header out_header{};
  std::string out_name;
  // Buffer that deflate fills before each write to the backing file.
  std::vector<unsigned char> output;
  bool started = false;        // the single file was opened for writing
  bool open = false;
  // Once set, WriterWrite refuses data and both WriterClose and GzipClose report failure.
  bool failed = false;
};

GzipFs *Data(FS_HANDLE *fs) { return static_cast<GzipFs *>(fs->data); }

// Text after the last '/' or '\'. A null path gives an empty name.
std::wstring LastComponent(const wchar_t *path) {
  std::wstring name = path ? path : L"";
  size_t slash = name.find_last_of(L"/\\");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  return name;
}

// The stored name's last component made a safe host name, or, when it holds nothing usable, the archive's name
// without its extension (".tgz" holds a ".tar"). A stored name is outside input: whatever it holds, it never
// keeps the content from being read.
std::wstring SingleName(const Inflater &in, const wchar_t *archive_name) {
  // Start points header.name at in.name. An empty first byte means the member stored no name.
  if (in.header.name && in.header.name[0]) {
    std::string stored(reinterpret_cast<const char *>(in.header.name));
    size_t slash = stored.find_last_of("/\\");
    if (slash != std::string::npos) stored.erase(0, slash + 1);
    std::wstring name;
    // Each byte becomes the code point of the same value, because Latin-1 matches the first 256
    // Unicode code points.
    for (unsigned char c : stored) name += static_cast<wchar_t>(c);  // the format's names are Latin-1
    // A name made only of dots, such as "." or "..", falls through to the archive-based name.
    if (!name.empty() && name.find_first_not_of(L'.') != std::wstring::npos) {
      wchar_t clean[FS_MAX_PATH + 1];
      fs_host_name(name.c_str(), name.size(), L'_', 0, clean, FS_MAX_PATH + 1);
      return clean;
    }
  }
  std::wstring archive = LastComponent(archive_name);
  size_t dot = archive.rfind(L'.');
  // With no dot, or only a leading one as in ".gz", the archive's name is kept whole. An empty
  // archive name becomes "data". Examples: "notes.txt.gz" gives "notes.txt", and "backup.tgz"
  // gives "backup.tar".
  if (dot == std::wstring::npos || dot == 0) return archive.empty() ? L"data" : archive;
  bool tgz = fs_path_compare(archive.c_str() + dot, L".tgz", 0) == 0;
  return archive.substr(0, dot) + (tgz ? L".tar" : L"");
}

// Size from the last trailer (the length modulo 4 GB of the last member).
int64_t TrailerSize(FS_FILE *backing) {
  // Files shorter than 18 bytes, or failed seeks or reads, give -1, meaning unknown. For a stream
  // of several members, only the last member's length is found. The seek moves backing's position,
  // and later readers correct this with Start.
  int64_t size = fs_file_size(backing);
  unsigned char trailer[4];
  if (size < 18 || fs_file_seek(backing, size - 4, FS_SEEK_SET) != 0 || fs_file_read(backing, trailer, 4) != 4) return -1;
  // ISIZE is little-endian. The top byte is widened to uint32_t so that shifting it by 24 cannot
  // overflow int. Example: bytes 00 10 00 00 give 4096.
  return static_cast<int64_t>(trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) | (uint32_t{trailer[3]} << 24));
}

// ---- The decompressing stream file -----------------------------------------------------------------------------

struct StreamFile {
  Inflater in;
  int64_t position = 0;
};

StreamFile *Stream(FS_FILE *file) { return static_cast<StreamFile *>(file->data); }

// source holds the reference taken in OpenStream, so closing it drops only that reference.
void FreeStream(StreamFile *stream) {
  Stop(&stream->in);
  fs_file_close(stream->in.source);
  delete stream;
}

int StreamClose(FS_FILE *file) {
  FreeStream(Stream(file));
  return 0;
}

// The error text is set only on the read that first turns error on. Later reads keep the first
// reason.
size_t StreamRead(FS_FILE *file, void *buffer, size_t count) {
  Inflater &in = Stream(file)->in;
  const bool had_error = in.error;
  size_t done = Inflate(&in, buffer, count);
  Stream(file)->position += static_cast<int64_t>(done);
  if (in.error && !had_error) {
    // Both the limit and a damaged stream set in.error. The produced/limit comparison tells them
    // apart.
    bool too_large = in.limit >= 0 && in.produced > in.limit;
    std::wstring text = too_large ? fs_quote(file->name) + L" inflates to more than " + std::to_wstring(in.limit) + L" bytes"
                                  : fs_quote(file->name) + L" is damaged or cut short";
    fs_file_set_error(file, too_large ? FS_ERROR_TOO_LARGE : FS_ERROR_DAMAGED, text.c_str());
  }
  return done;
}

int StreamSeek(FS_FILE *file, int64_t offset, int origin) {
  StreamFile *stream = Stream(file);
  if (origin == FS_SEEK_END) return -1;  // the length is known only at the end
  int64_t target = fs_seek_target(stream->position, 0, offset, origin);
  if (target < 0) return -1;
  // Going backward restarts from the first member. Example: at 5000, a seek to 1000 calls Start,
  // sets position 0, and then skips 1000 bytes.
  if (target < stream->position) {
    if (!Start(&stream->in)) return -1;
    stream->position = 0;
  }
  return fs_generic_skip(file, target - stream->position);
}

int64_t StreamTell(FS_FILE *file) { return Stream(file)->position; }

int StreamStat(FS_FILE *file, FS_FIND *find) {
  *find = Data(file->fs)->record;
  find->size = -1;  // the trailer's figure is not trusted for checking a copy
  return 0;
}

// An error also counts as end, so reading loops stop.
int StreamEof(FS_FILE *file) { return Stream(file)->in.finished || Stream(file)->in.error ? 1 : 0; }

int StreamError(FS_FILE *file) { return Stream(file)->in.error ? 1 : 0; }

// A read-only file with no known size: write, size and set_size are null.
const FS_FILE_OPS kStreamOps = {
    .close = StreamClose,
    .read = StreamRead,
    .write = nullptr,
    .seek = StreamSeek,
    .read_line = fs_generic_read_line,
    .tell = StreamTell,
    .print = nullptr,
    .stat = StreamStat,
    .size = nullptr,
    .set_size = nullptr,
    .get_name = nullptr,
    .eof = StreamEof,
    .copy_from = nullptr,
    .error = StreamError,
    .set_time = nullptr,
};

// Each open stream gets its own Inflater and its own reference to the backing file. On any
// failure, FreeStream releases both.
FS_FILE *OpenStream(FS_HANDLE *fs) {
  StreamFile *stream = new (std::nothrow) StreamFile;
  if (!stream) return nullptr;
  stream->in.source = fs_file_addref(fs->backing);
  // The library's inflate limit caps the output of this stream.
  stream->in.limit = fs_lib_inflate_limit(fs->lib);
  FS_FILE *file = Start(&stream->in) ? fs_file_new(fs, &kStreamOps, Data(fs)->record.name, stream) : nullptr;
  if (!file) FreeStream(stream);
  return file;
}

// ---- The decompressed copy, read through a file of this file system --------------------------------------------

FS_FILE *Inner(FS_FILE *file) { return static_cast<FS_FILE *>(file->data); }

// These forwarders work on the copy opened in OpenForReading. That copy is owned by this file, and
// closing this file closes it.
int CopyClose(FS_FILE *file) { return fs_file_close(Inner(file)); }
size_t CopyRead(FS_FILE *file, void *buffer, size_t count) { return fs_file_read(Inner(file), buffer, count); }
int CopySeek(FS_FILE *file, int64_t offset, int origin) { return fs_file_seek(Inner(file), offset, origin); }
char *CopyReadLine(FS_FILE *file, char *buffer, size_t size) { return fs_file_read_line(Inner(file), buffer, size); }
int64_t CopyTell(FS_FILE *file) { return fs_file_tell(Inner(file)); }
int64_t CopySize(FS_FILE *file) { return fs_file_size(Inner(file)); }
int CopyEof(FS_FILE *file) { return fs_file_eof(Inner(file)); }
int CopyError(FS_FILE *file) { return fs_file_error(Inner(file)); }

// Reports the record, whose size MakeCopy set from the copy when it could stat it.
int CopyStat(FS_FILE *file, FS_FIND *find) {
  *find = Data(file->fs)->record;
  return 0;
}

const FS_FILE_OPS kCopyOps = {
    .close = CopyClose,
    .read = CopyRead,
    .write = nullptr,
    .seek = CopySeek,
    .read_line = CopyReadLine,
    .tell = CopyTell,
    .print = nullptr,
    .stat = CopyStat,
    .size = CopySize,
    .set_size = nullptr,
    .get_name = nullptr,
    .eof = CopyEof,
    .copy_from = nullptr,
    .error = CopyError,
    .set_time = nullptr,
};

// copy_path is a full path on the root file system. The folder's path is rebuilt from the
// library's temporary folder. Clearing both lets a later MakeCopy start over.
void RemoveCopy(FS_HANDLE *fs) {
  GzipFs *gzip = Data(fs);
  FS_HANDLE *root = fs_lib_root(fs->lib);
  if (!gzip->copy_path.empty()) fs_remove(root, gzip->copy_path.c_str());
  if (!gzip->copy_folder.empty()) fs_remove(root, (fs->lib->temp_folder + L"/" + gzip->copy_folder).c_str());
  gzip->copy_path.clear();
  gzip->copy_folder.clear();
}

// Decompresses once per file system, and later opens reuse the copy. On failure the file system's
// error holds the reason.
bool MakeCopy(FS_HANDLE *fs) {
  GzipFs *gzip = Data(fs);
  if (!gzip->copy_path.empty()) return true;
  FS_FILE *stream = OpenStream(fs);
  if (!stream) return false;
  // The counter is shared by every gzip file system in the process and is atomic, so concurrent
  // copies get distinct folders.
  static std::atomic<unsigned> sequence{0};
  gzip->copy_folder = L"gzip" + std::to_wstring(++sequence);
  wchar_t path[FS_MAX_PATH + 1];
  // Zero from fs_native_copy means the whole stream was copied and path holds the copy's location.
  bool ok = fs_native_copy(stream, gzip->copy_folder.c_str(), path, FS_MAX_PATH + 1) == 0;
  // The stream's error is taken before fs_file_close releases the stream.
  if (!ok) fs_copy_error(&fs->error, stream->error);
  fs_file_close(stream);
  if (!ok) {
    // copy_path is still empty here, so only the folder is removed.
    RemoveCopy(fs);
    return false;
  }
  gzip->copy_path = path;
  FS_FIND copied;
  // The copy's real size replaces the trailer's figure. If stat fails, the trailer's figure stays.
  if (fs_stat(fs_lib_root(fs->lib), path, &copied) == 0) gzip->record.size = copied.size;
  return true;
}

FS_FILE *OpenForReading(FS_HANDLE *fs) {
  GzipFs *gzip = Data(fs);
  // A copy is made only when a temporary folder exists, but an existing copy is used even without
  // one. Each open gets its own file on the copy.
  if (!fs->lib->temp_folder.empty() || !gzip->copy_path.empty()) {
    if (!MakeCopy(fs)) return nullptr;
    FS_FILE *inner = fs_open_file(fs_lib_root(fs->lib), gzip->copy_path.c_str(), FS_MODE_READ_EXISTING, nullptr);
    FS_FILE *file = inner ? fs_file_new(fs, &kCopyOps, gzip->record.name, inner) : nullptr;
    if (file) file->native_path = wcsdup(gzip->copy_path.c_str());
    // If the wrapper could not be made, the inner file is closed here so it is not left open.
    if (!file && inner) fs_file_close(inner);
    return file;
  }
  // Without a temporary folder, reads decompress directly from the backing file.
  return OpenStream(fs);
}

// ---- Writer ----------------------------------------------------------------------------------------------------

bool Flush(FS_HANDLE *fs, int mode) {
  // mode is Z_NO_FLUSH or Z_FINISH. Each pass lets deflate fill output and writes whatever it
  // produced to the backing file. A short write, or Z_STREAM_ERROR, returns false.
  GzipFs *gzip = Data(fs);
  for (;;) {
    gzip->deflater.next_out = gzip->output.data();
    gzip->deflater.avail_out = static_cast<uInt>(gzip->output.size());
    int status = deflate(&gzip->deflater, mode);
    if (status == Z_STREAM_ERROR) return false;
    size_t ready = gzip->output.size() - gzip->deflater.avail_out;
    if (ready && fs_file_write(fs->backing, gzip->output.data(), ready) != ready) return false;
    // With Z_FINISH, the loop ends once the trailer is out (Z_STREAM_END). Otherwise, spare output
    // space means deflate has taken all of next_in.
    if (mode == Z_FINISH ? status == Z_STREAM_END : gzip->deflater.avail_out != 0) return true;
  }
}

// Starts the single gzip member: level 9 and a gzip wrapper (15 + 16). On failure started stays
// false and nothing is written.
bool BeginMember(FS_HANDLE *fs, const wchar_t *name, int64_t time) {
  GzipFs *gzip = Data(fs);
  gzip->output.resize(kInputBufferSize);
  gzip->out_name.clear();
  // The name is stored byte for byte. Characters outside 1..255 become '_', so the stored name is
  // Latin-1 without embedded zeros.
  for (wchar_t c : std::wstring(name ? name : L"")) gzip->out_name += c > 0 && c < 0x100 ? static_cast<char>(c) : '_';
  if (deflateInit2(&gzip->deflater, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  gzip->out_header = gz_header{};
  // A time of zero or less stores the current time.
  gzip->out_header.time = static_cast<uLong>(time > 0 ? time : static_cast<int64_t>(::time(nullptr)));
  gzip->out_header.os = 3;
  // An empty name leaves header.name null, so no name field is written.
  if (!gzip->out_name.empty()) gzip->out_header.name = reinterpret_cast<Bytef *>(gzip->out_name.data());
  deflateSetHeader(&gzip->deflater, &gzip->out_header);
  // From here the single file exists for stat and listing, and no second file can be opened.
  gzip->started = true;
  return true;
}

bool EndMember(FS_HANDLE *fs) {
  GzipFs *gzip = Data(fs);
  // Ending with no input makes Z_FINISH emit only the pending data and the CRC-32/length trailer.
  // deflateEnd runs whether or not that worked.
  gzip->deflater.next_in = nullptr;
  gzip->deflater.avail_in = 0;
  bool ok = Flush(fs, Z_FINISH);
  deflateEnd(&gzip->deflater);
  return ok;
}

// A failed write of the compressed stream: the reason is the archive file's when it recorded one.
void WriteFailed(FS_FILE *file) {
  GzipFs *gzip = Data(file->fs);
  // Every later write and both closes see this flag.
  gzip->failed = true;
  FS_FILE *backing = file->fs->backing;
  if (backing->error.code != FS_OK) fs_copy_error(&file->error, backing->error);
  else fs_file_set_error(file, FS_ERROR_IO, (L"cannot write " + fs_quote(backing->name)).c_str());
  // The file system's error gets the same reason, so GzipClose does not replace it with a generic
  // one.
  fs_copy_error(&file->fs->error, file->error);
}

// Feeds the data to deflate in chunks and returns the bytes taken. On a failed flush it stops, and
// the failed chunk is not counted.
size_t WriterWrite(FS_FILE *file, const void *data, size_t count) {
  GzipFs *gzip = Data(file->fs);
  if (gzip->failed) return fs_file_set_error(file, FS_ERROR_IO, L"an earlier write failed"), 0;
  size_t done = 0;
  while (done < count) {
    // avail_in is a uInt, so each chunk is capped at 0x40000000 bytes.
    uInt part = static_cast<uInt>(count - done > 0x40000000 ? 0x40000000 : count - done);
    gzip->deflater.next_in = const_cast<Bytef *>(static_cast<const Bytef *>(data) + done);
    gzip->deflater.avail_in = part;
    if (!Flush(file->fs, Z_NO_FLUSH)) {
      WriteFailed(file);
      break;
    }
    done += part;
  }
  // record.size counts uncompressed bytes, so stat reports the size of the file as written.
  gzip->record.size += static_cast<int64_t>(done);
  if (done) fs_mark_changed(file->fs, file->name);
  return done;
}

// Returns -1 when any write or the final flush failed. On success the member's trailer has been
// written.
int WriterClose(FS_FILE *file) {
  GzipFs *gzip = Data(file->fs);
  gzip->open = false;
  if (!gzip->failed && !EndMember(file->fs)) WriteFailed(file);
  if (gzip->failed) deflateEnd(&gzip->deflater);
  return gzip->failed ? -1 : 0;
}

// Write-only file: print goes through fs_generic_print, and there is no read, seek or stat.
const FS_FILE_OPS kWriterOps = {
    .close = WriterClose,
    .read = nullptr,
    .write = WriterWrite,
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

FS_FILE *OpenForWriting(FS_HANDLE *fs, const wchar_t *path, const FS_FIND *record) {
  GzipFs *gzip = Data(fs);
  // Only one file per stream, even after the first one is closed.
  if (gzip->started) return nullptr;  // one file per stream
  std::wstring name = LastComponent(path);
  // The record's write time becomes the header time; zero or no record means now.
  if (name.empty() || !BeginMember(fs, name.c_str(), record ? record->write_time : 0)) return nullptr;
  FS_FILE *file = fs_file_new(fs, &kWriterOps, name.c_str(), nullptr);
  // failed is set so that GzipClose reports the error, instead of writing an empty member on top
  // of an ended deflater.
  if (!file) {
    deflateEnd(&gzip->deflater);
    gzip->failed = true;
    return nullptr;
  }
  gzip->open = true;
  // The record is rebuilt for the written file, starting at size 0, and grows with each
  // WriterWrite.
  gzip->record = FS_FIND{};
  gzip->record.attributes = FS_ATTR_ARCHIVE;
  // Uses the time actually stored in the header, so stat matches what a reader will see.
  gzip->record.write_time = static_cast<int64_t>(gzip->out_header.time);
  fs_copy_text(gzip->record.name, FS_MAX_PATH + 1, name.c_str());
  fs_mark_changed(fs, name.c_str());
  return file;
}

// ---- File system -----------------------------------------------------------------------------------------------

FS_HANDLE *NewGzipFs(FS_LIB *lib, FS_FILE *backing, bool writer) {
  GzipFs *gzip = new (std::nothrow) GzipFs;
  if (!gzip) return nullptr;
  gzip->writer = writer;
  // A reader is checked up front: a backing file without a complete gzip header is rejected. The
  // temporary Inflater uses backing without a reference of its own, and Stop releases only zlib's
  // state.
  if (!writer) {
    Inflater in;
    in.source = backing;
    bool ok = ReadHeader(&in);
    if (ok) {
      std::wstring name = SingleName(in, backing->name);
      FS_FIND archive{};
      fs_file_stat(backing, &archive);
      gzip->record.attributes = FS_ATTR_ARCHIVE;
      // A header time of 0 means none was stored, so the archive file's write time is used.
      gzip->record.write_time = in.header.time ? static_cast<int64_t>(in.header.time) : archive.write_time;
      gzip->record.creation_time = gzip->record.access_time = gzip->record.write_time;
      // A first guess at the size, possibly -1. MakeCopy replaces it with the copy's real size.
      gzip->record.size = TrailerSize(backing);
      fs_copy_text(gzip->record.name, FS_MAX_PATH + 1, name.c_str());
    }
    Stop(&in);
    if (!ok) {
      delete gzip;
      return nullptr;
    }
  }
  // On any failure the caller keeps backing. GzipOpen and GzipMount then release it.
  FS_HANDLE *fs = fs_handle_new(lib, &fs_gzip_class, backing, backing->name, gzip);
  if (!fs) delete gzip;
  return fs;
}

FS_HANDLE *GzipOpen(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options) {
  // Errors go to the parent, or to the library's root when there is no parent.
  FS_HANDLE *container = parent ? parent : fs_lib_root(lib);
  if (!path || !*path) return fs_set_error(container, FS_ERROR_BAD_ARGUMENT, L"a gzip file needs a name"), nullptr;
  bool writer = (mode & FS_WRITE) != 0;
  FS_FILE *backing = fs_open_file(container, path, writer ? FS_MODE_CREATE_WRITE : FS_MODE_READ_EXISTING, nullptr);
  if (!backing) return nullptr;
  FS_HANDLE *fs = NewGzipFs(lib, backing, writer);
  if (!fs) {
    // A writer fails only in setup, so that failure is reported as memory. A reader's failure
    // means the header did not parse.
    fs_set_error(container, writer ? FS_ERROR_NO_MEMORY : FS_ERROR_FORMAT,
                 (fs_quote(path) + (writer ? L": cannot start a gzip file" : L" is not a gzip file")).c_str());
    if (writer) fs_file_abandon(backing);
    else fs_file_close(backing);
  }
  return fs;
}

FS_HANDLE *GzipMount(FS_FILE *file, const FS_OPTIONS *options) {
  // The file system holds its own reference, leaving the caller's untouched on both success and
  // failure.
  FS_HANDLE *fs = NewGzipFs(file->fs->lib, fs_file_addref(file), false);
  if (!fs) {
    fs_file_close(file);  // drops only the reference taken above
    // The caller's reference still keeps the file alive for the error.
    fs_file_set_error(file, FS_ERROR_FORMAT, (fs_quote(file->name) + L" is not a gzip file").c_str());
  }
  return fs;
}

FS_FILE *GzipClose(FS_HANDLE *fs) {
  GzipFs *gzip = Data(fs);
  if (gzip->writer && !gzip->failed && !gzip->started)  // nothing written: still a valid, empty stream
    gzip->failed = !BeginMember(fs, nullptr, 0) || !EndMember(fs);
  bool failed = gzip->writer && gzip->failed;
  // A reason already recorded, for example by WriteFailed, is kept.
  if (failed && fs->error.code == FS_OK) {
    if (fs->backing->error.code != FS_OK) fs_copy_error(&fs->error, fs->backing->error);
    else fs_set_error(fs, FS_ERROR_IO, (L"cannot write " + fs_quote(fs->path)).c_str());
  }
  // For writers no copy exists, and RemoveCopy only clears empty strings.
  RemoveCopy(fs);
  delete gzip;
  // On success the backing file is returned to the caller. A failed writer instead hands it to
  // fs_handle_drop_backing.
  return failed ? fs_handle_drop_backing(fs) : fs->backing;
}

int GzipIsReadOnly(FS_HANDLE *fs) { return Data(fs)->writer ? 0 : 1; }

int GzipIsIntact(FS_HANDLE *fs) { return 1; }

// A reader always holds its one file. A writer holds it only once OpenForWriting has begun a
// member.
bool HasSingleFile(FS_HANDLE *fs) { return !Data(fs)->writer || Data(fs)->started; }

int GzipStat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  // An empty path or "/" is the root folder.
  if (!*path || fs_path_compare(path, L"/", 0) == 0) return fs_root_stat(find);
  // Any other name fails with -1, and no error is set.
  if (!HasSingleFile(fs) || fs_path_compare(path, Data(fs)->record.name, 0) != 0) return -1;
  *find = Data(fs)->record;
  return 0;
}

FS_DIR *GzipOpenFolder(FS_HANDLE *fs, const wchar_t *path) {
  if (*path && fs_path_compare(path, L"/", 0) != 0) return nullptr;
  // The root lists zero or one record.
  return fs_records_listing(fs, path, &Data(fs)->record, HasSingleFile(fs) ? 1 : 0);
}

int GzipFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  // The uncompressed size is the capacity. A negative, unknown size reports 0.
  space->capacity = Data(fs)->record.size > 0 ? Data(fs)->record.size : 0;
  space->files = HasSingleFile(fs) ? 1 : 0;
  return 0;
}

FS_FILE *GzipOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  GzipFs *gzip = Data(fs);
  // A writer accepts any name for its single file, but only in a write or create mode. Read modes
  // fail.
  if (gzip->writer) return (mode & (FS_WRITE | FS_CREATE)) ? OpenForWriting(fs, path, apply_on_close) : nullptr;
  // A reader opens only its single file, only for reading, and only by its exact recorded name.
  if ((mode & (FS_WRITE | FS_CREATE)) || fs_path_compare(path, gzip->record.name, 0) != 0) return nullptr;
  return OpenForReading(fs);
}

}  // namespace

// The file system class registered for gzip, with "gz" as its extension. Entries left null are not
// supported.
const FS_CLASS fs_gzip_class = {
    .name = L"gzip",
    .extension = L"gz",
    .separator = L'/',
    .open = GzipOpen,
    .release = nullptr,
    .mount = GzipMount,
    .close = GzipClose,
    .type_name = nullptr,
    .is_read_only = GzipIsReadOnly,
    .is_intact = GzipIsIntact,
    .make_folder = nullptr,
    .rename = nullptr,
    .remove = nullptr,
    .stat = GzipStat,
    .set_attributes = nullptr,
    .info_lines = nullptr,
    .set_time = nullptr,
    .open_folder = GzipOpenFolder,
    .volume_name = nullptr,
    .free_space = GzipFreeSpace,
    .extract_all = nullptr,
    .build_from_tree = nullptr,
    .detailed_listing = nullptr,
    .open_file = GzipOpenFile,
};
