// kestrom-tool: a DSK disc image file mounted as a CP/M file system for the length of a command.
#pragma once

#include <string>

struct CPM_FS;

namespace cli {

// Unmounted and its file closed when the object goes.
class MountedDisc {
 public:
  MountedDisc() = default;
  ~MountedDisc();
  MountedDisc(const MountedDisc &) = delete;
  MountedDisc &operator=(const MountedDisc &) = delete;

  // False with `error` set when the file cannot be read or is no DSK image.
  bool Open(const std::string &path, std::string *error);
  CPM_FS *Fs() const { return m_fs; }

 private:
  CPM_FS *m_fs = nullptr;
};

// The whole file `name` of the disc; false, with the reason in the file system, when it is missing or its data
// is not all on the image (a damaged or cut image), so that no caller takes a part for the whole.
bool ReadDiscFile(CPM_FS *fs, const char *name, std::string *content);

}  // namespace cli
