// Helpers shared by the tests: reference files beside the checkout and scratch folders.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// Path of a reference file under the shared folder, such as "testdata/dbase/dbase_03.dbf".
inline std::string SharedFile(const std::string &relative) { return std::string(KESTROM_SHARED_DIR) + "/" + relative; }
inline std::string FixtureFile(const std::string &relative) { return std::string(KESTROM_FIXTURES_DIR) + "/" + relative; }

// A fresh, empty folder for one test, removed when the object goes away.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string &Path() const { return m_path; }
  std::string File(const std::string &name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::string ReadWholeFile(const std::string &path);
bool WriteWholeFile(const std::string &path, const std::string &content);

// The entries of a gettext catalogue (.po): source text -> translation, both unescaped; the header's
// empty source is left out.
std::map<std::string, std::string> ReadCatalogue(const std::string &path);
// Runs body in a child process whose files cannot grow past limit bytes (writes beyond it fail with EFBIG,
// as on a full disc or quota): the child's exit status is body's result, or -1 when it did not exit.
int RunWithFileSizeLimit(size_t limit, const std::function<int()> &body);
// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> FolderNames(const std::string &path);

}  // namespace test_support
