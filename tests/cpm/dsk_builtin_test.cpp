// Discs built from zip archives, as the program builds its built-in discs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cpm/cpm_fs.h"
#include "cpm/dsk_class.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

namespace {

// Widens byte by byte, so only ASCII text maps to the same wide string; the scratch paths and
// names here are ASCII.
std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// Each byte depends on position and seed, and the i / 777 term shifts the sequence every 777
// bytes, so sectors from different offsets or archives differ and a misplaced sector shows in a
// comparison.
std::string Pattern(size_t size, int seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = char(i * 13 + seed + i / 777);
  return data;
}

// Zips the given files (name -> content) with Info-ZIP; names may hold one folder level.
std::string MakeZip(const ScratchFolder &folder, const std::string &zip_name,
                    const std::map<std::string, std::string> &files) {
  // Sources go into a sibling folder named after the zip plus ".src", so several archives can be
  // made in one scratch folder without mixing their files.
  const std::string source = folder.File(zip_name + ".src");
  mkdir(source.c_str(), 0777);
  std::string names;
  for (const auto &[name, content] : files) {
    // Only the first path component is created as a folder, which is why a name may hold just one
    // folder level.
    if (name.find('/') != std::string::npos) mkdir((source + "/" + name.substr(0, name.find('/'))).c_str(), 0777);
    EXPECT_TRUE(WriteWholeFile(source + "/" + name, content));
    // Names are wrapped in single quotes for the shell, so a name must not itself contain a single
    // quote.
    names += " '" + name + "'";
  }
  const std::string zip = folder.File(zip_name);
  // zip runs from inside the source folder so entries keep relative names such as "3/user3.bas".
  // The -X flag leaves out extra file attributes, and -q keeps the test output quiet.
  EXPECT_EQ(system(("cd '" + source + "' && zip -q -X '" + zip + "'" + names).c_str()), 0);
  return zip;
}

// Name -> size, from the CP/M layer over the written image.
std::map<std::string, long long> CpmListing(const std::string &image_path, std::string *system_tracks = nullptr) {
  std::string bytes = ReadWholeFile(image_path);
  // One extra byte keeps the allocation non-empty for an empty file. The buffer is freed here only
  // when dsk_parse refuses it.
  uint8_t *buffer = static_cast<uint8_t *>(malloc(bytes.size() + 1));
  memcpy(buffer, bytes.data(), bytes.size());
  DSK_IMAGE *image = dsk_parse(buffer, bytes.size());
  if (!image) {
    free(buffer);
    // A refused image gives a one-entry marker listing, so the caller's EXPECT_EQ fails with a
    // readable difference instead of crashing on a null image.
    return {{"<not an image>", 0}};
  }
  CPM_FS *fs = cpm_mount(image, 0);
  std::map<std::string, long long> listing;
  for (const CPM_FILE *file = cpm_first_file(fs); file; file = cpm_next_file(file)) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    // Keys are the names the CP/M layer reports, with a user-area prefix such as "3/" for files
    // outside area 0.
    listing[find.name] = find.size;
  }
  if (system_tracks) {
    // SYSTEMTRACKS is read like any file. When it is absent the string stays empty, and a short
    // read trims the string to the bytes actually read.
    CPM_STREAM *stream = cpm_open(fs, "SYSTEMTRACKS", CPM_MODE_READ, 0);
    system_tracks->assign(stream ? size_t(cpm_size(stream)) : 0, '\0');
    if (stream) system_tracks->resize(cpm_read(stream, system_tracks->data(), system_tracks->size()));
    cpm_close(stream);
  }
  cpm_unmount(&fs);
  return listing;
}

// Ties the library's lifetime to the test scope, so it is destroyed even when an ASSERT returns
// early.
struct Lib {
  explicit Lib(const std::string &temp) : lib(fs_lib_create(Wide(temp).c_str())) {}
  ~Lib() { fs_lib_destroy(lib); }
  FS_LIB *lib;
};

FS_HANDLE *OpenZip(FS_LIB *lib, const std::string &path) {
  return fs_open(lib, &fs_zip_class, nullptr, Wide(path).c_str(), FS_MODE_READ_EXISTING, nullptr);
}

// The built image's file system, or null.
FS_HANDLE *BuildFromZip(FS_LIB *lib, const std::string &zip, const std::string &image) {
  // The archive handle is released on every path, including null when opening failed. The built
  // disc, if any, is the caller's to release.
  FS_HANDLE *archive = OpenZip(lib, zip);
  EXPECT_NE(archive, nullptr) << zip;
  // The build is tried only when the zip opened, so a bad archive gives null plus a failed
  // expectation that names the zip.
  FS_HANDLE *disc = archive ? dsk_build_from_archive(lib, archive, Wide(image).c_str(), 0) : nullptr;
  fs_release(archive);
  return disc;
}

// Resource lookup of the tests: one zip under the name "KESTROM".
struct Resource {
  // LookupResource hands out pointers into this string, so it must outlive every lookup the
  // library makes.
  std::string bytes;
};
int LookupResource(const wchar_t *type, const wchar_t *name, const void **data, size_t *size, void *user) {
  // Both type and name compare case-insensitively, so "<kestrom>" and "<KESTROM>" reach the same
  // zip. Any other pair returns 0 for not found.
  if (wcscasecmp(type, L"ZIP") || wcscasecmp(name, L"KESTROM")) return 0;
  const Resource *resource = static_cast<const Resource *>(user);
  *data = resource->bytes.data();
  *size = resource->bytes.size();
  return 1;
}

}  // namespace

// The SYSTEMTRACKS entry turns the archive into a system disc. Sizes round up to whole 128-byte
// records: 25000 becomes 25088 (196 records), 100 becomes 128 and 700 becomes 768, while 9216 and
// 8960 are already exact. Names become upper-case 8.3 ("profile.english" gives "PROFILE.ENG"), and
// the "3/" folder becomes user area 3.
TEST(DskBuiltin, ArchiveWithSystemTracksBecomesABootableSystemDisc) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string boot = Pattern(9216, 1);
  const std::string zip = MakeZip(folder, "cpm.zip",
                                  {{"SYSTEMTRACKS", boot},
                                   {"PIP.COM", Pattern(8960, 2)},
                                   {"c10cpm3.ems", Pattern(25000, 3)},
                                   {"profile.english", Pattern(100, 4)},
                                   {"3/user3.bas", Pattern(700, 5)}});
  const std::string image = folder.File("CPM.dsk");
  FS_HANDLE *disc = BuildFromZip(lib.lib, zip, image);
  ASSERT_NE(disc, nullptr);
  // The handle is released before CpmListing reads the image file, so the file holds the finished
  // disc.
  fs_release(disc);
  std::string system_tracks;
  EXPECT_EQ(CpmListing(image, &system_tracks),
            (std::map<std::string, long long>{{"SYSTEMTRACKS", 9216},
                                              {"PIP.COM", 8960},
                                              {"C10CPM3.EMS", 25088},
                                              {"PROFILE.ENG", 128},
                                              {"3/USER3.BAS", 768}}));
  // The strings are compared with == inside EXPECT_TRUE, so a failure does not print 9 KB of
  // binary.
  EXPECT_TRUE(system_tracks == boot) << "the reserved tracks hold the archive's SYSTEMTRACKS";
  // The cross-check runs only when the external cpmls tool is installed. It must list pip.com when
  // reading the image as an extended DSK in the cpcsys format.
  if (system("command -v cpmls >/dev/null") == 0) {
    EXPECT_EQ(system(("cpmls -f cpcsys -T edsk '" + image + "' | grep -q pip.com").c_str()), 0);
  }
}

// Without SYSTEMTRACKS the build chooses the data layout, which the second info line names. Here
// 1500 rounds up to 1536 (12 records) and 17000 to 17024 (133 records).
TEST(DskBuiltin, ArchiveWithoutSystemTracksBecomesADataDisc) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string zip = MakeZip(folder, "kestrom.zip", {{"DISC.BAS", Pattern(1500, 6)}, {"AMSBACK.BIN", Pattern(17000, 7)}});
  const std::string image = folder.File("KESTROM.dsk");
  FS_HANDLE *disc = BuildFromZip(lib.lib, zip, image);
  ASSERT_NE(disc, nullptr);
  wchar_t **lines = fs_info_lines(disc, nullptr, 0);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(std::wstring(lines[1]), L"Format:\tData/40/SS");
  fs_free_lines(lines);
  fs_release(disc);
  EXPECT_EQ(CpmListing(image), (std::map<std::string, long long>{{"DISC.BAS", 1536}, {"AMSBACK.BIN", 17024}}));
}

// Every failing build must return null and leave nothing at the image path. All cases reuse
// "bad.dsk", so a leftover from the first case would also fail the second.
TEST(DskBuiltin, FailedBuildLeavesNoImage) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  struct Case {
    const char *what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"a folder that is no user area", {{"docs/readme.txt", "x"}}},
      {"more than the disc holds", {{"A.BIN", Pattern(120000, 1)}, {"B.BIN", Pattern(120000, 2)}}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // The counter gives each case its own zip name, so the archives do not overwrite each other.
    const std::string zip = MakeZip(folder, "bad" + std::to_string(n++) + ".zip", c.files);
    const std::string image = folder.File("bad.dsk");
    EXPECT_EQ(BuildFromZip(lib.lib, zip, image), nullptr) << c.what;
    struct stat info;
    EXPECT_NE(stat(image.c_str(), &info), 0) << c.what;
  }
}

// dsk_build_location returns 1 after building an angle-bracket name, and writes the image path
// into path: the library's temp folder plus the upper-cased name and ".dsk". It returns -1 when a
// bracketed name cannot be built, and 0 for text not wholly in brackets or with nothing inside
// them.
TEST(DskBuiltin, AngleBracketLocationsBuildFromTheZipResource) {
  ScratchFolder folder;
  const std::string temp = folder.File("tmp");
  Lib lib(temp);
  Resource resource{ReadWholeFile(MakeZip(folder, "res.zip", {{"DISC.BAS", "10 CLS"}}))};
  fs_lib_set_resource_lookup(lib.lib, LookupResource, &resource);
  wchar_t path[FS_MAX_PATH + 1] = L"";
  ASSERT_EQ(dsk_build_location(lib.lib, L"<kestrom>", path, FS_MAX_PATH + 1), 1);
  EXPECT_EQ(std::wstring(path), Wide(temp + "/KESTROM.dsk"));
  // "10 CLS" is 6 bytes, so it fills a single 128-byte record.
  EXPECT_EQ(CpmListing(temp + "/KESTROM.dsk"), (std::map<std::string, long long>{{"DISC.BAS", 128}}));
  // The image already exists from the call before, yet the call still returns 1 after building it
  // again.
  ASSERT_EQ(dsk_build_location(lib.lib, L"<KESTROM>", path, FS_MAX_PATH + 1), 1) << "an older image is rebuilt";
  EXPECT_EQ(dsk_build_location(lib.lib, L"<BENT>", path, FS_MAX_PATH + 1), -1) << "no such resource";
  EXPECT_EQ(dsk_build_location(lib.lib, L"<../x>", path, FS_MAX_PATH + 1), -1);
  for (const wchar_t *plain : {L"game.dsk", L"<>", L"<x", L"x>"})
    EXPECT_EQ(dsk_build_location(lib.lib, plain, path, FS_MAX_PATH + 1), 0);
}

// The program's own archives, zipped by the build, give the discs the resources describe; the CPM disc carries
// its SYSTEMTRACKS from the first sector of track 0 on, where the machine boots from.
TEST(DskBuiltin, TheProgramsArchivesGiveItsBuiltInDiscs) {
  const std::string archives = std::string(KESTROM_BINARY_DIR) + "/res/discs/";
  // The build's archives may be absent, and an empty read of cpm.zip skips the test instead of
  // failing it.
  if (ReadWholeFile(archives + "cpm.zip").empty()) GTEST_SKIP() << "the build made no disc archives";
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  struct Case {
    const char *archive;
    std::vector<std::string> files;
  } cases[] = {
      {"cpm.zip", {"SYSTEMTRACKS", "BANK2.BAS", "BANKMAN.BAS", "BANK2.BIN", "BANKMAN.BIN", "KEYS.CCP", "AMSDOS.COM",
                   "DATE.COM", "DEVICE.COM", "DIR.COM", "DISCKIT3.COM", "ED.COM", "ERASE.COM", "GET.COM",
                   "LANGUAGE.COM", "PALETTE.COM", "PIP.COM", "PUT.COM", "RENAME.COM", "SET.COM", "SET24X80.COM",
                   "SETDEF.COM", "SETKEYS.COM", "SETLST.COM", "SETSIO.COM", "SHOW.COM", "SUBMIT.COM", "TYPE.COM",
                   "C10CPM3.EMS", "PROFILE.ENG", "KEYS.WP"}},
      {"bent.zip", {"BENT.BAS", "BENTTALK.BAS", "SPEECH2.BIN", "SPEECH3.BIN", "BENT.TXT"}},
      {"kestrom.zip", {"DISC.BAS", "AMSBACK.BIN"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string image = folder.File(std::string(c.archive) + ".dsk");
    FS_HANDLE *disc = BuildFromZip(lib.lib, archives + c.archive, image);
    ASSERT_NE(disc, nullptr);
    fs_release(disc);
    std::string system_tracks;
    const std::map<std::string, long long> listing = CpmListing(image, &system_tracks);
    std::vector<std::string> names;
    // std::map iterates in sorted key order. Sorting the expected names as well lets the two
    // vectors compare directly, checking only names and not sizes.
    for (const auto &entry : listing) names.push_back(entry.first);
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Only an archive that carries SYSTEMTRACKS goes on to the boot-area checks.
    if (system_tracks.empty()) continue;
    // 9216 bytes is two reserved tracks of nine 512-byte sectors (2 × 9 × 512).
    EXPECT_EQ(system_tracks.size(), 9216u);
    const std::string bytes = ReadWholeFile(image);
    // 256 + 256 skips the disc header and track 0's info block, landing on the first stored sector
    // of track 0. Its 512 bytes must equal the start of SYSTEMTRACKS.
    EXPECT_EQ(bytes.substr(256 + 256, 512), system_tracks.substr(0, 512)) << "boot sector 41 of track 0";
  }
}
