// The Plus machines through kestrom-tool: a test cartridge of our own (wrapped by kestrom-tool cartridge) shows
// the ASIC's palette, sprite, soft scroll, split screen and raster interrupts in its picture, its register
// read-backs in RAM and its DMA's sound registers in a saved snapshot; the snapshot runs on with the same
// picture; bad cartridges are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine_tool_run.h"
#include "png_picture.h"

using test_support::ScratchFolder;

namespace {

using cpc_test::Picture;
using cpc_test::Quote;
using cpc_test::ToolRun;

// Colours as the screenshot stores them, 0xRRGGBB with each channel either 0 or 0xF0, so exact
// equality works for every pixel checked below.
constexpr uint32_t kBlue = 0x0000F0, kWhite = 0xF0F0F0, kYellow = 0xF0F000, kRed = 0xF00000, kGreen = 0x00F000,
                   kMagenta = 0xF000F0;

std::string Tool() { return std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool"; }
std::string Program(const std::string &name) { return std::string(ARNOLD_PROGRAMS_DIR) + "/" + name; }

// Every run uses the arnold engine unthrottled, so frame or second limits end it, not wall time;
// relative names such as plus.cpr are found in the scratch folder, where SetUp puts the wrapped
// cartridge.
ToolRun Arnold(const std::string &arguments, const ScratchFolder &folder) {
  return cpc_test::RunEngineTool("--engine arnold --unthrottled " + arguments, folder);
}

// Output is discarded and system's raw status is returned, so an exit code of 1 comes back as 1 <<
// 8, as the cartridge info check expects.
int Shell(const std::string &command) { return system((command + " >/dev/null 2>&1").c_str()); }

// Picture coordinates of a display pixel: the display starts 4 characters and 35 lines into the picture,
// which doubles every line.
int X(int display_x) { return 64 + display_x; }
int Y(int display_line) { return (35 + display_line) * 2; }

class ArnoldPlus : public testing::Test {
 protected:
  void SetUp() override {
    // The test program is wrapped into a fresh plus.cpr before each test, so every test starts
    // from the same unmodified cartridge.
    ASSERT_EQ(Shell(Tool() + " cartridge wrap " + Quote(folder.File("plus.cpr")) + " " + Quote(Program("PLUS.BIN"))), 0);
  }
  ScratchFolder folder;
};

TEST_F(ArnoldPlus, TestCartridgeShowsTheAsicFeatures) {
  // One run yields the screenshot, the RAM dump and the snapshot, so all three describe the same
  // moment after 40 frames.
  ToolRun run = Arnold("--model 6128 --cartridge plus.cpr --frames 40 --screenshot plus.png --dump-ram ram.bin "
                       "--save-snapshot plus.sna",
                       folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = cpc_test::ReadPng(folder.File("plus.png"));
  ASSERT_EQ(picture.width, 768);
  ASSERT_EQ(picture.height, 540);
  const struct {
    const char *what;
    int x, y;
    uint32_t colour;
  } pixels[] = {
      {"background", X(200), Y(50), kBlue},
      {"top border", 10, 20, kGreen},
      {"border above the raster line", 10, Y(140), kGreen},
      {"border below the raster line", 10, Y(160), kMagenta},
      {"bottom border", 10, Y(220), kMagenta},
      {"left of the scrolled stripe", X(83), Y(50), kBlue},
      {"scrolled stripe", X(84), Y(50), kRed},
      {"scrolled stripe's end", X(91), Y(50), kRed},
      {"right of the scrolled stripe", X(92), Y(50), kBlue},
      {"sprite's first pixel", X(320), Y(100), kWhite},
      {"sprite's last pixel", X(351), Y(115), kWhite},
      {"right of the sprite", X(352), Y(105), kBlue},
      {"below the sprite", X(330), Y(116), kBlue},
      {"above the split", X(300), Y(175), kBlue},
      {"below the split", X(300), Y(190), kYellow},
      {"no stripe below the split", X(86), Y(190), kYellow},
  };
  // Each failure names the feature and its picture coordinates, so a wrong pixel shows which ASIC
  // feature broke.
  for (const auto &p : pixels)
    EXPECT_EQ(picture.At(p.x, p.y), p.colour) << p.what << std::hex << " at " << std::dec << p.x << "," << p.y;

  const std::string ram = test_support::ReadWholeFile(folder.File("ram.bin"));
  ASSERT_EQ(ram.size(), 128u * 1024);
  // The cartridge program stores its register read-backs from &8000 on, one byte per check.
  EXPECT_EQ(uint8_t(ram[0x8000]), 0xFF) << "SPLT reads back what was written";
  EXPECT_EQ(uint8_t(ram[0x8001]), 63) << "an analogue input keeps its value";
  // 320 is the sprite's X, as its first pixel at X(320) shows; only the low byte, 320 & 0xFF = 64,
  // is read back.
  EXPECT_EQ(uint8_t(ram[0x8002]), 320 & 0xFF) << "MAG reads back as X low";

  const std::string snapshot = test_support::ReadWholeFile(folder.File("plus.sna"));
  // A 256-byte header, 128 KB of RAM, an 8-byte chunk header and a 2295-byte CPC+ chunk: 133631
  // bytes in all.
  ASSERT_EQ(snapshot.size(), 256u + 128 * 1024 + 8 + 2295);
  EXPECT_EQ(snapshot[0x6D], 4) << "6128 Plus";
  // Sound registers are stored from header offset 0x5B on, so register 8 sits at 0x63.
  EXPECT_EQ(uint8_t(snapshot[0x5B + 0]), 0x55) << "DMA wrote sound register 0";
  EXPECT_EQ(uint8_t(snapshot[0x5B + 8]), 0x0F) << "DMA wrote sound register 8";
  // The CPC+ chunk starts right after header and RAM, at 131328: four bytes of id, then its size
  // from chunk + 4, then its data from chunk + 8, where the pen and lock offsets are counted.
  const size_t chunk = 256 + 128 * 1024;
  EXPECT_EQ(snapshot.substr(chunk, 4), "CPC+");
  EXPECT_EQ(uint8_t(snapshot[chunk + 8 + 0x880]), 0x0F) << "pen 0: blue";
  EXPECT_EQ(uint8_t(snapshot[chunk + 8 + 0x8F6]), 1) << "unlocked";

  // The snapshot, with the cartridge in place again, continues with the same picture.
  ToolRun again = Arnold("--cartridge plus.cpr --snapshot plus.sna --frames 4 --screenshot again.png", folder);
  ASSERT_EQ(again.status, 0) << again.err;
  const Picture continued = cpc_test::ReadPng(folder.File("again.png"));
  // The whole RGB buffer must match, not only the sampled pixels, so any state the snapshot loses
  // shows up here.
  EXPECT_TRUE(continued.rgb == picture.rgb);
}

TEST_F(ArnoldPlus, BadCartridgesAreRefusedWithTheirReason) {
  const std::string good = test_support::ReadWholeFile(folder.File("plus.cpr"));
  // A 12-byte RIFF header, one 8-byte chunk header and one 16384-byte page: the 16404 bytes that
  // the size message quotes.
  ASSERT_EQ(good.size(), 12u + 8 + 16384);
  // Overwrites bytes in place, keeping the length, so each case breaks exactly one field.
  auto with = [&](size_t offset, const std::string &bytes) {
    std::string changed = good;
    changed.replace(offset, bytes.size(), bytes);
    return changed;
  };
  std::string page1 = good;
  // The chunk id starts at offset 12, so byte 15 is its last digit.
  page1[15] = '1';  // "cb01": no page 0
  // Dropping 16 bytes and rewriting the RIFF size to length - 8 (16388 - 8 = 16380) keeps the
  // header consistent, so only the page-size check can fail.
  std::string short_page = good.substr(0, good.size() - 16);
  short_page[4] = char(short_page.size() - 8);
  short_page[5] = char((short_page.size() - 8) >> 8);
  short_page[16] = char(0xF0), short_page[17] = char(0x3F);  // 16368 bytes
  const struct {
    const char *name;
    std::string content;
    const char *message;
  } cases[] = {
      {"text.cpr", "just some text", "is not a cartridge (no RIFF header)"},
      {"size.cpr", with(4, std::string("\x10\x00\x00\x00", 4)), "has a RIFF size of 16 that does not match its length of 16404 bytes"},
      {"form.cpr", with(8, "WAVE"), "is not a cartridge (the RIFF form is not AMS!)"},
      {"lying.cpr", with(16, std::string("\x00\x80\x00\x00", 4)),
       "has a chunk 'cb00' of 32768 bytes at offset 12 that runs past the end of the file"},
      {"short.cpr", short_page, "has a page chunk 'cb00' of 16368 bytes instead of 16384"},
      {"many.cpr", with(14, "40"), "has too many pages (chunk 'cb40'; pages go from cb00 to cb31)"},
      {"nopage0.cpr", page1, "has no page 0 (chunk cb00), so the machine would have nothing to start"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::WriteWholeFile(folder.File(c.name), c.content));
    ToolRun run = Arnold(std::string("--frames 2 --screenshot out.png --cartridge ") + c.name, folder);
    // Status 1 marks a file that fails, and the check after it shows that no screenshot was
    // written.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("kestrom-tool: cartridge '") + c.name + "' " + c.message + "\n");
    EXPECT_TRUE(test_support::ReadWholeFile(folder.File("out.png")).empty());
    // The cartridge info command refuses the same files.
    EXPECT_EQ(Shell(Tool() + " cartridge info " + Quote(folder.File(c.name))), 1 << 8);
  }
}

TEST_F(ArnoldPlus, SnapshotsWithLyingChunksAreRefused) {
  ASSERT_EQ(Arnold("--cartridge plus.cpr --frames 3 --save-snapshot plus.sna", folder).status, 0);
  const std::string good = test_support::ReadWholeFile(folder.File("plus.sna"));
  const size_t chunk = 256 + 128 * 1024;
  ASSERT_GT(good.size(), chunk + 8);
  std::string lying = good, short_plus = good.substr(0, chunk + 8 + 100), bad_version = good;
  // The stored size 2295 is 0x08F7; changing its second byte to 0x7F makes 0x7FF7 = 32759, the
  // figure in the message.
  lying[chunk + 5] = char(0x7F);  // 32 KB more than the file holds
  // The chunk is cut to 100 bytes and its size set to 100, so size and length agree and only the
  // CPC+ size check fails.
  short_plus[chunk + 4] = 100, short_plus[chunk + 5] = 0;
  // Byte 0x10 of the header holds the snapshot version.
  bad_version[0x10] = 7;
  const struct {
    const char *name;
    std::string content;
    const char *message;
  } cases[] = {
      {"lying.sna", lying, "has a chunk 'CPC+' of 32759 bytes where only 2295 are left"},
      {"short.sna", short_plus, "has a CPC+ chunk of 100 bytes instead of 2295"},
      {"version.sna", bad_version, "has version 7 (versions 1 to 3 are read)"},
      {"cut.sna", good.substr(0, 256 + 1000), "is shorter than its 128 KB of RAM"},
      {"text.sna", "MV - SNX", "is not a snapshot"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::WriteWholeFile(folder.File(c.name), c.content));
    ToolRun run = Arnold(std::string("--frames 2 --cartridge plus.cpr --snapshot ") + c.name, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("kestrom-tool: snapshot '") + c.name + "' " + c.message + "\n");
  }
}

}  // namespace
