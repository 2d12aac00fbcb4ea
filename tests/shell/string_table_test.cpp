#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "code/wx/string_lookup.h"
#include "code/wx/widget_strings.h"
#include "src/string_table.h"
#include "test_support.h"

TEST(StringTable, LookupPicksItemsRemovesMarkersAndMnemonics) {
  struct Case {
    int number;
    bool keep_menu_codes;
    int item;
    const char *expected;
  } cases[] = {
      {60, true, 0, ""},
      {60, true, 1, ""},
      {60, true, 2, "Information"},
      {28, true, 12, "Kestrom format"},
      {28, true, 33, "Long name"},
      {28, true, 34, ""},
      {1, true, -1, "&Run"},
      {1, false, -1, "Run"},
      {83, true, -1, "Failed to launch browser"},
      {81, true, -1, "Failed to create temp dir %s"},
      {34, false, 1, "Back"},
      {0, true, -1, ""},
      {85, true, -1, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(GetString(c.number, c.keep_menu_codes, c.item), wxString::FromUTF8(c.expected))
        << "string " << c.number << " item " << c.item;
  }
  EXPECT_EQ(GetWidgetString(19), "No more occurances of \"%s\"");
  EXPECT_EQ(GetWidgetString(11), "Close %s first?");
  EXPECT_EQ(GetWidgetString(34), "");
}

TEST(StringTable, MarkerRemovalIsSafeOnOddBraces) {
  EXPECT_EQ(RemoveContextMarkers("{error}Bad {x}image"), "Bad image");
  EXPECT_EQ(RemoveContextMarkers("no marker"), "no marker");
  EXPECT_EQ(RemoveContextMarkers("open { only"), "open { only");
  EXPECT_EQ(RemoveContextMarkers("} before {marker}text"), " before text");
}

// Every translation keeps the markers and the number of "|" items of its source, so that callers
// picking an item by index get the right one in every language.
TEST(StringTable, FrenchCatalogueKeepsItemsAndFormats) {
  std::string po = test_support::ReadWholeFile(std::string(KESTROM_SOURCE_DIR) + "/po/fr.po");
  ASSERT_FALSE(po.empty());
  std::regex pair("msgid (\"(?:[^\"\\\\]|\\\\.)*\")\\nmsgstr (\"(?:[^\"\\\\]|\\\\.)*\")");
  std::set<std::string> translated;
  for (std::sregex_iterator it(po.begin(), po.end(), pair), end; it != end; ++it) {
    std::string source = (*it)[1], translation = (*it)[2];
    if (source == "\"\"") continue;
    EXPECT_EQ(std::count(source.begin(), source.end(), '|'), std::count(translation.begin(), translation.end(), '|'))
        << source;
    EXPECT_EQ(source.rfind("\"{", 0) == 0, translation.rfind("\"{", 0) == 0) << source;
    // The text as the program holds it: quotes dropped, escapes undone.
    std::string text;
    for (size_t i = 1; i + 1 < source.size(); ++i) {
      if (source[i] == '\\' && i + 2 < source.size()) {
        const char escaped = source[++i];
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      } else {
        text += source[i];
      }
    }
    translated.insert(text);
  }
  // Every text of both tables is translated (the catalogue also holds the rest of the interface).
  for (int number = 1; number <= 84; ++number) {
    if (const char *source = StringSource(number); source && *source) {
      EXPECT_TRUE(translated.count(source)) << source;
    }
  }
  for (int number = 1; number <= 33; ++number) {
    if (const char *source = WidgetStringSource(number); source && *source) {
      EXPECT_TRUE(translated.count(source)) << source;
    }
  }
}
