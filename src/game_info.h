// A game's information lines: one line per display column that has a value, "title[:]<separator>value",
// for the information pane, the properties dialog and the game list's tool tips.
#pragma once

#include <wx/arrstr.h>

#include "src/game_model.h"

// The lines of model row `row` in column order; empty when the row cannot be read.
wxArrayString GameInformationLines(const wxGameModel &model, unsigned int row, bool colon, const wxString &separator);
// The tool tip of a row: the lines with ":" and a space, joined with newlines.
wxString GameInformationText(const wxGameModel &model, unsigned int row);
