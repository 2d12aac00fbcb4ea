/*
 * Builds the host's folder paths from environment variables with fixed fallbacks, and manages
 * folders on disk. It creates folders with their parents, deletes whole trees and gives each
 * running process a scratch folder named by its process id. MakeInstanceFolder first removes
 * sibling folders whose process no longer runs. RemoveInstanceFolder deletes the process's own
 * folder and then the shared parent if that is empty.
 */
#include "platform/host_paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

static std::string EnvOr(const char *name, const std::string &fallback) {
  const char *value = getenv(name);
  // A variable set to the empty string counts as unset.
  return value && *value ? std::string(value) : fallback;
}

static std::string HomeFolder() {
  const char *home = getenv("HOME");
  if (home && *home) return home;
  // Without $HOME the password database's home folder is used, and "/tmp" only when that lookup
  // fails.
  if (const passwd *entry = getpwuid(getuid())) return entry->pw_dir;
  return "/tmp";
}

static std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string SystemTempFolder() { return WithoutTrailingSlash(EnvOr("TMPDIR", "/tmp")); }

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the returned length is used and one byte is left spare.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  // "/usr/bin/tool" gives "/usr/bin"; a program directly in the root gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string UserConfigFolder() {
  return WithoutTrailingSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config")) + "/kestrom";
}

std::string UserDataFolder(const std::string &application) {
  return WithoutTrailingSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share")) + "/" + application;
}

bool FolderExists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolders(const std::string &path, unsigned mode) {
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  size_t slash = path.find_last_of('/');
  // Parents are created first by recursion, which stops at the root (slash at 0) or at the first
  // part of a relative path.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
  // EEXIST is accepted when another process made the folder meanwhile, but not when a file has
  // that name.
  return mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && FolderExists(path));
}

static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

bool RemoveTree(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  // FTW_DEPTH visits a folder's content before the folder, so remove finds each folder empty;
  // FTW_PHYS removes symbolic links themselves instead of following them.
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  // Success is judged by whether the path is gone afterwards, not by nftw's result.
  return lstat(path.c_str(), &info) != 0;
}

namespace {

// A folder name made only of digits, read as a process id.
bool ProcessIdName(const char *name, pid_t *pid) {
  // Nine digits at most, so the value fits a 32-bit pid_t.
  if (!*name || strlen(name) > 9) return false;
  for (const char *c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  *pid = pid_t(atol(name));
  return *pid > 0;
}

// Signal 0 only checks for the process; EPERM means it exists but belongs to another user.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string MakeInstanceFolder(const std::string &parent) {
  if (!MakeFolders(parent)) return std::string();
  if (DIR *folder = opendir(parent.c_str())) {
    while (const dirent *entry = readdir(folder)) {
      pid_t pid;
      // The process's own id is skipped, so its own folder is never deleted here.
      if (ProcessIdName(entry->d_name, &pid) && pid != getpid() && !ProcessRuns(pid))
        RemoveTree(parent + "/" + entry->d_name);
    }
    closedir(folder);
  }
  const std::string own = parent + "/" + std::to_string(getpid());
  return MakeFolders(own, 0700) ? own : std::string();
}

void RemoveInstanceFolder(const std::string &folder) {
  RemoveTree(folder);
  const size_t slash = folder.find_last_of('/');
  // rmdir fails and changes nothing while the parent still holds another instance's folder.
  if (slash != std::string::npos && slash > 0) rmdir(folder.substr(0, slash).c_str());  // only when empty
}

}  // namespace host
