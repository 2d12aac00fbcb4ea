// Helpers of the collection tests: a file-system library in a scratch folder, native files and folders made
// by the tests, zips made with Info-ZIP, gzip files made with zlib, and the toolkit's base library.
#pragma once

#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cpm/dsk_builder.h"
#include "dbf/wx_environment.h"
#include "fs/fs_test_util.h"
#include "test_support.h"

namespace collection_test {

using fs_test::Library;
using fs_test::Wide;

const std::string kDiz = "NVG CPC Software Archive - File_id.diz 3.10\r\nTITLE: Test\r\n";

// A 64K snapshot: its signature and zeros.
inline std::string Snapshot64k() {
  std::string sna(256 + 65536, '\0');
  memcpy(sna.data(), "MV - SNA", 8);
  return sna;
}

// A valid extended DSK image of 40 tracks (blank data).
inline std::string DskImage() { return dsk_test::BuildDsk(dsk_test::Layout{}); }

inline bool MakeFolders(const std::string &path) {
  return system(("mkdir -p '" + path + "'").c_str()) == 0;
}

// Writes files below root: name -> content; names ending in "/" are folders.
inline void WriteTree(const std::string &root, const std::map<std::string, std::string> &files) {
  MakeFolders(root);
  for (const auto &[name, content] : files) {
    const std::string path = root + "/" + name;
    if (name.back() == '/') {
      MakeFolders(path);
      continue;
    }
    MakeFolders(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(test_support::WriteWholeFile(path, content)) << path;
  }
}

// Zips the content of folder (recursively, paths relative to it) into zip_path with Info-ZIP.
inline void ZipFolder(const std::string &folder, const std::string &zip_path) {
  ASSERT_EQ(fs_test::Run("cd '" + folder + "' && zip -q -r '" + zip_path + "' ."), 0) << zip_path;
}

inline std::string Gzip(const std::string &content) {
  const std::string path = testing::TempDir() + "/gzip-" + std::to_string(getpid()) + ".tmp";
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, content.data(), static_cast<unsigned>(content.size()));
  gzclose(file);
  std::string bytes = test_support::ReadWholeFile(path);
  remove(path.c_str());
  return bytes;
}

// Every file below a folder with its content, to show that nothing changed.
inline std::map<std::string, std::string> Snapshot(const std::string &root) {
  std::map<std::string, std::string> files;
  FILE *list = popen(("cd '" + root + "' && find . -type f | sort").c_str(), "r");
  char line[4096];
  while (list && fgets(line, sizeof line, list)) {
    std::string name(line);
    name.pop_back();
    files[name] = test_support::ReadWholeFile(root + "/" + name);
  }
  if (list) pclose(list);
  return files;
}

}  // namespace collection_test
