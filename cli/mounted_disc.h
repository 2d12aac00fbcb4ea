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

}  // namespace cli
