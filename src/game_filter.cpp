/*
 * Narrows a group of records to those matching a title text and resource flags. FilterGameRecords
 * lower-cases the title text once and runs each record through Passes. Passes tests the title
 * first and then each set flag, reading fields from the model's table by column and asking the
 * resource index about maps, screenshots and snapshots.
 */
#include "src/game_filter.h"

#include <algorithm>

bool GameFilter::IsActive() const {
  return !title.empty() || std::any_of(flags.begin(), flags.end(), [](bool set) { return set; });
}

namespace {

wxString RecordText(const wxGameModel &model, unsigned int record, GameColumn column) {
  wxString text;
  const int field = model.GetColumnField(column);
  // A column with no field reads as empty text; trailing blanks are trimmed.
  if (field >= 0) model.Table()->Read(record, static_cast<unsigned int>(field), &text);
  return text.Trim();
}

bool Passes(const wxGameModel &model, unsigned int record, const GameFilter &filter, const wxString &needle,
            const GameResourceIndex *resources, const std::vector<wxString> *lower_titles) {
  // The cached lower-cased titles are used only for records within the cache's size; when no flag
  // is set, the cache alone decides and nothing is read from the table.
  if (lower_titles && record < lower_titles->size()) {
    if (!needle.empty() && !(*lower_titles)[record].Contains(needle)) return false;
    if (!std::any_of(filter.flags.begin(), filter.flags.end(), [](bool set) { return set; })) return true;
  }
  // The title is still read from the table here because the resource lookups below need it.
  const wxString title = RecordText(model, record, GC_TITLE);
  if (!needle.empty() && !title.Lower().Contains(needle)) return false;
  // Without a resource index, every resource flag fails.
  if (filter.flags[FILTER_MAP] && !(resources && resources->HasMap(title))) return false;
  if (filter.flags[FILTER_SCREENSHOT]) {
    const wxString longname = RecordText(model, record, GC_LONGNAME);
    // Screenshots are looked up by long name, with the title used when the long name is empty.
    if (!(resources && resources->HasScreenshot(longname.empty() ? title : longname))) return false;
  }
  if (filter.flags[FILTER_LINK] && RecordText(model, record, GC_WEBLINK).empty()) return false;
  if (filter.flags[FILTER_SNAPSHOT] &&
      !(resources && resources->HasSnapshot(RecordText(model, record, GC_SHORTNAME), title)))
    return false;
  return true;
}

}  // namespace

std::vector<unsigned int> FilterGameRecords(const wxGameModel &model, const std::vector<unsigned int> &group,
                                            const GameFilter &filter, const GameResourceIndex *resources,
                                            const std::vector<wxString> *lower_titles) {
  // An inactive filter returns the group unchanged without touching any record.
  if (!filter.IsActive()) return group;
  const wxString needle = filter.title.Lower();
  std::vector<unsigned int> passed;
  for (unsigned int record : group)
    if (Passes(model, record, filter, needle, resources, lower_titles)) passed.push_back(record);
  return passed;
}
