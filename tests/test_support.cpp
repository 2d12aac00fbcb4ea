#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ftw.h>

namespace test_support {

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

ScratchFolder::ScratchFolder() {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrom-test-XXXXXX";
  char *made = mkdtemp(pattern.data());
  m_path = made ? made : "";
}

ScratchFolder::~ScratchFolder() {
  if (!m_path.empty()) nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool WriteWholeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace test_support
