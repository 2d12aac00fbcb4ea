// The engine's configuration (both stores, every check, user formats) and its argument list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emu/caprice32/engine_config.h"
#include "emu/caprice32/engine_zip.h"
#include "platform/settings_store.h"
#include "test_support.h"

namespace {

using Values = std::map<std::string, std::string>;  // "section/key" -> value

// Checks that engine_config_read turns a key/value store into a validated EngineConfig. Every
// out-of-range or unreadable value falls back to its default, and path defaults hang off the given
// folder. It then covers the two stores behind engine_config_load: a cap32.cfg file in the folder
// and a settings store below a configurable key. The lookup here serves a map keyed "section/key"
// through the void* user pointer and returns false for absent keys, so the reader keeps its
// defaults. The second half drives engine_process_arguments with recording loaders to see which
// disc, snapshot and tape arguments load, including disc images taken from zip archives.
bool MapLookup(void *user, const char *section, const char *key, std::string *value) {
  const Values &values = *static_cast<const Values *>(user);
  auto found = values.find(std::string(section) + "/" + key);
  if (found == values.end()) return false;
  *value = found->second;
  return true;
}

// The map is only read by MapLookup, so the const_cast just fits the void* parameter. The fixed
// /cfg folder makes path defaults predictable, e.g. snapshot.path becomes /cfg/snap.
EngineConfig Read(const Values &values, const std::string &folder = "/cfg") {
  EngineConfig config;
  engine_config_read(&config, MapLookup, const_cast<Values *>(&values), folder);
  return config;
}

TEST(EngineConfigTest, EmptyStoreGivesTheDefaultsOnTheFolder) {
  EngineConfig config = Read({});
  // With no keys every field is its default: model 2 with 128 KB, and each media path is the
  // folder plus its own subfolder.
  EXPECT_EQ(config.model, 2);
  EXPECT_EQ(config.jumpers, 0x1E);
  EXPECT_EQ(config.ram_size, 128u);
  EXPECT_EQ(config.speed, 4);
  EXPECT_EQ(config.scr_style, 1);
  EXPECT_EQ(config.scr_window, 0);
  EXPECT_EQ(config.max_track_size, 5990);
  EXPECT_EQ(config.snapshot.path, "/cfg/snap");
  EXPECT_EQ(config.drive_a.path, "/cfg/disk");
  EXPECT_EQ(config.drive_b.path, "/cfg/disk");
  EXPECT_EQ(config.tape.path, "/cfg/tape");
  EXPECT_EQ(config.printer_file, "/cfg/printer.dat");
  EXPECT_EQ(config.sdump_path, "/cfg");
  EXPECT_EQ(config.sdump_file, "/cfg/screen.png");
  EXPECT_EQ(config.rom_path, "/cfg/rom");
  EXPECT_EQ(config.slots[7], "<amsdos.rom>");
  EXPECT_DOUBLE_EQ(engine_frame_time_ms(&config), 20.0);
}

TEST(EngineConfigTest, EachCheckAppliesOnReading) {
  struct Case {
    const char *key, *value;
    std::function<int(const EngineConfig &)> field;
    int expected;
  };
  // Each row reads a store holding only that key, so every other field stays at its default.
  // Out-of-range values are replaced by the default rather than clamped: speed 1 or 33 gives 4,
  // volume 101 gives 80, jumpers 255 give 0x1E, intensity 4 gives 10. RAM is masked, capped at 576
  // and raised to the model's minimum.
  const Case cases[] = {
      {"system/model", "1", [](auto &c) { return c.model; }, 1},
      {"system/model", "3", [](auto &c) { return c.model; }, 2},
      {"system/jumpers", "255", [](auto &c) { return c.jumpers; }, 0x1E},
      {"system/jumpers", "16", [](auto &c) { return c.jumpers; }, 0x10},
      {"system/ram_size", "576", [](auto &c) { return int(c.ram_size); }, 576},
      {"system/ram_size", "1024", [](auto &c) { return int(c.ram_size); }, 128},   // masks to 0, 6128 minimum
      {"system/ram_size", "704", [](auto &c) { return int(c.ram_size); }, 576},    // 0x2C0 is above 576
      {"system/ram_size", "100", [](auto &c) { return int(c.ram_size); }, 128},    // 64 on a 6128
      {"system/speed", "8", [](auto &c) { return c.speed; }, 8},
      {"system/speed", "1", [](auto &c) { return c.speed; }, 4},
      {"system/speed", "33", [](auto &c) { return c.speed; }, 4},
      {"system/speed", "fast", [](auto &c) { return c.speed; }, 4},
      {"system/printer", "3", [](auto &c) { return c.printer; }, 1},
      {"system/mf2", "2", [](auto &c) { return c.mf2; }, 0},
      {"video/scr_style", "3", [](auto &c) { return c.scr_style; }, 3},
      {"video/scr_style", "4", [](auto &c) { return c.scr_style; }, 0},
      {"video/scr_intensity", "4", [](auto &c) { return c.scr_intensity; }, 10},
      {"video/scr_intensity", "15", [](auto &c) { return c.scr_intensity; }, 15},
      {"video/scr_window", "3", [](auto &c) { return c.scr_window; }, 1},
      {"video/scr_tube", "1", [](auto &c) { return c.scr_tube; }, 1},
      {"sound/playback_rate", "5", [](auto &c) { return c.snd_playback_rate; }, 2},
      {"sound/playback_rate", "4", [](auto &c) { return c.snd_playback_rate; }, 4},
      {"sound/volume", "101", [](auto &c) { return c.snd_volume; }, 80},
      {"sound/volume", "0", [](auto &c) { return c.snd_volume; }, 0},
      {"sound/bits", "2", [](auto &c) { return c.snd_bits; }, 0},
      {"control/kbd_layout", "4", [](auto &c) { return c.kbd_layout; }, 0},
      {"control/kbd_layout", "2", [](auto &c) { return c.kbd_layout; }, 2},
      {"file/max_track_size", "6250", [](auto &c) { return c.max_track_size; }, 6250},
      {"file/drvA_zip", "1", [](auto &c) { return int(c.drive_a.zip); }, 1},
  };
  for (const Case &test : cases) {
    // Key and value go into the failure message, since many rows check the same field.
    EXPECT_EQ(test.field(Read({{test.key, test.value}})), test.expected) << test.key << "=" << test.value;
  }
}

TEST(EngineConfigTest, RamSizeOfASmallerModelKeepsItsMask) {
  // Model 0 has a 64 KB minimum, so the value 100 that reads as 128 on the default model reads as
  // 64 here.
  EXPECT_EQ(Read({{"system/model", "0"}, {"system/ram_size", "100"}}).ram_size, 64u);
  EXPECT_EQ(Read({{"system/model", "0"}, {"system/ram_size", "1"}}).ram_size, 64u);  // masks to 0
}

TEST(EngineConfigTest, SpeedSetsTheFrameTime) {
  EngineConfig fast = Read({{"system/speed", "8"}});
  // Frame time falls as speed rises: 20 ms at 4, 10 ms at 8. Speed 1 is out of range and reads as
  // 4, so it keeps 20 ms.
  EXPECT_DOUBLE_EQ(engine_frame_time_ms(&fast), 10.0);
  EngineConfig out_of_range = Read({{"system/speed", "1"}});
  EXPECT_DOUBLE_EQ(engine_frame_time_ms(&out_of_range), 20.0);
}

TEST(EngineConfigTest, DiscRomInSlot7IsAlwaysThere) {
  test_support::ScratchFolder folder;
  // A 16 KB file of zeros lets slot07 name a ROM that exists in rom_path.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("mydos.rom"), std::string(16384, '\0')));
  struct Case {
    const char *slot07, *expected;
  } cases[] = {
      {"mydos.rom", "mydos.rom"},
      {"missing.rom", "<amsdos.rom>"},
      {"<other.rom>", "<other.rom>"},
  };
  // A plain name is kept only when it exists in rom_path, and a missing one falls back to
  // <amsdos.rom>. An angle-bracketed name is kept without looking for a file.
  for (const Case &test : cases) {
    EngineConfig config = Read({{"rom/rom_path", folder.Path()}, {"rom/slot07", test.slot07}});
    EXPECT_EQ(config.slots[7], test.expected) << test.slot07;
  }
  // Other slots keep an angle-bracketed value as given.
  EXPECT_EQ(Read({{"rom/slot03", "<basic.rom>"}}).slots[3], "<basic.rom>");
}

TEST(EngineConfigTest, UserFormatsAreReadUntilTheFirstBadField) {
  EngineConfig config = Read({
      {"file/fmt02", "Big,80,2,9,2,82,229,1,2,3"},
      {"file/fmt03", "Bad,103,1,9,2,82,229"},
      {"file/fmt04", "Sectors,40,1,30,2,82,229"},
  });
  // fmt02 fills user_formats[0], fmt03 maps to slot 1 and fmt04 to slot 2. Their 103 tracks and 30
  // sectors exceed the format limits, so both slots stay unused.
  ASSERT_TRUE(config.user_format_used[0]);
  EXPECT_STREQ(config.user_formats[0].name, "Big");
  EXPECT_EQ(config.user_formats[0].tracks, 80);
  EXPECT_EQ(config.user_formats[0].sides, 2);
  EXPECT_EQ(config.user_formats[0].ids[0][2], 3);
  EXPECT_EQ(config.user_formats[0].ids[0][3], 4);  // missing ids count on
  EXPECT_FALSE(config.user_format_used[1]);
  EXPECT_FALSE(config.user_format_used[2]);
  EXPECT_FALSE(config.user_format_used[3]);  // not set
}

TEST(EngineConfigTest, FileStoreIsCap32CfgInTheFolder) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("cap32.cfg"),
                                           "[system]\r\nmodel=0\r\nspeed = 8\r\n[file]\r\ndrvA_file=game.dsk\r\n"));
  EngineConfig config;
  engine_config_load(&config, false, folder.Path().c_str());
  EXPECT_EQ(config.model, 0);
  EXPECT_EQ(config.speed, 8);
  EXPECT_EQ(config.drive_a.file, "game.dsk");
  // Only the file name is configured, so the drive path keeps its folder default.
  EXPECT_EQ(config.drive_a.path, folder.Path() + "/disk");
  // No file: the defaults.
  test_support::ScratchFolder empty;
  // The same config object comes back with the default model, so loading does not keep values from
  // an earlier load.
  engine_config_load(&config, false, empty.Path().c_str());
  EXPECT_EQ(config.model, 2);
}

TEST(EngineConfigTest, RegistryStoreIsBelowTheSettingsKey) {
  test_support::ScratchFolder folder;
  // The store is a scratch ini file; values written as an integer and as text are both read back.
  settings::Store store(folder.File("settings.ini"));
  settings::WriteInteger(store, "Software/Kestrom/Caprice32/system", "model", 1);
  settings::WriteText(store, "Software/Kestrom/Caprice32/video", "scr_style", "2");
  settings::WriteText(store, "Software/Kestrom/Caprice32/rom", "rom_path", folder.Path());
  engine_set_settings_store(&store);
  // An 81-character key is refused.
  EXPECT_FALSE(engine_set_settings_key(std::string(81, 'k').c_str()));
  // The backslash-separated key is looked up below Software with '/' separators, where the values
  // above were written.
  ASSERT_TRUE(engine_set_settings_key("Kestrom\\Caprice32"));
  EngineConfig config;
  engine_config_load(&config, true, folder.Path().c_str());
  // Key and store are process-wide, so they are reset to "Caprice32" and no store before the
  // checks, leaving later tests unaffected.
  engine_set_settings_key("Caprice32");
  engine_set_settings_store(nullptr);
  EXPECT_EQ(config.model, 1);
  EXPECT_EQ(config.scr_style, 2);
  EXPECT_EQ(config.rom_path, folder.Path());
}

// ---- Arguments -----------------------------------------------------------------------------------------------

struct Loads {
  std::vector<std::string> discs, snapshots, tapes;
  // Read inside the loader, since an extracted zip entry may be gone once the loader returns.
  std::vector<std::string> disc_contents;
  // Makes every disc load report failure.
  bool disc_fails = false;
};

// Records the path and the file's bytes, and succeeds unless disc_fails is set.
bool LoadDisc(void *user, const char *path) {
  Loads *loads = static_cast<Loads *>(user);
  loads->discs.push_back(path);
  loads->disc_contents.push_back(test_support::ReadWholeFile(path));
  return !loads->disc_fails;
}
bool LoadSnapshot(void *user, const char *path) {
  static_cast<Loads *>(user)->snapshots.push_back(path);
  return true;
}
bool LoadTape(void *user, const char *path) {
  static_cast<Loads *>(user)->tapes.push_back(path);
  return true;
}

// arguments is a by-value copy, so the char pointers into its strings stay valid for the call; its
// first element takes the program name's place.
ArgumentResult Process(std::vector<std::string> arguments, Loads *loads, const char *temp = nullptr) {
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  const ArgumentLoaders loaders = {LoadDisc, LoadSnapshot, LoadTape, loads};
  return engine_process_arguments(int(argv.size()), argv.data(), temp, &loaders);
}

TEST(EngineArgumentsTest, FirstFileOfEachKindIsLoaded) {
  Loads loads;
  ArgumentResult result =
      Process({"a.dsk", "a.dsk", "\"first.DSK\"", "second.dsk", "game.sna", "tape.VOC", "tape2.cdt", "notes.txt"},
              &loads);
  // Only the first loadable file of each kind is taken, extensions match in any letter case, and
  // notes.txt matches no kind.
  EXPECT_TRUE(result.disc && result.snapshot && result.tape);
  // The first element is the program name, the five-character "a.dsk" is skipped, quotes go.
  EXPECT_EQ(loads.discs, std::vector<std::string>{"first.DSK"});
  EXPECT_EQ(loads.snapshots, std::vector<std::string>{"game.sna"});
  EXPECT_EQ(loads.tapes, std::vector<std::string>{"tape.VOC"});
}

TEST(EngineArgumentsTest, FailedLoadLeavesTheSlotForALaterArgument) {
  Loads loads;
  loads.disc_fails = true;
  // The first failing disc argument does not end the search, so the second is tried too, and with
  // both failing the result stays false.
  EXPECT_FALSE(Process({"", "first.dsk", "second.dsk"}, &loads).disc);
  EXPECT_EQ(loads.discs.size(), 2u);
}

TEST(EngineArgumentsTest, ZipArgumentGivesItsFirstImageEntry) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("readme.txt"), "text"));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("GAME.DSK"), "disc image bytes"));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("other.dsk"), "another"));
  const std::string zip = folder.File("game.zip");
  // Needs the zip command. readme.txt comes first in the archive, so the search must pass over a
  // non-image entry.
  ASSERT_EQ(system(("cd '" + folder.Path() + "' && zip -q game.zip readme.txt GAME.DSK other.dsk").c_str()), 0);
  test_support::ScratchFolder temp;
  Loads loads;
  EXPECT_TRUE(Process({"", zip}, &loads, temp.Path().c_str()).disc);
  ASSERT_EQ(loads.disc_contents.size(), 1u);
  EXPECT_EQ(loads.disc_contents[0], "disc image bytes");
  // The extracted copy is made inside the given temp folder with a tm prefix.
  EXPECT_EQ(loads.discs[0].rfind(temp.Path() + "/tm", 0), 0u) << loads.discs[0];
  EXPECT_TRUE(test_support::ReadWholeFile(loads.discs[0]).empty()) << "the extracted file is deleted";

  std::string name;
  // Patterns are alternatives split by '|' and match in any letter case; the first matching entry
  // wins, GAME.DSK before other.dsk.
  EXPECT_EQ(zip_find_entry(zip.c_str(), ".cdt|.dsk", &name), ZIP_OK);
  EXPECT_EQ(name, "GAME.DSK");
  EXPECT_EQ(zip_find_entry(zip.c_str(), ".sna", &name), ZIP_NO_ENTRY);
}

TEST(EngineArgumentsTest, BadZipLeavesTheDriveEmpty) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("GAME.DSK"), std::string(20000, 'x')));
  ASSERT_EQ(system(("cd '" + folder.Path() + "' && zip -q good.zip GAME.DSK").c_str()), 0);
  std::string bytes = test_support::ReadWholeFile(folder.File("good.zip"));
  std::string damaged = bytes;
  // The first byte of the compressed data, after the local header, the name and the extra field.
  const size_t data = 30 + uint8_t(bytes[26]) + 256u * uint8_t(bytes[27]) + uint8_t(bytes[28]) +
                      256u * uint8_t(bytes[29]);
  // The local header is 30 bytes, followed by the name and extra field, whose little-endian
  // lengths sit at offsets 26 and 28. Flipping the first data byte there makes extraction of that
  // entry fail.
  ASSERT_LT(data, bytes.size());
  damaged[data] ^= 0xFF;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("damaged.zip"), damaged));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("text.zip"), "not an archive at all"));
  std::string temp_path;
  EXPECT_EQ(zip_extract_entry(folder.File("damaged.zip").c_str(), "GAME.DSK", folder.Path().c_str(), &temp_path),
            ZIP_EXTRACT_FAILED);
  // A non-archive file and a missing file give different results.
  EXPECT_EQ(zip_find_entry(folder.File("text.zip").c_str(), ".dsk", &temp_path), ZIP_NOT_AN_ARCHIVE);
  EXPECT_EQ(zip_find_entry(folder.File("none.zip").c_str(), ".dsk", &temp_path), ZIP_NOT_FOUND);
  Loads loads;
  // Neither argument yields a disc, and the disc loader is never called.
  EXPECT_FALSE(Process({"", folder.File("damaged.zip"), folder.File("text.zip")}, &loads, folder.Path().c_str()).disc);
  EXPECT_TRUE(loads.discs.empty());
  // Nothing is left behind in the temporary folder.
  EXPECT_EQ(system(("test -z \"$(ls '" + folder.Path() + "' | grep '^tm')\"").c_str()), 0);
}

}  // namespace
