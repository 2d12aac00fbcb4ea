/*
 * Checks the driver registry and the version reader against fixed expectations. Display positions
 * must map to driver indices and back, and keys in upper, lower and mixed case must resolve.
 * Default executables, usability and file filters must follow each driver, and information rows
 * are rendered as English label and value pairs. The version tests build Windows executables in
 * memory with PeBuilder, write them to a scratch folder and read their version strings back,
 * including truncated and byte-damaged copies. The Registry fixture builds a fresh DriverRegistry
 * before each test and frees it afterwards.
 */
#include "emu/drivers/driver_registry.h"

#include <cstdint>
#include <gtest/gtest.h>

#include "emu/drivers/driver_text.h"
#include "emu/drivers/version_reader.h"
#include "pe_builder.h"
#include "test_support.h"

using emu::FromUtf8;
using test_support::ScratchFolder;

namespace {

class Registry : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp skips the test body, so no test runs against a registry that failed
  // to build.
  void SetUp() override { ASSERT_TRUE(EmuRegistryBuild(&m_registry)); }
  void TearDown() override { EmuRegistryFree(&m_registry); }
  DriverRegistry m_registry;
};

TEST_F(Registry, DisplayOrderAndKeys) {
  // order[p] is the driver index shown at display position p, and -1 marks a position with no
  // driver (position 7 here); the array needs at least EMU_DISPLAY_COUNT entries because the loop
  // indexes it up to that count.
  const int order[] = {1, 0, 4, 3, 2, 5, 6, -1, 8, 9, 7};
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    EXPECT_EQ(EmuDisplayIndex(position), order[position]);
    // Only positions that hold a driver are checked in reverse, where EmuDisplayPosition must
    // invert EmuDisplayIndex: position 2 shows driver 4, so driver 4 must report position 2.
    if (order[position] >= 0) {
      EXPECT_EQ(EmuDisplayPosition(order[position]), position);
    }
  }
  struct Case {
    const wchar_t *key;
    int index;
  } cases[] = {{L"WINAPE", 5}, {L"caprice", 1}, {L"Caprice-Int", 8}, {L"pcw", 7}, {L"explorer", -1}, {L"", -1}};
  // The key is streamed as UTF-8 so that a failing case names itself in the test output.
  for (const Case &c : cases) EXPECT_EQ(EmuFindDriver(&m_registry, c.key), c.index) << emu::ToUtf8(c.key);
  // Position 11 lies past the last entry of the order table and gives -1 instead of a driver.
  EXPECT_EQ(EmuDisplayIndex(11), -1);
  // EmuPictureIndex maps a driver index to a picture index: 8 gives 1, 9 gives 0, 5 keeps its own
  // index, and -1 passes through unchanged.
  EXPECT_EQ(EmuPictureIndex(8), 1);
  EXPECT_EQ(EmuPictureIndex(9), 0);
  EXPECT_EQ(EmuPictureIndex(5), 5);
  EXPECT_EQ(EmuPictureIndex(-1), -1);
}

TEST_F(Registry, UsableDefaultExecutablesAndFilters) {
  ScratchFolder folder;
  std::wstring data = FromUtf8(folder.Path());
  // The default executable is a per-driver relative path joined onto the data folder with '/';
  // drivers 3 and 7 have none and return an empty string.
  std::wstring winape = EmuDefaultExecutable(&m_registry, 5, data);
  EXPECT_EQ(winape, data + L"/winape/winape.exe");
  EXPECT_EQ(EmuDefaultExecutable(&m_registry, 3, data), L"");
  EXPECT_EQ(EmuDefaultExecutable(&m_registry, 7, data), L"");
  // Driver 5 needs its executable to exist on disk, so the default path under the fresh, empty
  // folder is refused.
  EXPECT_FALSE(EmuIsUsable(&m_registry, 5, true, winape)) << "missing executable";
  test_support::WriteWholeFile(folder.File("winape.exe"), "");
  EXPECT_TRUE(EmuIsUsable(&m_registry, 5, true, data + L"/winape.exe"));
  // The same existing file is refused when the flag is false, so usability depends on both the
  // file and the flag.
  EXPECT_FALSE(EmuIsUsable(&m_registry, 5, false, data + L"/winape.exe"));
  // Driver 9 is usable with no executable at all when the flag is set, while driver 8 with the
  // flag clear and the index 10 are both refused.
  EXPECT_TRUE(EmuIsUsable(&m_registry, 9, true, L""));
  EXPECT_FALSE(EmuIsUsable(&m_registry, 8, false, L""));
  EXPECT_FALSE(EmuIsUsable(&m_registry, 10, true, L""));

  // A filter alternates label and pattern, separated by '|', with one pair for each executable the
  // driver accepts, in the driver's own order; driver 8 has no executable and so an empty filter.
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 2), L"CPCEMU (cpcemu.exe)|cpcemu.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 1),
            L"Caprice32 4.x (cap32.exe)|cap32.exe|Caprice32 3.x (caprice32.exe)|caprice32.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 4), L"CPCE Win32 (cpce95.exe)|cpce95.exe|CPCE DOS (cpce.exe)|cpce32.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 8), L"");
}

// Turns each information row into an English label and value in UTF-8, keeping the list order, so
// tests can compare whole tables in one EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> EnglishRows(const EmulatorDriver *driver, const std::wstring &exe) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const EmuInfoRow &row : EmuInformationList(driver, exe)) {
    std::wstring label, value;
    EmuInfoRowEnglish(row, &label, &value);
    rows.emplace_back(emu::ToUtf8(label), emu::ToUtf8(value));
  }
  return rows;
}

TEST_F(Registry, InformationListOfCpcemuAndAnEngine) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // Driver 2 with no executable gives twelve rows: its two names, then yes/no capability rows,
  // then the profile kind last.
  EXPECT_EQ(EnglishRows(m_registry.drivers[2], L""),
            (Rows{{"Display name", "CPCEMU"}, {"Internal name", "cpcemu"}, {"autorun", "No"}, {"sna", "Yes"},
                  {"Drive A", "Yes"}, {"Drive B", "No"}, {"Fullscreen", "No"}, {"Textmode", "No"}, {"Model", "No"},
                  {"Keyboard", "No"}, {"Video", "No"}, {"Profile", "None"}}));
  // Driver 8 reports a version even without an executable: row 2 holds it, and its final row names
  // the registry as its profile kind.
  Rows engine = EnglishRows(m_registry.drivers[8], L"");
  EXPECT_EQ(engine[2], (std::pair<std::string, std::string>{"Version", "v4.2.0"}));
  EXPECT_EQ(engine.back(), (std::pair<std::string, std::string>{"Profile", "Registry"}));
}

// The bytes are written verbatim; they pass through a std::string only because WriteWholeFile
// takes its content as text.
bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  return test_support::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(VersionReader, ReadsStringsOfAWindowsExecutable) {
  ScratchFolder folder;
  PeBuilder builder;
  std::string exe = folder.File("winape.exe");
  // The translation name and the numeric pair passed to the builder share the same hex digits, so
  // the first table lookup matches; the company value starts with spaces that the reader must
  // trim.
  ASSERT_TRUE(WriteBytes(exe, builder.Build(u"040704E4", 0x0407, 0x04E4,
                                            {{u"CompanyName", u"  Richard Wilson"}, {u"FileVersion", u"2, 0, 0, 0"}})));
  std::wstring value;
  ASSERT_TRUE(emu::ReadVersionValue(FromUtf8(exe), L"CompanyName", &value));
  EXPECT_EQ(value, L"Richard Wilson");
  // '2, 0, 0, 0' becomes '2.0': commas turn into dots and trailing zero parts are dropped, but
  // never below two parts.
  EXPECT_EQ(emu::ReadFileVersion(FromUtf8(exe)), L"2.0");
  // A name that is absent from the string table returns false.
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(exe), L"Website", &value));

  // Without a matching translation the US English tables are tried.
  std::string fallback = folder.File("other.exe");
  // Here the translation name does not share the digits of the numeric pair, so the value can only
  // be found through the fallback described above.
  ASSERT_TRUE(WriteBytes(fallback, builder.Build(u"040904b0", 0x0407, 0x04E4, {{u"ProductName", u"Emu"}})));
  ASSERT_TRUE(emu::ReadVersionValue(FromUtf8(fallback), L"ProductName", &value));
  EXPECT_EQ(value, L"Emu");

  // This test has no fixture and builds its own registry; driver 5, given the built file, shows
  // the normalised version in row 2 and the trimmed company name in row 3.
  DriverRegistry registry;
  ASSERT_TRUE(EmuRegistryBuild(&registry));
  std::vector<EmuInfoRow> rows = EmuInformationList(registry.drivers[5], FromUtf8(exe));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[2].text, L"2.0");
  EXPECT_EQ(rows[3].text, L"Richard Wilson");
}

TEST(VersionReader, OtherAndDamagedFilesHaveNoVersion) {
  ScratchFolder folder;
  PeBuilder builder;
  // The intact file must read correctly first, so that any later outcome comes from the damage and
  // not from the builder.
  std::vector<uint8_t> good = builder.Build(u"040904E4", 0x0409, 0x04E4, {{u"FileVersion", u"1, 2, 0, 5"}});
  std::wstring value;
  std::string path = folder.File("x.exe");
  ASSERT_TRUE(WriteBytes(path, good));
  ASSERT_EQ(emu::ReadFileVersion(FromUtf8(path)), L"1.2.0.5");
  // Every truncation, and every byte of the headers and resource tree set to 0xFF, is read without harm.
  for (size_t size = 0; size < good.size(); size += 7) {
    // Prefixes grow in steps of 7 bytes from empty up to just short of the whole file; each result
    // is ignored, since only a crash or hang can fail this loop.
    ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size))));
    emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value);
  }
  // Every byte in turn is set to 0xFF on a fresh copy of the good file, so damage never
  // accumulates between iterations.
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> damaged = good;
    damaged[at] = 0xFF;
    ASSERT_TRUE(WriteBytes(path, damaged));
    emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value);
  }
  // A shell script that is not an executable image, and a path that does not exist, both make the
  // read return false.
  ASSERT_TRUE(test_support::WriteWholeFile(path, "#!/bin/sh\necho not a PE file\n"));
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value));
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(folder.File("absent.exe")), L"FileVersion", &value));
}

TEST(VersionReader, NormalisesFileVersions) {
  struct Case {
    const wchar_t *text, *version;
  } cases[] = {{L"3, 0, 0, 0", L"3.0"}, {L"1, 2, 0, 5", L"1.2.0.5"}, {L"2.10", L"2.10"}, {L"1.0.0 (beta)", L"1.0"},
               {L"4.", L"4"},          {L"0, 9, 0, 0", L"0.9"},     {L"", L""},          {L"v1.0", L""}};
  // The cases show the rule: '1, 2, 0, 5' keeps all four parts; '1.0.0 (beta)' drops the trailing
  // text and trims to '1.0'; '4.' loses its empty last part; a version starting with a letter
  // gives an empty result.
  for (const Case &c : cases) EXPECT_EQ(emu::NormaliseFileVersion(c.text), c.version) << emu::ToUtf8(c.text);
}

}  // namespace
