// kestrom-tool basic: the files of a DSK disc image as the BASIC interpreter's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basic/basic_interpreter.h"
#include "cli/mounted_disc.h"

namespace cli {

class BasicDisc {
 public:
  // Mounts the image read-only; false with `error` set when it is no DSK image.
  bool Open(const std::string &path, std::string *error);
  bool IsOpen() const { return m_disc.Fs() != nullptr; }
  // Reads a file of user 0 (the name without regard to case); false when it is missing.
  bool Read(const std::string &name, std::vector<uint8_t> *bytes);
  // CAT lists the disc's files; LOAD, RUN "name" and OPENIN read from it. Valid while the object lives.
  BasicFiles Files();

 private:
  MountedDisc m_disc;
};

}  // namespace cli
