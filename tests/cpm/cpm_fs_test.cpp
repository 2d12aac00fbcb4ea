/*
 * Tests a CP/M filesystem layer over in-memory disc images: creating files, listing, reading,
 * writing, deleting, attributes, user areas, system tracks and integrity flags. Most tests work in
 * three steps. They build a blank image with dsk_new or the test layout builder and mount it. They
 * then write files through cpm_open/cpm_write or patch raw 32-byte directory entries with
 * DirectoryEntry and SetEntry. Finally Remount saves the image to bytes and mounts those bytes, so
 * each check covers both the live state and what a fresh parse of the saved image sees.
 */
#include "cpm/cpm_fs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dsk_builder.h"

using dsk_test::ParseCopy;
using dsk_test::SaveToBytes;

namespace {

struct FsCloser {
  // cpm_unmount receives the address of the pointer, so the deleter passes a local copy; the
  // unique_ptr itself is released by its own destructor.
  void operator()(CPM_FS *fs) const { cpm_unmount(&fs); }
};
using Fs = std::unique_ptr<CPM_FS, FsCloser>;

// The tracks argument is passed straight to dsk_new; a test further down passes 42 and sees it in
// the format line.
Fs Blank(int kind, int tracks = 0) { return Fs(cpm_mount(dsk_new(kind, tracks, nullptr, nullptr), 1000)); }

// A blank image of an arbitrary layout, built by the test builder.
Fs BlankLayout(std::vector<uint8_t> ids, int tracks, int sides) {
  dsk_test::Layout layout;
  layout.ids = std::move(ids);
  layout.tracks = tracks;
  layout.sides = sides;
  // ParseCopy turns the builder's bytes into an image that cpm_mount then owns through the
  // returned Fs.
  return Fs(cpm_mount(ParseCopy(dsk_test::BuildDsk(layout)), 0));
}

// Saves the image and mounts the saved bytes.
Fs Remount(CPM_FS *fs) {
  int result = 0;
  const std::string saved = SaveToBytes(cpm_image(fs), &result);
  // A result of 1 is what the tests treat as a successful save; any other value fails the current
  // test without stopping it.
  EXPECT_EQ(result, 1);
  // Mounting the saved bytes rather than the live image drops any state held only in memory, such
  // as exact byte lengths that are not stored in the directory.
  return Fs(cpm_mount(ParseCopy(saved), 0));
}

size_t WriteFile(CPM_FS *fs, const char *name, const std::string &content, int attributes = 0) {
  CPM_STREAM *stream = cpm_open(fs, name, CPM_MODE_WRITE | CPM_MODE_CREATE, attributes);
  // size_t(-1) can never equal a real byte count, so callers that compare against the expected
  // size fail when the open itself fails.
  if (!stream) return size_t(-1);
  const size_t written = cpm_write(stream, content.data(), content.size());
  cpm_close(stream);
  return written;
}

bool ReadFile(CPM_FS *fs, const char *name, std::string *content) {
  CPM_STREAM *stream = cpm_open(fs, name, CPM_MODE_READ | CPM_MODE_EXISTING, 0);
  if (!stream) return false;
  // The buffer is sized from cpm_size and then cut back to what cpm_read returns, so a read that
  // stops early leaves a shorter string rather than trailing zeros.
  content->assign(size_t(cpm_size(stream)), '\0');
  content->resize(cpm_read(stream, content->data(), content->size()));
  cpm_close(stream);
  return true;
}

// Name -> size of every listed file.
std::map<std::string, int64_t> Listing(const CPM_FS *fs) {
  std::map<std::string, int64_t> listing;
  // Walks the mounted file list in order; a name seen twice would keep only the last size.
  for (const CPM_FILE *file = cpm_first_file(fs); file; file = cpm_next_file(file)) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    listing[find.name] = find.size;
  }
  return listing;
}

std::string Pattern(size_t size, unsigned seed) {
  std::string data(size, '\0');
  // Because 131 is odd, i * 131 alone would repeat every 256 bytes. The i / 251 term shifts it
  // over time, so a record read from the wrong place shows up as a mismatch.
  for (size_t i = 0; i < size; i++) data[i] = char((i * 131 + seed * 7 + i / 251) & 0xFF);
  return data;
}

uint8_t *DirectoryEntry(CPM_FS *fs, int index) {
  DSK_GEOMETRY g;
  dsk_geometry(cpm_image(fs), &g);
  // Directory entries are 32 bytes, so a 512-byte sector holds 16 of them. Entry 17 is then sector
  // 1 at offset 32 within the first reserved-free track.
  const int per_sector = g.sector_size / 32;
  return dsk_sector(cpm_image(fs), g.reserved_tracks, index / per_sector, nullptr) + index % per_sector * 32;
}

// The raw CP/M layout: byte 0 is the user number, bytes 1 to 11 the 8.3 name without a dot, byte
// 12 the extent number, byte 15 the record count, and from byte 16 one byte per block number.
void SetEntry(uint8_t *entry, int user, const char *name11, int ex, int rc, std::vector<uint8_t> blocks) {
  memset(entry, 0, 32);
  entry[0] = uint8_t(user);
  memcpy(entry + 1, name11, 11);
  entry[12] = uint8_t(ex);
  entry[15] = uint8_t(rc);
  for (size_t i = 0; i < blocks.size(); i++) entry[16 + i] = blocks[i];
}

}  // namespace

// On the data layout capacity equals free space, 182272 bytes, or 178 blocks of 1024. The system
// layout's 173056 is exactly 9216 less, the size listed for SYSTEMTRACKS.
TEST(CpmFs, FreshImagesListAndMeasure) {
  struct Case {
    int kind;
    std::map<std::string, int64_t> listing;
    int64_t capacity, free_bytes;
  } cases[] = {
      {DSK_KIND_DATA, {}, 182272, 182272},
      {DSK_KIND_SYSTEM, {{"SYSTEMTRACKS", 9216}}, 173056, 173056},
  };
  for (const Case &c : cases) {
    Fs fs = Blank(c.kind);
    ASSERT_TRUE(fs);
    EXPECT_EQ(Listing(fs.get()), c.listing);
    int64_t capacity = 0, free_bytes = 0;
    cpm_free_space(fs.get(), &capacity, &free_bytes);
    EXPECT_EQ(capacity, c.capacity);
    EXPECT_EQ(free_bytes, c.free_bytes);
    EXPECT_EQ(cpm_integrity(fs.get()), 0);
  }
  Fs system = Blank(DSK_KIND_SYSTEM);
  CPM_FIND find;
  cpm_file_find(cpm_first_file(system.get()), &find);
  // The synthetic SYSTEMTRACKS entry is the first file listed on a system image, and it carries
  // attribute value 7.
  EXPECT_EQ(find.attributes, 7);
}

// Block 2 is the first data block here, and the directory sits before it. One byte uses one whole
// 1024-byte block of free space, and the record count is 1.
TEST(CpmFs, OneByteFileTakesBlockTwoAndWholeRecordsAfterSaving) {
  Fs fs = Blank(DSK_KIND_DATA);
  ASSERT_EQ(WriteFile(fs.get(), "one.bin", "!"), 1u);
  EXPECT_EQ(Listing(fs.get()), (std::map<std::string, int64_t>{{"ONE.BIN", 1}}));
  const uint8_t *entry = DirectoryEntry(fs.get(), 0);
  EXPECT_EQ(entry[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry + 1), 11), "ONE     BIN");
  EXPECT_EQ(entry[15], 1) << "RC";
  EXPECT_EQ(entry[16], 2) << "first block";
  int64_t capacity, free_bytes;
  cpm_free_space(fs.get(), &capacity, &free_bytes);
  EXPECT_EQ(free_bytes, 182272 - 1024);

  Fs again = Remount(fs.get());
  // After a remount the length comes from record counts only, so 1 byte lists as one full 128-byte
  // record. The tail reads back as 0x1A fill bytes.
  EXPECT_EQ(Listing(again.get()), (std::map<std::string, int64_t>{{"ONE.BIN", 128}}));
  std::string content;
  ASSERT_TRUE(ReadFile(again.get(), "ONE.BIN", &content));
  EXPECT_EQ(content, "!" + std::string(127, '\x1A'));
}

// Each case also fixes how many user-0 directory entries the big file needs. With 1024-byte blocks
// an entry covers 128 records, so 66000 bytes (516 records) need 5 entries. With 2048-byte blocks
// and 8-bit numbers, 16 slots cover 32768 bytes, so 70000 bytes need 3 entries. With 16-bit
// numbers only 8 slots fit, so 70000 bytes need 5 entries.
TEST(CpmFs, FilesOfManyExtentsReadBackOnEveryBlockSize) {
  struct Case {
    const char *layout;
    std::vector<uint8_t> ids;
    int tracks, sides;
    size_t size;
    int entries;
  } cases[] = {
      {"Data, 17000 bytes", {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, 40, 1, 17000, 2},
      {"Data, 66000 bytes", {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, 40, 1, 66000, 5},
      {"ROMDOS D40: 2048-byte blocks, 8-bit numbers", {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59}, 40, 1,
       70000, 3},
      {"ROMDOS D2: 16-bit numbers", {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A}, 80, 2, 70000, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    Fs fs = BlankLayout(c.ids, c.tracks, c.sides);
    ASSERT_TRUE(fs);
    const std::string data = Pattern(c.size, 3);
    ASSERT_EQ(WriteFile(fs.get(), "BIG.DAT", data), data.size());
    // The small file goes to user 2, so its entry starts with 2 and is left out of the user-0
    // count below.
    ASSERT_EQ(WriteFile(fs.get(), "2/SMALL.TXT", "hello"), 5u);
    Fs again = Remount(fs.get());
    // Rounds up to whole records: 17000 bytes become 133 records, or 17024 bytes.
    const int64_t records = int64_t((c.size + 127) / 128 * 128);
    EXPECT_EQ(Listing(again.get()), (std::map<std::string, int64_t>{{"BIG.DAT", records}, {"2/SMALL.TXT", 128}}));
    std::string content;
    ASSERT_TRUE(ReadFile(again.get(), "BIG.DAT", &content));
    EXPECT_EQ(content.substr(0, c.size), data);
    int used = 0;
    // Counts the entries among the first 64 whose user byte is 0.
    for (int i = 0; i < 64; i++) used += DirectoryEntry(again.get(), i)[0] == 0;
    EXPECT_EQ(used, c.entries);
  }
}

// 17000 bytes are 133 records. The first extent is full at 128 records over blocks 2 to 17, and
// the second holds the remaining 5 starting at block 18.
TEST(CpmFs, SecondExtentCarriesItsNumberAndRecords) {
  Fs fs = Blank(DSK_KIND_DATA);
  ASSERT_EQ(WriteFile(fs.get(), "F17000", Pattern(17000, 1)), 17000u);
  const uint8_t *first = DirectoryEntry(fs.get(), 0), *second = DirectoryEntry(fs.get(), 1);
  EXPECT_EQ(first[12], 0);
  EXPECT_EQ(first[15], 128);
  EXPECT_EQ(second[12], 1);
  EXPECT_EQ(second[15], 5);
  EXPECT_EQ(second[16], 18) << "blocks continue after the first extent's sixteen";
}

// Expected results show the rules. The base name is cut to 8 and the extension to 3. Only the last
// dot separates them, so "a.b.c" keeps "bc". A trailing dot is dropped. Spaces, backslashes,
// underscores and other unfit bytes become '-', with each UTF-8 byte counted separately. The
// second argument chooses between forcing upper case and keeping the case. SYSTEMTRACKS passes
// through whole.
TEST(CpmFs, NormalisesHostNames) {
  struct Case {
    const char *host, *upper, *kept_case;
  } cases[] = {
      {"my_game.basic", "MY-GAME.BAS", "my-game.bas"},
      {"a.b.c", "A.BC", "a.bc"},
      {"name.", "NAME", "name"},
      {"longfilename.txt", "LONGFILE.TXT", "longfile.txt"},
      {"sp ace\\x", "SP-ACE-X", "sp-ace-x"},
      {"caf\xc3\xa9*.bin", "CAF---.BIN", "caf---.bin"},
      {"SYSTEMTRACKS", "SYSTEMTRACKS", "SYSTEMTRACKS"},
  };
  for (const Case &c : cases) {
    char upper[64], kept[64];
    strcpy(upper, c.host);
    strcpy(kept, c.host);
    cpm_normalize_name(upper, 1);
    cpm_normalize_name(kept, 0);
    EXPECT_STREQ(upper, c.upper) << c.host;
    EXPECT_STREQ(kept, c.kept_case) << c.host;
  }
}

// A decimal prefix of 0 to 15 before '/' or '\' picks the user area, and user 0 lists without a
// prefix. Lookups ignore case, and the same base name can exist once per user.
TEST(CpmFs, UserAreasPrefixNamesAndSeparateFiles) {
  Fs fs = Blank(DSK_KIND_DATA);
  ASSERT_EQ(WriteFile(fs.get(), "3/hello.bas", "three"), 5u);
  ASSERT_EQ(WriteFile(fs.get(), "hello.bas", "zero"), 4u);
  ASSERT_EQ(WriteFile(fs.get(), "15\\hello.bas", "fifteen"), 7u);
  EXPECT_EQ(Listing(fs.get()),
            (std::map<std::string, int64_t>{{"HELLO.BAS", 4}, {"3/HELLO.BAS", 5}, {"15/HELLO.BAS", 7}}));
  std::string content;
  ASSERT_TRUE(ReadFile(fs.get(), "3/Hello.Bas", &content));
  EXPECT_EQ(content.substr(0, 5), "three");
  EXPECT_EQ(DirectoryEntry(fs.get(), 0)[0], 3);
  // Each name here is rejected at creation: the user number is out of range or not a number, the
  // prefix is empty, the name is empty, or nothing fit is left after the prefix.
  for (const char *bad : {"16/X.BAS", "x/Y.BAS", "/Y.BAS", "3/", "", "..."})
    EXPECT_EQ(cpm_open(fs.get(), bad, CPM_MODE_WRITE | CPM_MODE_CREATE, 0), nullptr) << bad;
  // Opening for reading in a user area that holds no such file returns null.
  EXPECT_EQ(cpm_open(fs.get(), "4/HELLO.BAS", CPM_MODE_READ, 0), nullptr);
}

TEST(CpmFs, UnfitNameBytesListAsUnderscoreAndStaySo) {
  Fs fs = Blank(DSK_KIND_DATA);
  // '*' and the control byte 0x01 are unfit in a name, so they list as '_'. The mount also raises
  // the bad-names flag.
  SetEntry(DirectoryEntry(fs.get(), 0), 0, "A*B\x01    TXT", 0, 1, {2});
  // The literal is split after \xC2 because otherwise the hex escape would take the following 'A'
  // as part of its value. 0xC2 is 'B' with the top bit set.
  SetEntry(DirectoryEntry(fs.get(), 1), 0, "RO      \xC2" "AS", 0, 1, {3});  // read-only bit on the extension
  Fs mounted = Remount(fs.get());
  EXPECT_EQ(Listing(mounted.get()), (std::map<std::string, int64_t>{{"A_B_.TXT", 128}, {"RO.BAS", 128}}));
  EXPECT_EQ(cpm_integrity(mounted.get()) & CPM_INTEGRITY_BAD_NAMES, CPM_INTEGRITY_BAD_NAMES);
  std::string content;
  EXPECT_TRUE(ReadFile(mounted.get(), "A_B_.TXT", &content)) << "a listed name opens as listed";
  Fs rewritten = Remount(mounted.get());
  // After the image is saved again, the stored name bytes hold the underscores, so the listed name
  // and the on-disc name agree.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(DirectoryEntry(rewritten.get(), 0) + 1), 4), "A_B_");
  CPM_FIND find;
  cpm_file_find(cpm_next_file(cpm_first_file(rewritten.get())), &find);
  // The set top bit on the extension's first byte comes back as attribute value 1 on the second
  // listed file, and its name shows as a plain "BAS".
  EXPECT_EQ(find.attributes, 1);
}

// The entry with extent 1 is placed first. Its content is read first, so reading follows directory
// order rather than extent numbers. The listed size still adds both record counts: 128 + 8 = 136
// records.
TEST(CpmFs, ExtentsReadInDirectoryOrder) {
  Fs fs = Blank(DSK_KIND_DATA);
  const std::string first(1024, 'A'), second(1024, 'B');
  SetEntry(DirectoryEntry(fs.get(), 0), 0, "SWAP    BIN", 1, 8, {5});
  SetEntry(DirectoryEntry(fs.get(), 1), 0, "SWAP    BIN", 0, 128, {4});
  dsk_write_block(cpm_image(fs.get()), 4, first.data(), first.size());
  dsk_write_block(cpm_image(fs.get()), 5, second.data(), second.size());
  Fs mounted = Remount(fs.get());
  std::string content;
  ASSERT_TRUE(ReadFile(mounted.get(), "SWAP.BIN", &content));
  EXPECT_EQ(Listing(mounted.get()), (std::map<std::string, int64_t>{{"SWAP.BIN", 136 * 128}}));
  ASSERT_EQ(content.size(), 2048u) << "reading stops where the stored blocks end";
  EXPECT_EQ(content.substr(0, 1024), second);
  EXPECT_EQ(content.substr(1024, 1024), first);
}

TEST(CpmFs, DamagedDirectoriesListSafelyAndNeverWriteThroughBadBlocks) {
  Fs fs = Blank(DSK_KIND_DATA);
  // The record count of 16 lists as 2048 bytes even though block 250 cannot be read.
  SetEntry(DirectoryEntry(fs.get(), 0), 0, "FAR     BIN", 0, 16, {250, 3});        // 250 lies past the disc
  SetEntry(DirectoryEntry(fs.get(), 1), 0, "SHARE1  BIN", 0, 8, {7});
  SetEntry(DirectoryEntry(fs.get(), 2), 0, "SHARE2  BIN", 0, 8, {7});
  SetEntry(DirectoryEntry(fs.get(), 3), 0, "DIRBLK  BIN", 0, 8, {1});             // the directory's own block
  // User 16 is outside 0 to 15, so this entry is not listed.
  SetEntry(DirectoryEntry(fs.get(), 4), 16, "HIDDEN  BIN", 0, 8, {9});           // user 16: not a file here
  // Extent number 200 is not listed, which keeps the file out of the listing.
  SetEntry(DirectoryEntry(fs.get(), 5), 0, "BADEX   BIN", 200, 8, {10});         // extent number past the directory
  Fs mounted = Remount(fs.get());
  EXPECT_EQ(Listing(mounted.get()),
            (std::map<std::string, int64_t>{{"FAR.BIN", 2048}, {"SHARE1.BIN", 1024}, {"SHARE2.BIN", 1024},
                                            {"DIRBLK.BIN", 1024}}));
  EXPECT_NE(cpm_integrity(mounted.get()) & CPM_INTEGRITY_BAD_BLOCKS, 0);
  std::string content;
  ASSERT_TRUE(ReadFile(mounted.get(), "FAR.BIN", &content));
  EXPECT_EQ(content.size(), 1024u) << "the block past the disc is skipped and the read stops";

  // Writing into a shared block or into the directory fails and leaves the directory as it was.
  const std::string before(reinterpret_cast<const char *>(DirectoryEntry(mounted.get(), 0)), 64 * 32);
  for (const char *name : {"SHARE1.BIN", "DIRBLK.BIN"}) {
    CPM_STREAM *stream = cpm_open(mounted.get(), name, CPM_MODE_WRITE | CPM_MODE_EXISTING, 0);
    ASSERT_NE(stream, nullptr);
    // Opening succeeds, but the write returns 0 because the stream's block is shared or belongs to
    // the directory.
    EXPECT_EQ(cpm_write(stream, "x", 1), 0u) << name;
    cpm_close(stream);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(DirectoryEntry(mounted.get(), 0)), 64 * 32), before);

  // Deleting one sharer keeps the block in use for the other; new files never land on it.
  int64_t capacity, free_before, free_after;
  cpm_free_space(mounted.get(), &capacity, &free_before);
  ASSERT_EQ(cpm_delete(mounted.get(), "SHARE2.BIN"), 0);
  cpm_free_space(mounted.get(), &capacity, &free_after);
  // Block 7 is still claimed by SHARE1.BIN, so removing SHARE2.BIN frees nothing.
  EXPECT_EQ(free_after, free_before);
  ASSERT_TRUE(ReadFile(mounted.get(), "SHARE1.BIN", &content));
}

TEST(CpmFs, FullDiscAndFullDirectoryFailWithoutCorruption) {
  Fs fs = Blank(DSK_KIND_DATA);
  ASSERT_EQ(WriteFile(fs.get(), "KEEP.TXT", "keep me"), 7u);
  const std::string huge = Pattern(200000, 9);
  const size_t written = WriteFile(fs.get(), "HUGE.BIN", huge);
  // 178 blocks minus the one that KEEP.TXT holds leaves 177. The write fills exactly those and
  // returns the short count instead of failing outright.
  EXPECT_EQ(written, size_t(177 * 1024)) << "every free block, then the write stops";
  int64_t capacity, free_bytes;
  cpm_free_space(fs.get(), &capacity, &free_bytes);
  EXPECT_EQ(free_bytes, 0);
  Fs mounted = Remount(fs.get());
  std::string content;
  ASSERT_TRUE(ReadFile(mounted.get(), "HUGE.BIN", &content));
  // The stored part is exactly the prefix that was written, and KEEP.TXT is left untouched.
  EXPECT_EQ(content, huge.substr(0, written));
  ASSERT_TRUE(ReadFile(mounted.get(), "KEEP.TXT", &content));
  EXPECT_EQ(content.substr(0, 7), "keep me");

  Fs many = Blank(DSK_KIND_DATA);
  // Each empty file still takes one of the 64 directory entries, so a 65th creation fails and the
  // count stays at 64.
  for (int i = 0; i < 64; i++) ASSERT_EQ(WriteFile(many.get(), ("F" + std::to_string(i)).c_str(), ""), 0u) << i;
  EXPECT_EQ(cpm_open(many.get(), "F64", CPM_MODE_WRITE | CPM_MODE_CREATE, 0), nullptr);
  EXPECT_EQ(cpm_file_count(many.get()), 64);
}

TEST(CpmFs, DeleteAttributesAndReadOnly) {
  Fs fs = Blank(DSK_KIND_SYSTEM);
  ASSERT_EQ(WriteFile(fs.get(), "GONE.BAS", Pattern(3000, 2)), 3000u);
  ASSERT_EQ(WriteFile(fs.get(), "ATTR.BAS", "a"), 1u);
  CPM_STREAM *stream = cpm_open(fs.get(), "ATTR.BAS", CPM_MODE_READ, 0);
  ASSERT_NE(stream, nullptr);
  // Asking for value 2 stores 6, as the message below says, and the result is read back through
  // the open stream before it closes.
  EXPECT_EQ(cpm_set_attributes(stream, 2), 0);
  CPM_FIND find;
  cpm_stream_find(stream, &find);
  EXPECT_EQ(find.attributes, 6) << "hidden widens to hidden and system";
  cpm_close(stream);
  // The synthetic SYSTEMTRACKS file and a missing name both make delete return -1. A lower-case
  // name still matches GONE.BAS.
  EXPECT_EQ(cpm_delete(fs.get(), "SYSTEMTRACKS"), -1);
  EXPECT_EQ(cpm_delete(fs.get(), "NONE.BAS"), -1);
  ASSERT_EQ(cpm_delete(fs.get(), "gone.bas"), 0);
  int64_t capacity, free_bytes;
  cpm_free_space(fs.get(), &capacity, &free_bytes);
  // GONE.BAS used 3 blocks for 3000 bytes and those are freed. Only ATTR.BAS's single block stays
  // in use.
  EXPECT_EQ(free_bytes, capacity - 1024);
  Fs mounted = Remount(fs.get());
  EXPECT_EQ(Listing(mounted.get()), (std::map<std::string, int64_t>{{"SYSTEMTRACKS", 9216}, {"ATTR.BAS", 128}}));
  cpm_file_find(cpm_next_file(cpm_first_file(mounted.get())), &find);
  EXPECT_EQ(find.attributes, 6);

  // Read-only mode blocks both delete and creation, and the file count stays at the two listed
  // files.
  cpm_set_read_only(mounted.get(), 1);
  EXPECT_EQ(cpm_delete(mounted.get(), "ATTR.BAS"), -1);
  EXPECT_EQ(cpm_open(mounted.get(), "NEW.BAS", CPM_MODE_WRITE | CPM_MODE_CREATE, 0), nullptr);
  EXPECT_EQ(cpm_file_count(mounted.get()), 2);
}

TEST(CpmFs, SystemTracksReadAndWriteInPlace) {
  Fs fs = Blank(DSK_KIND_SYSTEM);
  const std::string boot = Pattern(9216, 5);
  CPM_STREAM *stream = cpm_open(fs.get(), "SYSTEMTRACKS", CPM_MODE_WRITE | CPM_MODE_CREATE, 7);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(cpm_write(stream, boot.data(), boot.size()), boot.size());
  // The stream covers only the 9216 bytes of reserved tracks, so one more byte is refused and
  // cannot run into the directory.
  EXPECT_EQ(cpm_write(stream, "x", 1), 0u) << "the directory behind the reserved tracks is never reached";
  cpm_close(stream);
  Fs mounted = Remount(fs.get());
  std::string content;
  ASSERT_TRUE(ReadFile(mounted.get(), "systemtracks", &content));
  EXPECT_EQ(content, boot);
  EXPECT_EQ(Listing(mounted.get()), (std::map<std::string, int64_t>{{"SYSTEMTRACKS", 9216}}));
  Fs data = Blank(DSK_KIND_DATA);
  // A data image has no reserved tracks, so SYSTEMTRACKS cannot be created there.
  EXPECT_EQ(cpm_open(data.get(), "SYSTEMTRACKS", CPM_MODE_WRITE | CPM_MODE_CREATE, 7), nullptr);
}

TEST(CpmFs, RewritingInsideAFileKeepsItsLength) {
  Fs fs = Blank(DSK_KIND_DATA);
  std::string data = Pattern(5000, 4);
  ASSERT_EQ(WriteFile(fs.get(), "EDIT.BIN", data), data.size());
  CPM_STREAM *stream = cpm_open(fs.get(), "EDIT.BIN", CPM_MODE_WRITE | CPM_MODE_EXISTING, 0);
  ASSERT_NE(stream, nullptr);
  // The last argument is the seek origin. 0 here measures from the start of the file, as the later
  // replace at offset 1500 confirms.
  ASSERT_EQ(cpm_seek(stream, 1500, 0), 0);
  ASSERT_EQ(cpm_write(stream, "patch", 5), 5u);
  cpm_close(stream);
  data.replace(1500, 5, "patch");
  std::string content;
  ASSERT_TRUE(ReadFile(fs.get(), "EDIT.BIN", &content));
  // Before remounting, the read returns exactly 5000 bytes. After remounting only the prefix is
  // compared because the length is rounded up to whole records.
  EXPECT_EQ(content, data);
  Fs mounted = Remount(fs.get());
  ASSERT_TRUE(ReadFile(mounted.get(), "EDIT.BIN", &content));
  EXPECT_EQ(content.substr(0, data.size()), data);
}

TEST(CpmFs, IntegrityFlagsAndInformationLines) {
  struct Case {
    const char *name;
    size_t size;
    int flags;
  } cases[] = {
      {"COM1.BAS", 1, CPM_INTEGRITY_BAD_NAMES}, {"LPT2", 1, CPM_INTEGRITY_BAD_NAMES},
      {"COM12.BAS", 1, 0},                       {"COMPUTER.BAS", 1, 0},
      {"BIG.BIN", 76799, 0},                     {"BIGGER.BIN", 76800, CPM_INTEGRITY_LARGE_FILES},
  };
  for (const Case &c : cases) {
    Fs fs = Blank(DSK_KIND_DATA);
    ASSERT_EQ(WriteFile(fs.get(), c.name, std::string(c.size, 'x')), c.size);
    EXPECT_EQ(cpm_integrity(fs.get()), c.flags) << c.name;
  }
  dsk_test::Layout uneven;
  std::string file = dsk_test::BuildDsk(uneven);
  file[0x34 + 5] = 0x12;  // track 5 one unit shorter
  // Track 6 begins at 256 + 6 * 4864. Removing the 256 bytes just before it shortens track 5 to
  // match its reduced size entry while keeping the later tracks aligned.
  file.erase(256 + 6 * 4864 - 256, 256);
  Fs fs(cpm_mount(ParseCopy(file), 0));
  ASSERT_TRUE(fs);
  EXPECT_EQ(cpm_integrity(fs.get()), CPM_INTEGRITY_UNEVEN_TRACKS);
  // The lines end with a null pointer and are released with one free call on the array.
  char **lines = cpm_info(fs.get());
  ASSERT_NE(lines, nullptr);
  EXPECT_STREQ(lines[0], "Subtype:\tdsk - ext");
  EXPECT_STREQ(lines[1], "Format:\tData/40/SS");
  EXPECT_STREQ(lines[2], "Creator:\ttest");
  EXPECT_EQ(lines[3], nullptr);
  free(lines);
  Fs blank = Blank(DSK_KIND_SYSTEM, 42);
  lines = cpm_info(blank.get());
  EXPECT_STREQ(lines[1], "Format:\tSystem/42/SS");
  // A blank system image with 42 tracks reports them in the format line. It has no creator line,
  // so the list ends after two entries.
  EXPECT_EQ(lines[2], nullptr) << "no creator line for an empty creator";
  free(lines);
}

TEST(AmsdosHeader, RecognisesOnlyAValidChecksum) {
  uint8_t header[128] = {};
  header[18] = 2;
  header[64] = 0x34;
  header[65] = 0x12;
  // The checksum is the plain sum of bytes 0 to 66, stored low byte first in bytes 67 and 68. With
  // type 2 at byte 18 and length 0x1234 at bytes 64 and 65, that sum is 0x48.
  auto seal = [](uint8_t *bytes) {
    unsigned sum = 0;
    for (int i = 0; i < 67; i++) sum += bytes[i];
    bytes[67] = uint8_t(sum);
    bytes[68] = uint8_t(sum >> 8);
  };
  seal(header);
  EXPECT_EQ(amsdos_header_type(header, 128), 2);
  // A buffer one byte short of 128 is rejected even though its checksum is correct.
  EXPECT_EQ(amsdos_header_type(header, 127), -1);
  uint8_t wrong[128];
  memcpy(wrong, header, 128);
  wrong[67] ^= 1;
  EXPECT_EQ(amsdos_header_type(wrong, 128), -1);
  uint8_t zero_length[128];
  memcpy(zero_length, header, 128);
  zero_length[64] = zero_length[65] = 0;
  seal(zero_length);
  // A length of zero is rejected even when the checksum matches.
  EXPECT_EQ(amsdos_header_type(zero_length, 128), -1);
  const uint8_t zero_sum[128] = {};  // sum of 0 and a checksum field of 0
  EXPECT_EQ(amsdos_header_type(zero_sum, 128), -1);
}

// Damage of every kind in the places that steer the parser and the directory: whatever opens lists, reads,
// writes and saves without leaving the image (the sanitizers watch every access).
TEST(CpmFs, RandomDamageNeverLeavesTheImage) {
  Fs filled = Blank(DSK_KIND_SYSTEM);
  ASSERT_EQ(WriteFile(filled.get(), "A.BIN", Pattern(20000, 1)), 20000u);
  ASSERT_EQ(WriteFile(filled.get(), "2/B.BAS", Pattern(700, 2)), 700u);
  int result = 0;
  const std::string good = SaveToBytes(cpm_image(filled.get()), &result);
  ASSERT_EQ(result, 1);
  const size_t directory = 256 + 2 * 4864 + 256;  // track 2's first sector (id 41) holds the directory
  // The damaged ranges are the disc header, the header of track 0, the header of track 1 and the
  // 2048-byte directory.
  const size_t hot[][2] = {{0, 256}, {256, 512}, {256 + 4864, 256 + 4864 + 256}, {directory, directory + 2048}};
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run damages the same bytes. The
  // comma operator stores the new seed, and the low 8 bits are dropped from the value returned.
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 600; round++) {
    std::string file = good;
    const int changes = 1 + int(next() % 6);
    for (int i = 0; i < changes; i++) {
      const auto &range = hot[next() % 4];
      // Each change writes one random byte at a random offset inside one of the four ranges.
      file[range[0] + next() % (range[1] - range[0])] = char(next());
    }
    // Every fifth round also changes the file length, never below 257 bytes, so parsing must cope
    // with cut tracks.
    if (round % 5 == 0) file.resize(257 + next() % file.size());
    Fs fs(cpm_mount(ParseCopy(file), 0));
    if (!fs) continue;
    for (const CPM_FILE *entry = cpm_first_file(fs.get()); entry; entry = cpm_next_file(entry)) {
      CPM_FIND find;
      cpm_file_find(entry, &find);
      std::string content;
      // The result is ignored. Only reads that stay inside the image matter here, and that is what
      // the sanitizers check.
      ReadFile(fs.get(), find.name, &content);
    }
    WriteFile(fs.get(), "NEW.BIN", Pattern(3000, 3));
    cpm_delete(fs.get(), "A.BIN");
    cpm_integrity(fs.get());
    free(cpm_info(fs.get()));
    SaveToBytes(cpm_image(fs.get()), &result);
  }
}
