// The game list's logic without a window: sorting with its tie-break, quick search, columns, the
// Customize Fields selection, clipboard text, the category groups and the status field.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "explorer_test_util.h"
#include "src/explorer/game_group_index.h"
#include "src/explorer/game_list_columns.h"
#include "src/explorer/game_list_order.h"
#include "src/game_filter.h"
#include "src/kestrom_archive.h"
#include "test_support.h"
#include "wx_environment.h"

using explorer_test::Row;
using test_support::ScratchFolder;

namespace {

// A catalogue opened the way the explorer opens it, with its model and titles.
class Catalogue {
 public:
  // Writes the rows into a scratch folder and opens them as a catalogue, in a fixed order: the
  // model reads the archive's table, the titles are built from the model, and the sorted view
  // needs both. Failures are only recorded with EXPECT, so a test goes on and fails later on its
  // own checks.
  explicit Catalogue(const std::vector<Row> &rows, const std::vector<std::string> &fields = {}) {
    EXPECT_TRUE(explorer_test::WriteCatalogue(m_folder.Path(), rows, fields));
    m_lib = fs_lib_create(nullptr);
    EXPECT_TRUE(m_archive.Open(m_lib, wxString::FromUTF8(m_folder.Path())));
    m_model = std::make_unique<wxGameModel>(&m_archive.GetTable());
    m_titles.Build(*m_model);
    m_sorted.SetModel(m_model.get(), &m_titles);
  }
  // Tears down in reverse: the model holds a pointer to the archive's table, so it goes first. The
  // library the archive was opened with is destroyed last.
  ~Catalogue() {
    m_model.reset();
    m_archive.Close();
    fs_lib_destroy(m_lib);
  }

  // The cells of a column in the sorted order.
  std::vector<std::string> Sorted(int column, bool ascending, int shown = GC_TITLE) {
    // Sorts by one column and reads another (the title by default), so the order a sort gives
    // shows up as a list of readable names.
    m_sorted.Sort(column, ascending);
    std::vector<std::string> cells;
    for (unsigned int position = 0; position < m_sorted.GetCount(); position++) {
      wxString text;
      // GetModelRow turns a sorted position into a model row. The text is then read from the
      // model, not from the sorted view.
      m_model->GetTextByRow(&text, m_sorted.GetModelRow(position), static_cast<unsigned int>(shown));
      cells.push_back(text.ToStdString(wxConvUTF8));
    }
    return cells;
  }

  // Declared first, so the folder is destroyed after everything that was opened from it.
  ScratchFolder m_folder;
  FS_LIB *m_lib = nullptr;
  CxKestromArchive m_archive;
  std::unique_ptr<wxGameModel> m_model;
  GameTitles m_titles;
  wxDataModelSorted m_sorted;
};

// Edge cases for the sort: an empty year and "0" (both count as 0), a repeated 1987, a title in
// small letters and an empty company.
std::vector<Row> YearRows() {
  return {{{"TITLE", "Zynaps"}, {"YEAR", "1987"}, {"COMPANY", "Hewson"}, {"SHORTNAME", "ZYN"}},
          {{"TITLE", "Batman"}, {"YEAR", ""}, {"COMPANY", "Ocean"}, {"SHORTNAME", "BAT"}},
          {{"TITLE", "Arkanoid"}, {"YEAR", "1987"}, {"COMPANY", ""}, {"SHORTNAME", "ARK"}},
          {{"TITLE", "bomb jack"}, {"YEAR", "1986"}, {"COMPANY", "Elite"}, {"SHORTNAME", "BJ"}},
          {{"TITLE", "Alien"}, {"YEAR", "0"}, {"COMPANY", "Argus"}, {"SHORTNAME", "ALI"}}};
}

}  // namespace

// Ascending by year: "" and "0" tie at 0, and the title puts Alien before Batman. Then comes 1986
// (bomb jack), and after it 1987, where Arkanoid comes before Zynaps.
TEST(GameListOrder, SortsByKindWithTheTitleBreakingTies) {
  Catalogue catalogue(YearRows());
  // Empty years count as 0 and come first; equal years go by title, in the same direction.
  EXPECT_EQ(catalogue.Sorted(GC_YEAR, true),
            (std::vector<std::string>{"Alien", "Batman", "bomb jack", "Arkanoid", "Zynaps"}));
  // Descending reverses the title tie-break as well, so Zynaps comes before Arkanoid within 1987.
  EXPECT_EQ(catalogue.Sorted(GC_YEAR, false),
            (std::vector<std::string>{"Zynaps", "Arkanoid", "bomb jack", "Batman", "Alien"}));
  // Titles compare character by character with case: capitals before small letters.
  EXPECT_EQ(catalogue.Sorted(GC_TITLE, true),
            (std::vector<std::string>{"Alien", "Arkanoid", "Batman", "Zynaps", "bomb jack"}));
  EXPECT_EQ(catalogue.Sorted(GC_TITLE, false),
            (std::vector<std::string>{"bomb jack", "Zynaps", "Batman", "Arkanoid", "Alien"}));
  // A text column: the empty company first.
  EXPECT_EQ(catalogue.Sorted(GC_COMPANY, true, GC_COMPANY),
            (std::vector<std::string>{"", "Argus", "Elite", "Hewson", "Ocean"}));
  // A column without a field counts as text: every Map cell is "No", so the title decides.
  EXPECT_EQ(catalogue.Sorted(GC_MAP, true),
            (std::vector<std::string>{"Alien", "Arkanoid", "Batman", "Zynaps", "bomb jack"}));
  // Positions and model rows map both ways.
  catalogue.m_sorted.Sort(GC_TITLE, true);
  // GetPosition must invert GetModelRow for every position.
  for (unsigned int position = 0; position < catalogue.m_sorted.GetCount(); position++)
    EXPECT_EQ(catalogue.m_sorted.GetPosition(catalogue.m_sorted.GetModelRow(position)), static_cast<int>(position));
}

// The sort as plainly stated, compared cell by cell: the order the list must give for any column.
std::vector<unsigned int> ReferenceOrder(const wxGameModel &model, const GameTitles &titles, int column,
                                         bool ascending) {
  // The column's kind comes from its column info. A column with no field (field < 0) is compared
  // as text of its displayed cell.
  wxDataModelColumnInfo info;
  model.GetColumnInfo(static_cast<unsigned int>(column), &info);
  const int field = model.GetColumnField(static_cast<unsigned int>(column));
  const wxString kind = field >= 0 ? info.type : wxString("string");
  auto compare = [&](unsigned int a, unsigned int b) {
    wxDBase *table = model.Table();
    int result = 0;
    // The title column compares the cached titles directly, with case, and has no further
    // tie-break.
    if (column == GC_TITLE) {
      result = titles.Title(a).compare(titles.Title(b));
    } else if (kind == "long") {
      long x = 0, y = 0;
      table->Read(a, static_cast<unsigned int>(field), &x);
      table->Read(b, static_cast<unsigned int>(field), &y);
      result = x < y ? -1 : x > y ? 1 : 0;
    } else if (kind == "double") {
      double x = 0, y = 0;
      table->Read(a, static_cast<unsigned int>(field), &x);
      table->Read(b, static_cast<unsigned int>(field), &y);
      result = x < y ? -1 : x > y ? 1 : 0;
    } else if (kind == "datetime") {
      wxDateTime x, y;
      const bool has_x = table->Read(a, static_cast<unsigned int>(field), &x);
      const bool has_y = table->Read(b, static_cast<unsigned int>(field), &y);
      // A missing date sorts below any present one, and two missing dates are equal.
      result = has_x != has_y ? (has_x ? 1 : -1) : !has_x ? 0 : x.IsEarlierThan(y) ? -1 : x.IsLaterThan(y) ? 1 : 0;
    } else {
      // Strings and any other kind compare the displayed text of the column, not the stored field.
      wxString x, y;
      model.GetTextByRow(&x, a, static_cast<unsigned int>(column));
      model.GetTextByRow(&y, b, static_cast<unsigned int>(column));
      result = x.compare(y);
    }
    // Equal cells fall back to the title, except on the title column itself.
    if (result == 0 && column != GC_TITLE) result = titles.Title(a).compare(titles.Title(b));
    // Negating after the tie-break makes descending reverse the title order too, as the
    // expectation on the descending year sort requires.
    if (!ascending) result = -result;
    // Rows that are still equal keep model-row order in both directions. This gives std::sort a
    // strict order with exactly one result to compare against.
    return result != 0 ? result < 0 : a < b;
  };
  std::vector<unsigned int> order(model.GetRowCount());
  for (unsigned int row = 0; row < order.size(); row++) order[row] = row;
  std::sort(order.begin(), order.end(), compare);
  return order;
}

// The rows mix duplicate and empty cells in every column, so each comparison branch and both
// tie-breaks are reached.
TEST(GameListOrder, EveryColumnSortsAsItsCellsCompare) {
  // Repeated and empty values, case, letters whose code page order differs from their character order
  // ("\u0192" is stored below "\u00ff"), numbers, flags, dates and long texts.
  Catalogue catalogue({
      {{"TITLE", "Zynaps"}, {"COMPANY", "\u0192oo"}, {"YEAR", "1987"}, {"LANGUAGE", "E"}, {"TYPE", "Arcade"},
       {"CHEAT", "T"}, {"UPLOADDATE", "20030201"}, {"UPLOADNAME", "Tester"}, {"COMMENTS", std::string(130, 'x')},
       {"SHORTNAME", "ZYN"}, {"EMU", "3"}, {"SIZE", "2000"}},
      {{"TITLE", "batman"}, {"COMPANY", "\u00ffes"}, {"YEAR", ""}, {"LANGUAGE", "F,E"}, {"TYPE", "arcade"},
       {"UPLOADDATE", "19991231"}, {"SHORTNAME", "BAT"}, {"EMU", "-1"}},
      {{"TITLE", "Arkanoid"}, {"COMPANY", "zed"}, {"YEAR", "1987"}, {"LANGUAGE", "E"}, {"TYPE", "Puzzle"},
       {"CHEAT", "T"}, {"UPLOADNAME", "Tester"}, {"SHORTNAME", "ARK"}, {"SIZE", "2000"}},
      {{"TITLE", "Alien"}, {"COMPANY", "zed"}, {"YEAR", "1986"}, {"TYPE", "Arcade"}, {"COMMENTS", "short"},
       {"UPLOADDATE", "20030201"}, {"UPLOADNAME", "Other"}, {"SHORTNAME", "ALI"}, {"SIZE", "10"}},
      {{"TITLE", "Alien"}, {"COMPANY", ""}, {"YEAR", "0"}, {"TYPE", ""}, {"SHORTNAME", "AL2"}},
  });
  // Every column in both directions, checked against the reference order built from the cells.
  for (int column = 0; column < GC_COUNT; column++) {
    for (bool ascending : {true, false}) {
      // Labels any failure with the column and the direction.
      SCOPED_TRACE(testing::Message() << "column " << column << (ascending ? " ascending" : " descending"));
      catalogue.m_sorted.Sort(column, ascending);
      std::vector<unsigned int> order;
      for (unsigned int position = 0; position < catalogue.m_sorted.GetCount(); position++)
        order.push_back(catalogue.m_sorted.GetModelRow(position));
      EXPECT_EQ(order, ReferenceOrder(*catalogue.m_model, catalogue.m_titles, column, ascending));
    }
  }
  EXPECT_EQ(catalogue.Sorted(GC_COMPANY, true, GC_COMPANY),
            (std::vector<std::string>{"", "zed", "zed", "\u00ffes", "\u0192oo"}));
  // A row map keeps the order of the sort: only its rows, in the same places relative to each other.
  catalogue.m_sorted.Sort(GC_COMPANY, false);
  catalogue.m_model->SetRowMap({3, 0, 4});
  catalogue.m_sorted.Rebuild();
  std::vector<unsigned int> records;
  for (unsigned int position = 0; position < catalogue.m_sorted.GetCount(); position++)
    records.push_back(catalogue.m_model->GetRecord(catalogue.m_sorted.GetModelRow(position)));
  EXPECT_EQ(records, (std::vector<unsigned int>{0, 3, 4}));
}

// With the row map {4, 0, 3}, only Alien, Zynaps and bomb jack are sorted.
TEST(GameListOrder, SortsTheRowsOfTheRowMapAndKeepsHints) {
  Catalogue catalogue(YearRows());
  catalogue.m_model->SetRowMap({4, 0, 3});
  EXPECT_EQ(catalogue.Sorted(GC_TITLE, true), (std::vector<std::string>{"Alien", "Zynaps", "bomb jack"}));
  // Position 2 is bomb jack. The hint carries its short name, its title and record 3, not its
  // model row of 2.
  const SelectHint hint = MakeSelectHint(*catalogue.m_model, catalogue.m_sorted.GetModelRow(2));
  EXPECT_EQ(hint.shortname, "BJ");
  EXPECT_EQ(hint.title, "bomb jack");
  EXPECT_EQ(hint.record, 3);
  // Row 7 is past the model's rows and gives an empty hint.
  EXPECT_TRUE(MakeSelectHint(*catalogue.m_model, 7).IsEmpty());
}

TEST(GameListOrder, TitleCacheGivesTheSameFilterResult) {
  Catalogue catalogue(YearRows());
  GameFilter filter;
  filter.title = "A";
  const std::vector<unsigned int> all = {0, 1, 2, 3, 4};
  // The title filter ignores case: each of the five titles contains an "a" or an "A".
  const std::vector<unsigned int> expected = {0, 1, 2, 3, 4};  // every title has an "a" in some case
  EXPECT_EQ(FilterGameRecords(*catalogue.m_model, all, filter, nullptr, &catalogue.m_titles.Lower()), expected);
  // "bo" matches only some titles. The cached lower-case titles must select the same records as
  // reading each record.
  filter.title = "bo";
  EXPECT_EQ(FilterGameRecords(*catalogue.m_model, all, filter, nullptr, &catalogue.m_titles.Lower()),
            FilterGameRecords(*catalogue.m_model, all, filter, nullptr));
  // Even with the title cache, a flag condition still reads each record, and here it leaves no
  // record.
  filter.Toggle(FILTER_LINK);  // flags still read the record
  EXPECT_TRUE(FilterGameRecords(*catalogue.m_model, all, filter, nullptr, &catalogue.m_titles.Lower()).empty());
}

// Trace: from -1, "b" finds row 1. From 1, "bo" finds row 1 itself, so the start row is searched
// first. "bou" skips Bomb Jack and finds row 2. From 4, "bo" wraps to row 1. A start of 9, past
// the end, still finds "c" at row 4.
TEST(QuickSearch, FindsTheNextTitleBeginningWithTheTextAndWrapsOnce) {
  const std::vector<wxString> titles = {"Alien", "Bomb Jack", "boulder dash", "Bounder", "Cauldron"};
  auto text_at = [&titles](unsigned int row) { return titles[row]; };
  struct Case {
    int start;
    const char *text;
    int found;
  } cases[] = {
      {-1, "b", 1}, {1, "bo", 1}, {1, "bou", 2}, {3, "bo", 3}, {4, "bo", 1},  // wraps to the top
      {0, "BOMB", 1}, {2, "x", -1}, {0, "bomb jackx", -1}, {9, "c", 4},
  };
  // Each case reports its text and start when it fails.
  for (const Case &test : cases)
    EXPECT_EQ(QuickSearchRow(text_at, static_cast<unsigned int>(titles.size()), test.start, test.text), test.found)
        << test.text << " from " << test.start;
  // The keys tested: a letter opens the search, but space and 127 do not. The second argument set
  // to true blocks it. Codes up to 300 open it and 301 does not.
  EXPECT_TRUE(OpensQuickSearch('b', false));
  EXPECT_FALSE(OpensQuickSearch(' ', false));
  EXPECT_FALSE(OpensQuickSearch(127, false));
  EXPECT_FALSE(OpensQuickSearch('b', true));
  EXPECT_TRUE(OpensQuickSearch(300, false));
  EXPECT_FALSE(OpensQuickSearch(301, false));
}

TEST(GameListColumns, StoredListsAndClipboardText) {
  // The default columns are stored as a comma-separated list of column numbers.
  EXPECT_EQ(FormatNumberList(DefaultGameColumns()), "0,2,4,1,3,22");
  // Non-numbers, out-of-range values (99, -1) and a repeated 2 are dropped. The kept numbers stay
  // in the order they first appear.
  EXPECT_EQ(ParseNumberList("0, 2,4,x,99,2,-1,33", GC_COUNT), (std::vector<int>{0, 2, 4, 33}));
  EXPECT_TRUE(ParseNumberList("", GC_COUNT).empty());

  Catalogue catalogue(YearRows());
  // The empty company of Arkanoid leaves no empty item.
  EXPECT_EQ(GameRowClipboardText(*catalogue.m_model, 2, {GC_TITLE, GC_COMPANY, GC_YEAR}), "Arkanoid;1987");
  // Rows are joined with CRLF. Batman's empty year leaves only its title.
  EXPECT_EQ(GameRowsClipboardText(*catalogue.m_model, {0, 1}, {GC_TITLE, GC_YEAR}), "Zynaps;1987\r\nBatman");
  // A selection of -1 shows "-", otherwise the shown number is the index plus one. The filter flag
  // appends " Filter".
  EXPECT_EQ(GameListStatusText(-1, 5, false), "-/5");
  EXPECT_EQ(GameListStatusText(0, 5, true), "1/5 Filter");
}

TEST(GameListColumns, CustomizeFieldsMovesColumnsBetweenTheLists) {
  // Five columns, two of them selected. Available lists the rest in column order.
  FieldSelection fields({GC_TITLE, GC_YEAR}, 5);
  EXPECT_EQ(fields.Available(), (std::vector<int>{GC_COMPANY, GC_LANGUAGE, GC_TYPE}));
  // Add takes an index into Available, appends that column and returns its place in the selection.
  EXPECT_EQ(fields.Add(1), 2);  // Language to the end
  EXPECT_EQ(fields.Selection(), (std::vector<int>{GC_TITLE, GC_YEAR, GC_LANGUAGE}));
  // Move and remove calls return the selection index after the change. Moves at either end leave
  // the list as it is.
  EXPECT_EQ(fields.MoveUp(2), 1);
  EXPECT_EQ(fields.Selection(), (std::vector<int>{GC_TITLE, GC_LANGUAGE, GC_YEAR}));
  EXPECT_EQ(fields.MoveUp(0), 0);  // the first stays
  EXPECT_EQ(fields.MoveDown(2), 2);  // the last stays
  EXPECT_EQ(fields.Remove(0), 0);
  EXPECT_EQ(fields.Available(), (std::vector<int>{GC_TITLE, GC_COMPANY, GC_TYPE}));
  // An index past Available returns -1 and adds nothing.
  EXPECT_EQ(fields.Add(7), -1);
  // All appends the unselected columns after the current selection, keeping its order.
  fields.All();
  EXPECT_EQ(fields.Selection(), (std::vector<int>{GC_LANGUAGE, GC_YEAR, GC_TITLE, GC_COMPANY, GC_TYPE}));
  fields.Clear();
  EXPECT_TRUE(fields.Selection().empty());
  fields.Default();
  EXPECT_EQ(fields.Selection(), DefaultGameColumns());
}

// Types match without case. The first spelling seen becomes the caption, and the records keep the
// order they were added in.
TEST(GameGroups, TypesAndSubtypesInOrderOfFirstAppearanceIgnoringCase) {
  GameGroupIndex groups;
  groups.Add(0, "Arcade", "Shoot'em up");
  groups.Add(1, "Puzzle", "");
  groups.Add(2, "ARCADE", "shoot'em UP");
  groups.Add(3, "arcade", "Platform");
  ASSERT_EQ(groups.Types().size(), 2u);
  const GameTypeGroup &arcade = groups.Types()[0];
  EXPECT_EQ(arcade.caption, "Arcade");
  EXPECT_EQ(arcade.records, (std::vector<unsigned int>{0, 2, 3}));
  ASSERT_EQ(arcade.subtypes.size(), 2u);
  EXPECT_EQ(arcade.subtypes[0].caption, "Shoot'em up");
  EXPECT_EQ(arcade.subtypes[0].records, (std::vector<unsigned int>{0, 2}));
  EXPECT_EQ(groups.Types()[1].caption, "Puzzle");
  EXPECT_TRUE(groups.Types()[1].subtypes.empty());  // an empty subtype makes no node

  // "sport " with a trailing space still joins the "Sport" group when the index is built from the
  // model.
  Catalogue catalogue(std::vector<Row>{{{"TITLE", "A"}, {"TYPE", "Sport"}, {"SUBTYPE", "Golf"}},
                                       {{"TITLE", "B"}, {"TYPE", "sport "}, {"SUBTYPE", ""}}});
  GameGroupIndex read;
  read.Build(*catalogue.m_model);
  ASSERT_EQ(read.Types().size(), 1u);
  EXPECT_EQ(read.Types()[0].records, (std::vector<unsigned int>{0, 1}));
}

// The catalogue has no TYPE, SUBTYPE or UPLOADDATE field. Grouping puts every record in one group,
// and sorting by those columns falls back to the title.
TEST(GameGroups, CataloguesWithoutTheGroupingFieldsStillWork) {
  // Half the fields, no TYPE: one group with every record; sorting by a missing column keeps working.
  Catalogue catalogue(std::vector<Row>{{{"TITLE", "Beta"}, {"YEAR", "1990"}}, {{"TITLE", "Alpha"}}},
                      {"SHORTNAME", "TITLE", "YEAR", "COMPANY", "LANGUAGE", "SIZE", "DISKCOUNT", "FILECOUNT",
                       "CHEAT", "PROBLEMS", "RUN", "EMU", "NVG_VER", "ARTIST", "MUSICIAN", "CRACKER"});
  GameGroupIndex groups;
  groups.Build(*catalogue.m_model);
  ASSERT_EQ(groups.Types().size(), 1u);
  EXPECT_EQ(groups.Types()[0].records.size(), 2u);
  EXPECT_EQ(catalogue.Sorted(GC_TYPE, true), (std::vector<std::string>{"Alpha", "Beta"}));
  // All upload cells are equal, so the title decides, and descending reverses it to Beta, Alpha.
  EXPECT_EQ(catalogue.Sorted(GC_UPLOADDATE, false), (std::vector<std::string>{"Beta", "Alpha"}));
}
