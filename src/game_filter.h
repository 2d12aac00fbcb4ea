// The explorer's game-list filters: four resource flags and a title text, applied to a group of records.
#pragma once

#include <array>
#include <vector>

#include <wx/string.h>

#include "src/game_model.h"

enum GameFilterFlag { FILTER_MAP = 0, FILTER_SCREENSHOT = 1, FILTER_LINK = 2, FILTER_SNAPSHOT = 3, FILTER_FLAG_COUNT };

struct GameFilter {
  std::array<bool, FILTER_FLAG_COUNT> flags{};
  wxString title;

  bool IsActive() const;
  void Toggle(GameFilterFlag flag) { flags[flag] = !flags[flag]; }
};

// The records of the group (in its order) that pass the filter: the title text occurs in the title without
// regard to case, and for each set flag the game has a map, a screenshot, a web link, a snapshot (in that order;
// a record that fails is not looked up further). Without an active filter the group comes back as it is.
// The model's row map is not used: records are read directly. `lower_titles`, when given, holds every
// record's title lower-cased, so that the title test reads nothing from the table.
std::vector<unsigned int> FilterGameRecords(const wxGameModel &model, const std::vector<unsigned int> &group,
                                            const GameFilter &filter, const GameResourceIndex *resources,
                                            const std::vector<wxString> *lower_titles = nullptr);
