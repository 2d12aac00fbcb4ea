// Builds test collections: a catalogue of N games with their packages (disc images, gzip-compressed images,
// disc folders and loose files, each with a file_id.diz), and beside it the screenshot zip (with letter
// folders), the maps zip and the snapshots zip.
#pragma once

#include <string>
#include <vector>

#include "fs/fs.h"

struct CollectionGeneratorOptions {
  long games = 100;
  long packages = -1;       // games that get a package (the first ones); -1: all
  bool zip = false;         // collection.zip instead of the folder "collection"
  bool drawing = false;     // GAME.BAS draws a filled box (red, green or blue by game) and waits, for screenshots
  std::vector<std::wstring> discs = {};  // the packages of the first games are these disc images, run by their own
                                         // program (no RUN command)
};

// Writes into out_folder (an existing native folder): "collection" or "collection.zip", "snap.zip", "maps.zip"
// and "sna.zip". False with a reason in *error when something could not be written.
bool GenerateTestCollection(FS_LIB *lib, const std::wstring &out_folder, const CollectionGeneratorOptions &options,
                            std::string *error);

// The generated game number index: its short name, title and type, as the catalogue holds them.
std::string GeneratedShortName(long index);
std::string GeneratedTitle(long index);
std::string GeneratedType(long index);
// The program GAME.BAS of game index in a collection generated with `drawing`, and the colour of its box
// (0 red, 1 green, 2 blue).
std::string GeneratedDrawingProgram(long index);
inline int GeneratedDrawingColour(long index) { return int(index % 3); }
