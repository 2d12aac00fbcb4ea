#include "emu/drivers/driver_registry.h"

#include <cstdint>
#include <gtest/gtest.h>

#include "emu/drivers/driver_text.h"
#include "emu/drivers/version_reader.h"
#include "test_support.h"

using emu::FromUtf8;
using test_support::ScratchFolder;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EmuRegistryBuild(&m_registry)); }
  void TearDown() override { EmuRegistryFree(&m_registry); }
  DriverRegistry m_registry;
};

TEST_F(Registry, DisplayOrderAndKeys) {
  const int order[] = {1, 0, 4, 3, 2, 5, 6, -1, 8, 9, 7};
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    EXPECT_EQ(EmuDisplayIndex(position), order[position]);
    if (order[position] >= 0) {
      EXPECT_EQ(EmuDisplayPosition(order[position]), position);
    }
  }
  struct Case {
    const wchar_t *key;
    int index;
  } cases[] = {{L"WINAPE", 5}, {L"caprice", 1}, {L"Caprice-Int", 8}, {L"pcw", 7}, {L"explorer", -1}, {L"", -1}};
  for (const Case &c : cases) EXPECT_EQ(EmuFindDriver(&m_registry, c.key), c.index) << emu::ToUtf8(c.key);
  EXPECT_EQ(EmuDisplayIndex(11), -1);
  EXPECT_EQ(EmuPictureIndex(8), 1);
  EXPECT_EQ(EmuPictureIndex(9), 0);
  EXPECT_EQ(EmuPictureIndex(5), 5);
  EXPECT_EQ(EmuPictureIndex(-1), -1);
}

TEST_F(Registry, UsableDefaultExecutablesAndFilters) {
  ScratchFolder folder;
  std::wstring data = FromUtf8(folder.Path());
  std::wstring winape = EmuDefaultExecutable(&m_registry, 5, data);
  EXPECT_EQ(winape, data + L"/winape/winape.exe");
  EXPECT_EQ(EmuDefaultExecutable(&m_registry, 3, data), L"");
  EXPECT_EQ(EmuDefaultExecutable(&m_registry, 7, data), L"");
  EXPECT_FALSE(EmuIsUsable(&m_registry, 5, true, winape)) << "missing executable";
  test_support::WriteWholeFile(folder.File("winape.exe"), "");
  EXPECT_TRUE(EmuIsUsable(&m_registry, 5, true, data + L"/winape.exe"));
  EXPECT_FALSE(EmuIsUsable(&m_registry, 5, false, data + L"/winape.exe"));
  EXPECT_TRUE(EmuIsUsable(&m_registry, 9, true, L""));
  EXPECT_FALSE(EmuIsUsable(&m_registry, 8, false, L""));
  EXPECT_FALSE(EmuIsUsable(&m_registry, 10, true, L""));

  EXPECT_EQ(EmuExecutableFilter(&m_registry, 2), L"CPCEMU (cpcemu.exe)|cpcemu.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 1),
            L"Caprice32 4.x (cap32.exe)|cap32.exe|Caprice32 3.x (caprice32.exe)|caprice32.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 4), L"CPCE Win32 (cpce95.exe)|cpce95.exe|CPCE DOS (cpce.exe)|cpce32.exe");
  EXPECT_EQ(EmuExecutableFilter(&m_registry, 8), L"");
}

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
  EXPECT_EQ(EnglishRows(m_registry.drivers[2], L""),
            (Rows{{"Display name", "CPCEMU"}, {"Internal name", "cpcemu"}, {"autorun", "No"}, {"sna", "Yes"},
                  {"Drive A", "Yes"}, {"Drive B", "No"}, {"Fullscreen", "No"}, {"Textmode", "No"}, {"Model", "No"},
                  {"Keyboard", "No"}, {"Video", "No"}, {"Profile", "None"}}));
  Rows engine = EnglishRows(m_registry.drivers[8], L"");
  EXPECT_EQ(engine[2], (std::pair<std::string, std::string>{"Version", "v4.2.0"}));
  EXPECT_EQ(engine.back(), (std::pair<std::string, std::string>{"Profile", "Registry"}));
}

// A minimal PE file whose only resource is a version resource with the given strings.
class PeBuilder {
 public:
  void U16(std::vector<uint8_t> &out, uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
  }
  void U32(std::vector<uint8_t> &out, uint32_t value) {
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
  }
  void Align(std::vector<uint8_t> &out) {
    while (out.size() % 4) out.push_back(0);
  }
  void Text(std::vector<uint8_t> &out, const std::u16string &text) {
    for (char16_t c : text) U16(out, c);
    U16(out, 0);
  }
  // A block: length, value length, type, key, value, children.
  std::vector<uint8_t> Block(const std::u16string &key, const std::vector<uint8_t> &value, uint16_t value_length,
                             bool text, const std::vector<uint8_t> &children) {
    std::vector<uint8_t> out(6, 0);
    Text(out, key);
    Align(out);
    out.insert(out.end(), value.begin(), value.end());
    Align(out);
    out.insert(out.end(), children.begin(), children.end());
    out[0] = out.size() & 0xFF;
    out[1] = out.size() >> 8;
    out[2] = value_length & 0xFF;
    out[3] = value_length >> 8;
    out[4] = text ? 1 : 0;
    return out;
  }
  std::vector<uint8_t> StringEntry(const std::u16string &key, const std::u16string &value) {
    std::vector<uint8_t> text;
    Text(text, value);
    std::vector<uint8_t> entry = Block(key, text, static_cast<uint16_t>(value.size() + 1), true, {});
    Align(entry);
    return entry;
  }

  std::vector<uint8_t> Build(const std::u16string &table, uint16_t language, uint16_t code_page,
                             const std::vector<std::pair<std::u16string, std::u16string>> &strings) {
    std::vector<uint8_t> entries;
    for (const auto &[key, value] : strings) {
      std::vector<uint8_t> entry = StringEntry(key, value);
      entries.insert(entries.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> string_table = Block(table, {}, 0, true, entries);
    Align(string_table);
    std::vector<uint8_t> string_info = Block(u"StringFileInfo", {}, 0, true, string_table);
    Align(string_info);
    std::vector<uint8_t> translation_value;
    U16(translation_value, language);
    U16(translation_value, code_page);
    std::vector<uint8_t> translation = Block(u"Translation", translation_value, 4, false, {});
    std::vector<uint8_t> var_info = Block(u"VarFileInfo", {}, 0, true, translation);
    Align(var_info);
    std::vector<uint8_t> children = string_info;
    children.insert(children.end(), var_info.begin(), var_info.end());
    std::vector<uint8_t> fixed(52, 0);
    std::vector<uint8_t> version = Block(u"VS_VERSION_INFO", fixed, 52, false, children);

    // Resource tree at RVA 0x1000 (file offset 0x200): type 16 → name 1 → language 0x409 → data.
    const uint32_t rva = 0x1000;
    std::vector<uint8_t> rsrc;
    auto directory = [&](uint32_t id, uint32_t target) {
      for (int i = 0; i < 12; ++i) rsrc.push_back(0);
      U16(rsrc, 0);
      U16(rsrc, 1);
      U32(rsrc, id);
      U32(rsrc, target);
    };
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    directory(0x409, 72);
    U32(rsrc, rva + 88);
    U32(rsrc, static_cast<uint32_t>(version.size()));
    U32(rsrc, 0);
    U32(rsrc, 0);
    rsrc.insert(rsrc.end(), version.begin(), version.end());

    std::vector<uint8_t> file(0x200, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;
    std::vector<uint8_t> headers;
    U32(headers, 0x00004550);
    U16(headers, 0x14C);
    U16(headers, 1);
    U32(headers, 0);
    U32(headers, 0);
    U32(headers, 0);
    U16(headers, 0xE0);
    U16(headers, 0x102);
    std::vector<uint8_t> optional(0xE0, 0);
    optional[0] = 0x0B;
    optional[1] = 0x01;
    optional[92] = 16;               // number of data directories
    optional[96 + 16] = 0x00;        // resource directory RVA 0x1000
    optional[96 + 17] = 0x10;
    optional[96 + 20] = rsrc.size() & 0xFF;
    optional[96 + 21] = (rsrc.size() >> 8) & 0xFF;
    headers.insert(headers.end(), optional.begin(), optional.end());
    std::vector<uint8_t> section(40, 0);
    memcpy(section.data(), ".rsrc", 5);
    uint32_t raw_size = static_cast<uint32_t>((rsrc.size() + 0x1FF) & ~0x1FFu);
    auto put32 = [&](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) section[at + i] = (value >> (8 * i)) & 0xFF;
    };
    put32(8, static_cast<uint32_t>(rsrc.size()));
    put32(12, rva);
    put32(16, raw_size);
    put32(20, 0x200);
    headers.insert(headers.end(), section.begin(), section.end());
    std::copy(headers.begin(), headers.end(), file.begin() + 0x40);
    rsrc.resize(raw_size, 0);
    file.insert(file.end(), rsrc.begin(), rsrc.end());
    return file;
  }
};

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  return test_support::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(VersionReader, ReadsStringsOfAWindowsExecutable) {
  ScratchFolder folder;
  PeBuilder builder;
  std::string exe = folder.File("winape.exe");
  ASSERT_TRUE(WriteBytes(exe, builder.Build(u"040704E4", 0x0407, 0x04E4,
                                            {{u"CompanyName", u"  Richard Wilson"}, {u"FileVersion", u"2, 0, 0, 0"}})));
  std::wstring value;
  ASSERT_TRUE(emu::ReadVersionValue(FromUtf8(exe), L"CompanyName", &value));
  EXPECT_EQ(value, L"Richard Wilson");
  EXPECT_EQ(emu::ReadFileVersion(FromUtf8(exe)), L"2.0");
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(exe), L"Website", &value));

  // Without a matching translation the US English tables are tried.
  std::string fallback = folder.File("other.exe");
  ASSERT_TRUE(WriteBytes(fallback, builder.Build(u"040904b0", 0x0407, 0x04E4, {{u"ProductName", u"Emu"}})));
  ASSERT_TRUE(emu::ReadVersionValue(FromUtf8(fallback), L"ProductName", &value));
  EXPECT_EQ(value, L"Emu");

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
  std::vector<uint8_t> good = builder.Build(u"040904E4", 0x0409, 0x04E4, {{u"FileVersion", u"1, 2, 0, 5"}});
  std::wstring value;
  std::string path = folder.File("x.exe");
  ASSERT_TRUE(WriteBytes(path, good));
  ASSERT_EQ(emu::ReadFileVersion(FromUtf8(path)), L"1.2.0.5");
  // Every truncation, and every byte of the headers and resource tree set to 0xFF, is read without harm.
  for (size_t size = 0; size < good.size(); size += 7) {
    ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size))));
    emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value);
  }
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> damaged = good;
    damaged[at] = 0xFF;
    ASSERT_TRUE(WriteBytes(path, damaged));
    emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value);
  }
  ASSERT_TRUE(test_support::WriteWholeFile(path, "#!/bin/sh\necho not a PE file\n"));
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(path), L"FileVersion", &value));
  EXPECT_FALSE(emu::ReadVersionValue(FromUtf8(folder.File("absent.exe")), L"FileVersion", &value));
}

TEST(VersionReader, NormalisesFileVersions) {
  struct Case {
    const wchar_t *text, *version;
  } cases[] = {{L"3, 0, 0, 0", L"3.0"}, {L"1, 2, 0, 5", L"1.2.0.5"}, {L"2.10", L"2.10"}, {L"1.0.0 (beta)", L"1.0"},
               {L"4.", L"4"},          {L"0, 9, 0, 0", L"0.9"},     {L"", L""},          {L"v1.0", L""}};
  for (const Case &c : cases) EXPECT_EQ(emu::NormaliseFileVersion(c.text), c.version) << emu::ToUtf8(c.text);
}

}  // namespace
