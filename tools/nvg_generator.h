// Builds folders of NVG game packages for tests and benchmarks of the conversion: zips with one to three discs
// and a file_id.diz, folder packages, bare and gzip-compressed images, and a few broken files. The discs are
// made with the program's own disc library.
#pragma once

#include <string>
#include <vector>

#include "fs/fs.h"

namespace nvg_test {

// A disc image: a "Data" disc holding GAME.BAS and DATA.BIN (their bytes depend on seed), or a "System" disc.
std::string MakeDisc(FS_LIB *lib, const std::string &scratch, int seed, bool system);

struct Entry {
  std::string name;
  std::string data;
};
// Writes a zip with the program's zip writer.
bool WriteZip(FS_LIB *lib, const std::string &path, const std::vector<Entry> &entries);

std::string Description(const std::string &title, const std::string &type, const std::string &language,
                        const std::string &company = "", bool protection = false);

// Writes `count` packages below root in three sub-folders, and the broken files "broken/garbage.zip",
// "broken/notes.txt" and "broken/memory.sna". Package i is, by i % 6: a zip with one disc, with two discs,
// with three (the second a System disc), a folder package, a bare image, a zip with a gzip-compressed image.
// Titles are "Game <i>"; short names "game<i>".
bool WriteNvgFolder(FS_LIB *lib, const std::string &root, int count);
std::string PackageType(int index);  // the TYPE package i ends up in

}  // namespace nvg_test
