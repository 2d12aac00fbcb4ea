/*
 * Builds the panes' appearance from the options: their text, background and alternate scheme
 * colours, the explorer font, and the skin the caller passes in.
 */
#include "src/explorer/explorer_pane.h"

ExplorerAppearance ExplorerAppearance::FromOptions(const OptionBlock &options, const wxBitmap &skin) {
  ExplorerAppearance appearance;
  appearance.text = SchemeColour(options, COLOUR_TEXT);
  appearance.background = SchemeColour(options, COLOUR_BACKGROUND);
  appearance.alternate = SchemeColour(options, COLOUR_ALTERNATE);
  appearance.font = ExplorerFont(options);
  appearance.skin = skin;
  return appearance;
}
