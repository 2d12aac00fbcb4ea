// Test programs that start the program's module give it settings, data and temporary folders of their own:
// runs in parallel must not share settings or remove each other's scratch files.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

inline void UseOwnProgramFolders(const std::string &home) {
  mkdir(home.c_str(), 0777);
  setenv("TMPDIR", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("KESTROM_UNATTENDED", "1", 1);
}
