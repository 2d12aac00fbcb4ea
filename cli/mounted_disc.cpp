/*
 * Opens a DSK image through the stdio stream interface, mounts it as a CP/M file system and, in
 * the destructor, unmounts it and closes the stream; each failing step of Open releases what
 * earlier steps opened. ReadDiscFile reads one file of a mounted system whole.
 */
#include "cli/mounted_disc.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cpm/cpm_fs.h"
#include "cpm/stdio_stream.h"

namespace cli {

MountedDisc::~MountedDisc() {
  // cpm_unmount hands back the stream it was reading so it can be closed here; a null result means
  // there is nothing to close.
  void *stream = cpm_unmount(&m_fs);
  if (stream) cpm_stdio_io()->close(nullptr, stream);
}

bool MountedDisc::Open(const std::string &path, std::string *error) {
  const DBF_IO *io = cpm_stdio_io();
  void *stream = io->open(io->user, path.c_str(), DBF_IO_READ | DBF_IO_EXISTING);
  if (!stream) {
    *error = "cannot open '" + path + "': " + strerror(errno);
    return false;
  }
  DSK_OPEN_ERROR reason;
  DSK_IMAGE *image = dsk_open(stream, io, &reason);
  if (!image) {
    io->close(io->user, stream);
    *error = "'" + path + "' is not a DSK disc image: " + reason.text;
    return false;
  }
  struct stat info {};
  // If stat fails, the zero-initialised info gives a modification time of 0 to cpm_mount.
  stat(path.c_str(), &info);
  m_fs = cpm_mount(image, int64_t(info.st_mtime));
  if (!m_fs) {
    // The result of dsk_close is passed to close, so the stream opened above is closed with the
    // image.
    io->close(io->user, dsk_close(&image));
    *error = "out of memory reading '" + path + "'";
    return false;
  }
  return true;
}

bool ReadDiscFile(CPM_FS *fs, const char *name, std::string *content) {
  CPM_STREAM *stream = cpm_open(fs, name, CPM_MODE_READ | CPM_MODE_EXISTING, 0);
  if (!stream) return false;
  content->resize(size_t(cpm_size(stream)));
  // True only when the full reported size was read and the stream reports no error, so a short
  // read is never taken for the whole file.
  const bool whole = cpm_read(stream, content->data(), content->size()) == content->size() && !cpm_stream_error(stream);
  cpm_close(stream);
  return whole;
}

}  // namespace cli
