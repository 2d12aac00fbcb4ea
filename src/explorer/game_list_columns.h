// What the game list shows and how its text leaves it: the shown columns and their stored form, the
// Customize Fields selection, clipboard text, quick search and the status field.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "src/dlg/add_remove_panel.h"
#include "src/game_model.h"

// "0,2,4" <-> {0, 2, 4}. Parsing drops items that are not numbers below `limit` and repeats; an empty
// result means the text is unusable.
std::vector<int> ParseNumberList(const wxString &text, int limit);
wxString FormatNumberList(const std::vector<int> &numbers);

// The shown cells of a row in display order, empty cells left out, joined with ";".
wxString GameRowClipboardText(const wxGameModel &model, unsigned int row, const std::vector<int> &columns);
// Several rows joined with CR LF.
wxString GameRowsClipboardText(const wxGameModel &model, const std::vector<unsigned int> &rows,
                               const std::vector<int> &columns);

// Quick search: from `start` (0 when negative) downwards, the first row whose text begins with `prefix`
// without regard to case; when none and the start was not 0, once more from row 0. -1 when none.
int QuickSearchRow(const std::function<wxString(unsigned int)> &text_at, unsigned int count, int start,
                   const wxString &prefix);
// Whether a typed character opens the quick search: codes 33 to 300 except 127, without Ctrl or Alt.
bool OpensQuickSearch(int code, bool control_or_alt);

// The status field of the list: "<selected row from 1 or ->/<rows>", with " Filter" while a filter is on.
wxString GameListStatusText(int selected, unsigned int count, bool filtered);
