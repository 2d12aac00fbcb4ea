/*
 * Presents a mounted DSK image to the BASIC interpreter. Open mounts the image and makes its file
 * system read-only, and Read fetches one file by name. Files packs C-style callbacks that carry
 * this object as `user`: CAT walks the directory through a heap-allocated DiscListing, while LOAD
 * and OPENIN go back through Read. Until Open succeeds, Read fails and open_directory gives null.
 */
#include "cli/command_basic_disc.h"

#include <cstdlib>
#include <cstring>

#include "cpm/cpm_fs.h"

namespace cli {

namespace {

// A listing in progress: the next file to give.
struct DiscListing {
  // The cursor moves forward before an entry is handed out, and null means the listing is
  // finished.
  const CPM_FILE *next;
};

}  // namespace

bool BasicDisc::Open(const std::string &path, std::string *error) {
  if (!m_disc.Open(path, error)) return false;
  // Open fails first when no image is mounted, so Fs() is set by the time it is made read-only
  // here.
  cpm_set_read_only(m_disc.Fs(), 1);
  return true;
}

bool BasicDisc::Read(const std::string &name, std::vector<uint8_t> *bytes) {
  // A name holding '/' is refused before the disc is touched.
  if (!IsOpen() || name.find('/') != std::string::npos) return false;
  std::string content;
  if (!ReadDiscFile(m_disc.Fs(), name.c_str(), &content)) return false;
  bytes->assign(content.begin(), content.end());
  return true;
}

BasicFiles BasicDisc::Files() {
  BasicFiles files{};
  files.user = this;
  files.open_directory = [](void *user) -> void * {
    CPM_FS *fs = static_cast<BasicDisc *>(user)->m_disc.Fs();
    // Null when no image is mounted, so no listing is allocated and close_directory has nothing to
    // free.
    return fs ? new DiscListing{cpm_first_file(fs)} : nullptr;
  };
  files.next_entry = [](void *, void *directory, BasicDirEntry *entry) -> int {
    DiscListing *listing = static_cast<DiscListing *>(directory);
    while (listing->next) {
      CPM_FIND find;
      cpm_file_find(listing->next, &find);
      listing->next = cpm_next_file(listing->next);
      // Entries of users other than 0 and the system-tracks entry are skipped, and the loop goes
      // on to the next file.
      if (find.user != 0 || !strcmp(find.name, CPM_SYSTEM_TRACKS)) continue;
      snprintf(entry->name, sizeof entry->name, "%s", find.name);
      entry->size = find.size;
      entry->is_directory = 0;
      return 1;
    }
    return 0;
  };
  files.close_directory = [](void *, void *directory) { delete static_cast<DiscListing *>(directory); };
  files.read_file = [](void *user, const char *name, uint8_t **data, size_t *size) -> int {
    std::vector<uint8_t> bytes;
    if (!static_cast<BasicDisc *>(user)->Read(name, &bytes)) return 0;
    *data = static_cast<uint8_t *>(malloc(bytes.empty() ? 1 : bytes.size()));
    if (!*data) return 0;
    if (!bytes.empty()) memcpy(*data, bytes.data(), bytes.size());
    *size = bytes.size();
    return 1;
  };
  return files;
}

}  // namespace cli
