/*
 * Checks the numbered string tables. GetString returns a whole string or one "|"-separated item,
 * drops "{...}" context markers, and strips "&" mnemonics unless they are kept. The French
 * catalogue is checked against the sources, so item indexes stay valid in every language.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "code/wx/string_lookup.h"
#include "code/wx/widget_strings.h"
#include "src/string_table.h"
#include "test_support.h"

TEST(StringTable, LookupPicksItemsRemovesMarkersAndMnemonics) {
  // item -1 asks for the whole string. Empty items, items past the last, and numbers 0 and 85 all
  // give an empty string.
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

// A lone '{' stays as text, while a '}' that comes before any '{' disappears with the marker that
// follows it.
TEST(StringTable, MarkerRemovalIsSafeOnOddBraces) {
  EXPECT_EQ(RemoveContextMarkers("{error}Bad {x}image"), "Bad image");
  EXPECT_EQ(RemoveContextMarkers("no marker"), "no marker");
  EXPECT_EQ(RemoveContextMarkers("open { only"), "open { only");
  EXPECT_EQ(RemoveContextMarkers("} before {marker}text"), " before text");
}

// Every translation keeps the markers and the number of "|" items of its source, so that callers
// picking an item by index get the right one in every language; every text of both tables is translated.
TEST(StringTable, FrenchCatalogueKeepsItemsAndFormats) {
  std::map<std::string, std::string> french =
      test_support::ReadCatalogue(std::string(KESTROM_SOURCE_DIR) + "/po/fr.po");
  ASSERT_FALSE(french.empty());
  for (const auto &[source, translation] : french) {
    // Untranslated entries are skipped here; the loops further down are what require a translation
    // for every source.
    if (translation.empty()) continue;
    EXPECT_EQ(std::count(source.begin(), source.end(), '|'), std::count(translation.begin(), translation.end(), '|'))
        << source;
    // rfind with position 0 tests for a leading '{'; source and translation must agree on starting
    // with a marker.
    EXPECT_EQ(source.rfind('{', 0) == 0, translation.rfind('{', 0) == 0) << source;
  }
  auto translated = [&french](const char *source) {
    auto entry = french.find(source);
    return entry != french.end() && !entry->second.empty();
  };
  // These ranges stop just before the first test's empty results for string 85 and widget string
  // 34.
  for (int number = 1; number <= 84; ++number) {
    EXPECT_TRUE(translated(StringSource(number))) << number;
  }
  for (int number = 1; number <= 33; ++number) {
    EXPECT_TRUE(translated(WidgetStringSource(number))) << "widget " << number;
  }
}
