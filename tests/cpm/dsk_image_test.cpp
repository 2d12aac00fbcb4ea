/*
 * Tests the DSK image layer on its own. It covers format detection from track 0's sector ids, the
 * geometry each format yields, block addressing by sector id across track ends, block writes,
 * fresh images, standard-to-extended saving, trailing absent tracks, file-size limits and damaged
 * input. Images are built in memory by BuildDsk and parsed from a copy through ParseCopy, or
 * opened from a file through the stdio stream table. Saves go through SaveToBytes and are parsed
 * again to prove they round-trip, and the Image unique_ptr closes every image at scope end.
 */
#include "cpm/dsk_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "cpm/stdio_stream.h"
#include "dsk_builder.h"
#include "test_support.h"

using dsk_test::BuildDsk;
using dsk_test::Layout;
using dsk_test::ParseCopy;
using dsk_test::SaveToBytes;

namespace {

struct ImageCloser {
  // dsk_close takes the pointer's address, so it receives the address of this local copy.
  void operator()(DSK_IMAGE *image) const { dsk_close(&image); }
};
using Image = std::unique_ptr<DSK_IMAGE, ImageCloser>;

DSK_GEOMETRY Geometry(const DSK_IMAGE *image) {
  DSK_GEOMETRY geometry;
  dsk_geometry(image, &geometry);
  return geometry;
}

Image OpenFile(const std::string &path) {
  const DBF_IO *io = cpm_stdio_io();
  void *stream = io->open(io->user, path.c_str(), DBF_IO_READ | DBF_IO_EXISTING);
  if (!stream) return nullptr;
  DSK_IMAGE *image = dsk_open(stream, io);
  // The stream is closed here only when dsk_open refuses it; after a successful open it is left
  // with the image.
  if (!image) io->close(io->user, stream);
  return Image(image);
}

}  // namespace

// The tracks and sides come from each case, not from the built file. The cases show that the first
// id, the second id, the number of sides and the sector count all matter: ids 1 to 9 on 40 tracks
// read as PCW but eight of them as System, and on 80 tracks × 2 sides an id order starting 1, 6
// reads as ROMDOS D1.
TEST(DskFormat, DetectionFollowsFirstSectorIdsSidesAndSectorCount) {
  struct Case {
    std::vector<uint8_t> ids;
    int tracks, sides, format;
    const char *name;
  } cases[] = {
      {{0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, 40, 1, DSK_FORMAT_DATA, "Data"},
      {{0xC9}, 40, 1, DSK_FORMAT_DATA, "Data"},
      {{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}, 40, 1, DSK_FORMAT_SYSTEM, "System"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 40, 1, DSK_FORMAT_PCW, "PCW"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 40, 1, DSK_FORMAT_SYSTEM, "System"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 80, 2, DSK_FORMAT_VORTEX, "Vortex"},
      {{1, 3, 5, 7, 9}, 80, 2, DSK_FORMAT_VORTEX, "Vortex"},
      {{1, 6, 2, 7, 3, 8, 4, 9, 5}, 80, 2, DSK_FORMAT_ROMDOS_D1, "ROMDOS D1"},
      {{1, 5, 2}, 80, 2, DSK_FORMAT_UNKNOWN, "?"},
      {{0x21, 0x22}, 80, 2, DSK_FORMAT_ROMDOS_D2, "ROMDOS D2"},
      {{0x11, 0x12}, 80, 2, DSK_FORMAT_ROMDOS_D10, "ROMDOS D10"},
      {{0x31, 0x32}, 80, 2, DSK_FORMAT_ROMDOS_D20, "ROMDOS D20"},
      {{0x21, 0x22}, 80, 1, DSK_FORMAT_UNKNOWN, "?"},
      {{0x51, 0x52}, 40, 1, DSK_FORMAT_ROMDOS_D40, "ROMDOS D40"},
      {{0xE1}, 40, 1, DSK_FORMAT_UNKNOWN, "?"},
  };
  for (const Case &c : cases) {
    Layout layout;
    layout.ids = c.ids;
    // One track is enough, because dsk_detect_format is given only track 0's info block plus the
    // counts.
    layout.tracks = 1;
    const std::string file = BuildDsk(layout);
    // Offset 256 skips the disc header to reach track 0's info block.
    const uint8_t *track0 = reinterpret_cast<const uint8_t *>(file.data()) + 256;
    const int format = dsk_detect_format(track0, c.tracks, c.sides);
    EXPECT_EQ(format, c.format) << c.name << " with first id " << int(c.ids[0]);
    EXPECT_STREQ(dsk_format_name(format), c.name);
  }
}

// D40 on 42 tracks is cut to 40. An unknown format keeps all 3 tracks reserved: 3 × 2 × 512 = 3072
// bytes, or 3 blocks. System reserves two tracks, 9216 bytes or 9 blocks, while PCW reserves one
// track of 4608 bytes, counted as 4 blocks.
TEST(DskFormat, LayoutGivesReservedTracksBlocksAndTrackCount) {
  struct Case {
    std::vector<uint8_t> ids;
    int tracks, sides, size_code;
    int format, reserved_tracks, reserved_blocks, block_size, directory_blocks, sector_offset, tracks_after;
  } cases[] = {
      {{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9}, 40, 1, 2, DSK_FORMAT_DATA, 0, 0, 1024, 2, 0, 40},
      {{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}, 40, 1, 2, DSK_FORMAT_SYSTEM, 2, 9, 1024, 2, 0, 40},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 40, 1, 2, DSK_FORMAT_PCW, 1, 4, 1024, 2, 1, 40},
      {{0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59}, 42, 1, 2, DSK_FORMAT_ROMDOS_D40, 0, 0, 2048, 2, 0, 40},
      {{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A}, 80, 2, 2, DSK_FORMAT_ROMDOS_D2, 0, 0, 2048, 4, 0, 80},
      {{0xE1, 0xE2}, 3, 1, 2, DSK_FORMAT_UNKNOWN, 3, 3, 1024, 0, 0, 3},
  };
  for (const Case &c : cases) {
    Layout layout;
    layout.ids = c.ids;
    layout.tracks = c.tracks;
    layout.sides = c.sides;
    layout.size_code = uint8_t(c.size_code);
    Image image(ParseCopy(BuildDsk(layout)));
    ASSERT_TRUE(image);
    const DSK_GEOMETRY g = Geometry(image.get());
    SCOPED_TRACE(dsk_format_name(c.format));
    EXPECT_EQ(g.format, c.format);
    EXPECT_EQ(g.reserved_tracks, c.reserved_tracks);
    EXPECT_EQ(g.reserved_blocks, c.reserved_blocks);
    EXPECT_EQ(g.block_size, c.block_size);
    EXPECT_EQ(g.directory_blocks, c.directory_blocks);
    EXPECT_EQ(g.sector_offset, c.sector_offset);
    EXPECT_EQ(g.tracks, c.tracks_after);
    EXPECT_EQ(g.extended, 1);
    EXPECT_EQ(g.loaded, 1);
    // "test" is the creator text that BuildDsk writes at header offset 0x22.
    EXPECT_STREQ(g.creator, "test");
  }
}

// With nine 512-byte sectors per track, each track holds 4.5 blocks, so 40 tracks give blocks 0 to
// 179. Block 0 is ids 0x41 and 0x42, though 0x42 is stored third physically.
TEST(DskImage, BlocksFollowSectorIdsNotPhysicalOrderAndCrossTracks) {
  Layout layout;
  layout.ids = {0x41, 0x46, 0x42, 0x47, 0x43, 0x48, 0x44, 0x49, 0x45};
  Image image(ParseCopy(BuildDsk(layout)));
  ASSERT_TRUE(image);
  uint8_t block[1024];
  ASSERT_EQ(dsk_read_block(image.get(), 0, block, sizeof(block)), 1024u);
  EXPECT_EQ(block[0], 0x41);
  EXPECT_EQ(block[512], 0x42);
  // Block 4 is the last sector of track 0 and the first of track 1.
  ASSERT_EQ(dsk_read_block(image.get(), 4, block, sizeof(block)), 1024u);
  EXPECT_EQ(block[0], 0x49);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[512], 0x41);
  EXPECT_EQ(block[513], 1);
  int track = -1, slot = -1;
  // The slot counts in id order: 0x49 is the ninth id (slot 8), though it is the eighth entry
  // physically.
  EXPECT_EQ(dsk_locate(image.get(), 4, &track, &slot), 0);
  EXPECT_EQ(track, 0);
  EXPECT_EQ(slot, 8);
  EXPECT_EQ(dsk_locate(image.get(), 179, &track, &slot), 0);
  EXPECT_EQ(dsk_locate(image.get(), 180, &track, &slot), -1);
  // Reading past the last block copies nothing and returns 0.
  EXPECT_EQ(dsk_read_block(image.get(), 180, block, sizeof(block)), 0u);
}

// A fresh data image defaults to 40 tracks when given 0. A 700-byte write fills sector one and 188
// bytes of sector two, and the rest of that sector, bytes 700 to 1023, becomes 0x1A.
TEST(DskImage, WritePadsTheLastSectorAndStopsPastTheDisc) {
  Image image(dsk_new(DSK_KIND_DATA, 0, nullptr, nullptr));
  ASSERT_TRUE(image);
  const std::string big(2048, 'y');
  EXPECT_EQ(dsk_write_block(image.get(), 5, big.data(), big.size()), 1024u) << "at most one block per call";
  const std::string data(700, 'x');
  EXPECT_EQ(dsk_write_block(image.get(), 6, data.data(), data.size()), 700u);
  uint8_t block[1024];
  ASSERT_EQ(dsk_read_block(image.get(), 6, block, sizeof(block)), 1024u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(block), 700), data);
  for (int i = 700; i < 1024; i++) ASSERT_EQ(block[i], 0x1A) << i;
  ASSERT_EQ(dsk_read_block(image.get(), 7, block, sizeof(block)), 1024u);
  // Unwritten sectors of a fresh image hold 0xE5.
  EXPECT_EQ(block[0], 0xE5) << "the next block is untouched";
  EXPECT_EQ(dsk_write_block(image.get(), 180, data.data(), data.size()), 0u);
}

// Fresh images have no creator and are not loaded from a file. Once saved, every track-size byte
// is 0x13 (19 × 256 = 4864 bytes per track), a 0 ends the table, and the reparsed image reports
// the creator written by the save.
TEST(DskImage, FreshImagesSaveExtendedWithFixedSizes) {
  struct Case {
    int kind, tracks, format, reserved_blocks;
    size_t size;
  } cases[] = {
      {DSK_KIND_DATA, 0, DSK_FORMAT_DATA, 0, 194816},
      {DSK_KIND_DATA, 42, DSK_FORMAT_DATA, 0, 256 + 42 * 4864},
      {DSK_KIND_SYSTEM, 0, DSK_FORMAT_SYSTEM, 9, 194816},
  };
  for (const Case &c : cases) {
    Image image(dsk_new(c.kind, c.tracks, nullptr, nullptr));
    ASSERT_TRUE(image);
    DSK_GEOMETRY g = Geometry(image.get());
    EXPECT_EQ(g.format, c.format);
    EXPECT_EQ(g.loaded, 0);
    EXPECT_EQ(g.extended, 1);
    EXPECT_STREQ(g.creator, "");
    int result = 0;
    const std::string saved = SaveToBytes(image.get(), &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(saved.size(), c.size);
    EXPECT_EQ(saved.compare(0, 34, "EXTENDED CPC DSK File\r\nDisk-Info\r\n"), 0);
    // Eight bytes are compared, so the creator must be followed by a NUL in the header.
    EXPECT_EQ(saved.compare(0x22, 8, std::string("Tollund\0", 8)), 0);
    const int tracks = c.tracks ? c.tracks : 40;
    for (int i = 0; i < tracks; i++) ASSERT_EQ(uint8_t(saved[0x34 + i]), 0x13) << i;
    EXPECT_EQ(saved[0x34 + tracks], 0);
    Image again(ParseCopy(saved));
    ASSERT_TRUE(again);
    g = Geometry(again.get());
    EXPECT_EQ(g.format, c.format);
    EXPECT_EQ(g.reserved_blocks, c.reserved_blocks);
    EXPECT_STREQ(g.creator, "Tollund");
  }
  // Kind 1 and 81 tracks are both refused and return null.
  EXPECT_EQ(dsk_new(1, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(dsk_new(DSK_KIND_DATA, 81, nullptr, nullptr), nullptr);
}

// A standard image stores no sector lengths, so the length comes from size code 2 (128 << 2 =
// 512). Block 1 is ids 0xC3 and 0xC4, because blocks follow id order. After saving, the first
// sector entry at 256 + 0x18 carries the length 512 in bytes 6 and 7.
TEST(DskImage, StandardImageReadsBySizeCodeAndSavesLengthsInExtendedForm) {
  Layout layout;
  layout.extended = false;
  Image image(ParseCopy(BuildDsk(layout)));
  ASSERT_TRUE(image);
  EXPECT_EQ(Geometry(image.get()).extended, 0);
  uint8_t block[1024];
  ASSERT_EQ(dsk_read_block(image.get(), 1, block, sizeof(block)), 1024u);
  EXPECT_EQ(block[0], 0xC3);
  EXPECT_EQ(block[512], 0xC4);
  int result = 0;
  const std::string saved = SaveToBytes(image.get(), &result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(saved.size(), 194816u);
  EXPECT_EQ(saved.compare(0, 8, "EXTENDED"), 0);
  const size_t first_entry = 256 + 0x18;
  EXPECT_EQ(uint8_t(saved[first_entry + 6]) | uint8_t(saved[first_entry + 7]) << 8, 512);
  Image again(ParseCopy(saved));
  ASSERT_TRUE(again);
  EXPECT_EQ(Geometry(again.get()).extended, 1);
  ASSERT_EQ(dsk_read_block(again.get(), 1, block, sizeof(block)), 1024u);
  EXPECT_EQ(block[512], 0xC4);
}

// Track-size entries run track by track with sides inside (index = track × sides + side). With two
// sides, 3 absent entries cover track 38's second side and both sides of track 39, so 39 tracks
// remain. Four absent entries also remove track 38, leaving 38.
TEST(DskImage, TrailingAbsentTracksLowerTheTrackCount) {
  struct Case {
    int sides, absent, tracks_after;
  } cases[] = {{1, 3, 37}, {2, 3, 39}, {2, 4, 38}};
  for (const Case &c : cases) {
    Layout layout;
    layout.sides = c.sides;
    std::string file = BuildDsk(layout);
    const int entries = 40 * c.sides;
    for (int i = entries - c.absent; i < entries; i++) file[0x34 + i] = 0;
    // The file is cut to the tracks still present, so the data matches the table.
    file.resize(256 + (entries - c.absent) * 4864);
    Image image(ParseCopy(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(Geometry(image.get()).tracks, c.tracks_after) << c.sides << " sides, " << c.absent << " absent";
  }
}

TEST(DskImage, FileSizeLimits) {
  test_support::ScratchFolder folder;
  struct Case {
    size_t size;
    bool opens;
  } cases[] = {{860416, true}, {860417, false}, {256, false}, {257, true}};
  for (const Case &c : cases) {
    std::string file = BuildDsk(Layout{});
    file.resize(c.size, '\0');
    const std::string path = folder.File("limit.dsk");
    ASSERT_TRUE(test_support::WriteWholeFile(path, file));
    EXPECT_EQ(OpenFile(path) != nullptr, c.opens) << c.size;
  }
}

// Damaged files either are refused or open with every read and write kept inside the image.
TEST(DskImage, DamagedFilesAreRefusedOrStayInsideTheImage) {
  const std::string good = BuildDsk(Layout{});
  // These are the offsets of tracks 0 and 1 in the default layout: 256 header bytes, then 4864 per
  // track.
  const size_t track0 = 256, track1 = 256 + 4864;
  struct Case {
    const char *what;
    void (*damage)(std::string &);
    bool opens;
    int format;
  } cases[] = {
      {"wrong signature", [](std::string &f) { f[0] = 'X'; }, false, 0},
      {"three sides", [](std::string &f) { f[0x31] = 3; }, false, 0},
      {"no sides", [](std::string &f) { f[0x31] = 0; }, false, 0},
      {"81 tracks", [](std::string &f) { f[0x30] = 81; }, false, 0},
      {"size code 7 on track 0", [](std::string &f) { f[track0 + 0x14] = 7; }, true, DSK_FORMAT_UNKNOWN},
      {"size code 255 with no stored length",
       [](std::string &f) {
         // Track 1's first sector gets size code 255 and a stored length of 0, so neither gives a
         // usable length.
         f[track1 + 0x18 + 3] = char(255);
         f[track1 + 0x18 + 6] = f[track1 + 0x18 + 7] = 0;
       },
       true, DSK_FORMAT_DATA},
      {"30 sectors on track 0", [](std::string &f) { f[track0 + 0x15] = 30; }, true, DSK_FORMAT_UNKNOWN},
      {"255 sectors on track 1", [](std::string &f) { f[track1 + 0x15] = char(255); }, true, DSK_FORMAT_DATA},
      {"huge stored sector length",
       [](std::string &f) { f[track0 + 0x18 + 6] = f[track0 + 0x18 + 7] = char(0xFF); },
       true, DSK_FORMAT_DATA},
      {"file ends inside track 1", [](std::string &f) { f.resize(track1 + 1000); }, true, DSK_FORMAT_DATA},
      {"file ends inside a track block", [](std::string &f) { f.resize(track1 + 100); }, true, DSK_FORMAT_DATA},
      {"track size table past the file",
       [](std::string &f) {
         // Eighty tracks each claim 0xFF × 256 bytes, far more than the file holds.
         f[0x30] = 80;
         for (int i = 0; i < 80; i++) f[0x34 + i] = char(0xFF);
       },
       true, DSK_FORMAT_DATA},
  };
  for (const Case &c : cases) {
    std::string file = good;
    c.damage(file);
    Image image(ParseCopy(file));
    ASSERT_EQ(image != nullptr, c.opens) << c.what;
    if (!image) continue;
    EXPECT_EQ(Geometry(image.get()).format, c.format) << c.what;
    uint8_t block[2048];
    const uint8_t data[2048] = {1, 2, 3};
    // Block numbers up to 399 go past the 180 blocks of a 40-track disc, so out-of-range numbers
    // are tried as well. Return values are ignored here, since only staying inside the image
    // matters.
    for (uint32_t number = 0; number < 400; number++) {
      dsk_read_block(image.get(), number, block, sizeof(block));
      dsk_write_block(image.get(), number, data, 100);
    }
    int result = 0;
    const std::string saved = SaveToBytes(image.get(), &result);
    // Only a save that reported success must parse again.
    if (result) {
      Image again(ParseCopy(saved));
      EXPECT_TRUE(again) << c.what;
    }
  }
}

// Both reference discs are standard, single-sided data discs of 42 tracks.
TEST(DskImage, OpensTheReferenceDiscs) {
  for (const char *name : {"romdump.dsk", "cpcrogue.dsk"}) {
    Image image = OpenFile(test_support::SharedFile(std::string("testdata/media/dsk/") + name));
    ASSERT_TRUE(image) << name;
    const DSK_GEOMETRY g = Geometry(image.get());
    EXPECT_EQ(g.format, DSK_FORMAT_DATA);
    EXPECT_EQ(g.extended, 0);
    EXPECT_EQ(g.tracks, 42);
    EXPECT_EQ(g.sides, 1);
  }
}
