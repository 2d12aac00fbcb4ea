// The engine's DSK reader and writer with its limits, disc formats and blank discs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "emu/caprice32/disc_image.h"
#include "fdc_test_images.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fdc_test::ExtendedImage;
using fdc_test::kTrackC;
using fdc_test::StandardImage;
using fdc_test::TestSector;

// Exercises the disc image loader, saver and blank-disc builder on one heap-held DiscDrive per
// test, feeding it standard and extended DSK images generated by the fdc_test builders. Every load
// goes through the fixture's Load, which routes the loader's report lines into Messages, so a
// refused image can be checked for its "ERROR" text. Refused images must leave the drive empty and
// the head where it was. Accepted images are checked track by track and sector by sector. Shared
// discs are also round-tripped through disc_save_buffer and compared by what cpmtools lists and
// copies from both files.
struct Messages {
  std::string text;
  CpcReporter reporter{[](void *user, const char *line) { static_cast<Messages *>(user)->text += line; }, this};
};

class DiscImageTest : public ::testing::Test {
 protected:
  // Ejects whatever the last load or disc_new left in the drive, even when an assertion ended the
  // test early.
  void TearDown() override { disc_eject(m_drive.get()); }
  DiscDrive &drive() { return *m_drive; }
  // Loads from memory with the fixture's reporter, so every report line of this load is appended
  // to messages.text; returns the loader's DISC_ result code.
  int Load(const Bytes &image) { return disc_load_buffer(m_drive.get(), image.data(), image.size(), &messages.reporter); }

  Messages messages;
  std::unique_ptr<DiscDrive> m_drive = std::make_unique<DiscDrive>();
};

// Builds count sectors for one track with ids 1 to count, all sharing one size code and stated
// size; Sectors(3) gives ids 1, 2, 3 of 512 bytes with code 2.
std::vector<TestSector> Sectors(int count, uint8_t size_code = 2, uint16_t size = 512) {
  std::vector<TestSector> sectors;
  for (int index = 0; index < count; ++index)
    sectors.push_back({kTrackC, 0, uint8_t(index + 1), size_code, 0, 0, size});
  return sectors;
}

// Takes the image by value, so each case patches its own copy and the shared good image stays
// intact.
Bytes WithByte(Bytes image, size_t offset, uint8_t value) {
  image[offset] = value;
  return image;
}

// Drops the last drop bytes of a copy; drop must not exceed the image size.
Bytes Truncated(Bytes image, size_t drop) {
  image.resize(image.size() - drop);
  return image;
}

TEST_F(DiscImageTest, BadImagesAreRefusedAndLeaveTheDriveEmpty) {
  const Bytes good = StandardImage(40, 1, 9, 2);
  // Byte 49 of a DSK header is the side count, so the side cases patch it. 256 + 5 × 0x1300 is the
  // sixth Track-Info block when each track is a 0x100 header plus 9 × 512 data bytes. Elsewhere 29
  // sectors load, so 30 is the first count refused.
  struct Case {
    const char *what;
    Bytes image;
    int result;
  } cases[] = {
      {"empty file", {}, DISC_BAD_IMAGE},
      {"header only, cut short", Bytes(good.begin(), good.begin() + 200), DISC_BAD_IMAGE},
      {"bad signature", WithByte(good, 0, 'X'), DISC_BAD_IMAGE},
      {"three sides", WithByte(good, 49, 3), DISC_BAD_SIDES},
      {"no sides", WithByte(good, 49, 0), DISC_BAD_SIDES},
      {"standard, more sides than fit", WithByte(StandardImage(2, 1, 9, 2), 49, 0x81), DISC_BAD_SIDES},
      {"missing Track-Info", WithByte(good, 256 + 5 * 0x1300, 'X'), DISC_BAD_IMAGE},
      {"30 sectors", ExtendedImage(2, 1, Sectors(30, 0, 128)), DISC_TOO_MANY_SECTORS},
      {"30 sectors, standard", StandardImage(2, 1, 30, 0), DISC_TOO_MANY_SECTORS},
      {"last track cut short", Truncated(good, 1), DISC_BAD_IMAGE},
      {"extended track cut short", Truncated(ExtendedImage(3, 1, Sectors(9)), 100), DISC_BAD_IMAGE},
      {"standard track size below its block", StandardImage(2, 1, 0, 2, 100), DISC_BAD_IMAGE},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // A non-zero head position shows that a refused load leaves current_track untouched.
    drive().current_track = 7;
    // Cleared per case so the ERROR search only sees this case's report.
    messages.text.clear();
    EXPECT_EQ(Load(test.image), test.result);
    EXPECT_FALSE(drive().inserted);
    EXPECT_EQ(drive().track[0][0].sectors, 0);
    EXPECT_EQ(drive().current_track, 7);
    EXPECT_NE(messages.text.find("ERROR"), std::string::npos);
  }
}

TEST_F(DiscImageTest, LimitsThatLoad) {
  // More tracks than a drive holds: the rest are left out.
  ASSERT_EQ(Load(StandardImage(103, 1, 1, 0)), DISC_OK);
  // 103 tracks in the image, 102 kept: indices 0 to 101, and the last kept track still has its one
  // sector.
  EXPECT_EQ(drive().tracks, 102);
  EXPECT_EQ(drive().track[101][0].sectors, 1);
  // Extended images ignore bit 7 of the side count; a zero size entry is an unformatted track.
  Bytes image = ExtendedImage(3, 2, Sectors(29, 0, 128), {31, 31, 0, 31, 31, 31});
  // Sets bit 7 of the side count, turning 2 into 0x82; the same bit makes the standard image in
  // the refusal table fail.
  image[49] |= 0x80;
  ASSERT_EQ(Load(image), DISC_OK);
  // sides reads 1 while both sides loaded, as track[0][1] shows.
  EXPECT_EQ(drive().sides, 1);
  EXPECT_EQ(drive().track[0][1].sectors, 29);
  // The third size-table entry, track 1 side 0, is zero, so that track has no sectors while the
  // entry after it still loads.
  EXPECT_EQ(drive().track[1][0].sectors, 0);
  EXPECT_EQ(drive().track[1][1].sectors, 29);
  // The fourth sector starts 3 × 128 = 384 bytes into track 1 side 1, and its first byte matches
  // the builder's pattern for that position.
  EXPECT_EQ(drive().track[1][1].sector[3].data[0], fdc_test::PatternByte(1, 1, 3 * 128));
}

TEST_F(DiscImageTest, SectorDataStaysInsideItsTrack) {
  // A standard image declaring sectors larger than its track: the sizes are cut at the block's end.
  ASSERT_EQ(Load(StandardImage(1, 1, 3, 0xFF, 256 + 1000)), DISC_OK);
  const DiscTrack &track = drive().track[0][0];
  // Size code 0xFF with a 256 + 1000 byte track block: the 1000 data bytes all go to the first
  // sector, the second gets 0, and the third's data points at the block's end.
  EXPECT_EQ(track.size, 1000u);
  EXPECT_EQ(track.sector[0].size, 1000u);
  EXPECT_EQ(track.sector[1].size, 0u);
  EXPECT_EQ(track.sector[2].data, track.data + 1000);
  // Extended entries stating more data than the track holds.
  ASSERT_EQ(Load(ExtendedImage(1, 1, Sectors(2, 2, 0x1800), {3})), DISC_OK);
  // A size-table entry of 3 means 768 bytes, 256 of them Track-Info; of two stated 0x1800-byte
  // sectors, the first keeps 512 and the second none.
  EXPECT_EQ(drive().track[0][0].sector[0].size, 512u);
  EXPECT_EQ(drive().track[0][0].sector[1].size, 0u);
}

TEST_F(DiscImageTest, SharedDiscsSurviveTheWriterForCpmTools) {
  for (const char *name : {"romdump.dsk", "cpcrogue.dsk"}) {
    SCOPED_TRACE(name);
    const std::string path = test_support::SharedFile(std::string("testdata/media/dsk/") + name);
    ASSERT_EQ(disc_load_file(&drive(), path.c_str(), nullptr), DISC_OK);
    Bytes image;
    // Writes the loaded drive back to memory; the bytes go to a scratch file because cpmtools
    // reads from files.
    ASSERT_TRUE(disc_save_buffer(&drive(), &image));
    test_support::ScratchFolder folder;
    const std::string copy = folder.File("copy.dsk");
    ASSERT_TRUE(test_support::WriteWholeFile(copy, std::string(image.begin(), image.end())));
    // Runs cpmls, then cpmcp of every user-0 .bin file to stdout, with the cpcdata format, and
    // collects all output. The pipe must close with status 0, so a failing tool fails the test.
    auto listing = [](const std::string &file) {
      std::string text;
      FILE *pipe = popen(("cpmls -f cpcdata '" + file + "' && cpmcp -f cpcdata '" + file + "' 0:*.bin /dev/stdout")
                             .c_str(), "r");
      char buffer[4096];
      size_t got;
      while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      EXPECT_TRUE(pipe && pclose(pipe) == 0);
      return text;
    };
    // Equal output means the written image keeps the directory and those files' bytes as cpmtools
    // reads them from the original.
    EXPECT_EQ(listing(copy), listing(path));
  }
  // A missing path gives DISC_FILE_NOT_FOUND rather than a bad-image code.
  EXPECT_EQ(disc_load_file(&drive(), "/nonexistent/disc.dsk", &messages.reporter), DISC_FILE_NOT_FOUND);
}

TEST_F(DiscImageTest, UserFormats) {
  DiscFormat format;
  // The fields are name, tracks, sides, sectors, size code, gap and filler, then sector ids side
  // by side; numbers may be decimal or 0x-hex. Ten ids fill side 0, and 0x11 starts side 1.
  ASSERT_TRUE(disc_parse_format("Big,80,2,10,2,0x2A,0xE5,1,2,3,4,5,6,7,8,9,10,0x11", &format));
  EXPECT_STREQ(format.name, "Big");
  EXPECT_EQ(format.tracks, 80);
  EXPECT_EQ(format.sides, 2);
  EXPECT_EQ(format.sectors, 10);
  EXPECT_EQ(format.gap, 0x2A);
  EXPECT_EQ(format.ids[0][9], 10);
  EXPECT_EQ(format.ids[1][0], 0x11);
  EXPECT_EQ(format.ids[1][1], 2);   // missing ids count up
  // With no ids given, side 0 gets 1 to 9; a filler of 229 is 0xE5 in decimal.
  ASSERT_TRUE(disc_parse_format("Short,40,1,9,2,82,229", &format));
  EXPECT_EQ(format.ids[0][8], 9);
  EXPECT_EQ(format.filler, 229);

  // Refused: an empty text or name, a 40-character name, 0 or 103 tracks, 3 sides, 30 sectors,
  // size codes 0 and 7, gap 0, filler 256, a missing filler, and text where a number belongs.
  for (const char *bad : {"", "NoFields", ",40,1,9,2,82,229", "0123456789012345678901234567890123456789,40,1,9,2,82,229",
                          "T,0,1,9,2,82,229", "T,103,1,9,2,82,229", "T,40,3,9,2,82,229", "T,40,1,30,2,82,229",
                          "T,40,1,9,0,82,229", "T,40,1,9,7,82,229", "T,40,1,9,2,0,229", "T,40,1,9,2,82,256",
                          "T,40,1,9,2,82", "T,40,1,9,2,82,229,1,x", "T,forty,1,9,2,82,229"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(disc_parse_format(bad, &format));
  }
}

TEST_F(DiscImageTest, BlankDiscsFollowTheirFormat) {
  // Built-in format 1 gives 40 tracks of nine 512-byte sectors filled with 0xE5; the checks read
  // the last track.
  ASSERT_EQ(disc_new(&drive(), disc_builtin_format(1), kDiscDefaultMaxTrackSize), DISC_OK);
  EXPECT_TRUE(drive().inserted);
  EXPECT_EQ(drive().tracks, 40);
  const DiscTrack &track = drive().track[39][0];
  ASSERT_EQ(track.sectors, 9);
  // id[0] carries the track number, 39 on the last track.
  EXPECT_EQ(track.sector[1].id[0], 39);
  EXPECT_EQ(track.sector[1].id[2], 0x46);
  EXPECT_EQ(track.sector[8].data[511], 0xE5);

  DiscFormat format;
  // This format has 3 tracks, 2 sides, and 2 sectors of size code 1 (256 bytes), with gap 10 and
  // filler 0x33. Side 0 gets ids 5 and 6, side 1 gets 7 and 8, so sector 1 of track 2 side 1 has
  // side byte 1 and id 8.
  ASSERT_TRUE(disc_parse_format("Two sides,3,2,2,1,10,0x33,5,6,7,8", &format));
  ASSERT_EQ(disc_new(&drive(), &format, kDiscDefaultMaxTrackSize), DISC_OK);
  EXPECT_EQ(drive().track[2][1].sector[1].id[1], 1);
  EXPECT_EQ(drive().track[2][1].sector[1].id[2], 8);
  EXPECT_EQ(drive().track[2][1].sector[1].size, 256u);
  EXPECT_EQ(drive().track[2][1].sector[0].data[0], 0x33);

  // A format whose tracks do not fit is refused.
  ASSERT_TRUE(disc_parse_format("Too big,40,1,10,2,82,229", &format));
  // Ten 512-byte sectors with gap 82 do not fit kDiscDefaultMaxTrackSize. The refusal leaves the
  // drive empty, and saving an empty drive fails.
  EXPECT_EQ(disc_new(&drive(), &format, kDiscDefaultMaxTrackSize), DISC_BAD_IMAGE);
  EXPECT_FALSE(drive().inserted);
  Bytes image;
  EXPECT_FALSE(disc_save_buffer(&drive(), &image));
}

}  // namespace
