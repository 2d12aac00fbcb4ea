/*
 * Implements the shared test helpers: a scratch folder made by mkdtemp under TMPDIR (or /tmp) and
 * deleted depth-first on destruction, whole-file reads and writes in binary mode, a reader of
 * gettext catalogues, a fork-based runner that caps file size, and a sorted folder listing.
 * ReadCatalogue builds on ReadWholeFile and Unquote. The only state kept between calls is the path
 * a ScratchFolder holds.
 */
#include "test_support.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

// With FTW_DEPTH each folder's contents reach this callback before the folder itself, so remove
// only ever meets emptied folders; a nonzero result stops the walk.
static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

ScratchFolder::ScratchFolder() {
  const char *base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp overwrites the XXXXXX suffix in place inside
  // pattern's buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrom-test-XXXXXX";
  char *made = mkdtemp(pattern.data());
  // On failure the path stays empty and the destructor skips removal.
  m_path = made ? made : "";
}

ScratchFolder::~ScratchFolder() {
  // FTW_PHYS keeps the walk from following symbolic links out of the folder; at most 16
  // descriptors are held open.
  if (!m_path.empty()) nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing or unreadable file gives an empty string rather than an error.
  content << in.rdbuf();
  return content.str();
}

bool WriteWholeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

// The text of a quoted catalogue string starting at or after `from`, with its escapes undone.
static std::string Unquote(const std::string &line, size_t from) {
  std::string out;
  size_t open = line.find('"', from);
  if (open == std::string::npos) return out;
  for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      char next = line[++i];
      // Only n and t are translated; any other escaped character stands for itself, so a backslash
      // before a quote yields the quote.
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += line[i];
    }
  }
  return out;
}

std::map<std::string, std::string> ReadCatalogue(const std::string &path) {
  std::map<std::string, std::string> catalogue;
  std::istringstream text(ReadWholeFile(path));
  // Points at the field that a following bare quoted line continues, or is null after any other
  // line.
  std::string line, msgid, msgstr, *current = nullptr;
  auto finish = [&] {
    // The empty header msgid is skipped; a repeated msgid keeps its last translation.
    if (!msgid.empty()) catalogue[msgid] = msgstr;
    msgid.clear();
    msgstr.clear();
  };
  while (std::getline(text, line)) {
    if (line.rfind("msgid ", 0) == 0) {
      finish();
      msgid = Unquote(line, 6);
      current = &msgid;
    } else if (line.rfind("msgstr ", 0) == 0) {
      msgstr = Unquote(line, 7);
      current = &msgstr;
    } else if (line.rfind("\"", 0) == 0 && current) {
      *current += Unquote(line, 0);
    } else {
      current = nullptr;
    }
  }
  // The last entry has no later msgid to commit it.
  finish();
  return catalogue;
}

int RunWithFileSizeLimit(size_t limit, const std::function<int()> &body) {
  // Flushing first keeps buffered output from being written twice, once by each process.
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Ignoring SIGXFSZ makes an oversize write fail with EFBIG instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit size = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &size);
    // _exit skips the parent's inherited atexit handlers and destructors; only the low 8 bits of
    // body's result reach the parent.
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> FolderNames(const std::string &path) {
  std::vector<std::string> names;
  DIR *dir = opendir(path.c_str());
  while (dir) {
    struct dirent *entry = readdir(dir);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) closedir(dir);
  // readdir order is unspecified, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
