// What to type to start a program of a CPC disc: the command for a program name, the disc's program files and
// the one to start by default, and the game name shown while picking.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// The BASIC keywords the commands are made of (the program takes them from its BASIC token table).
struct BasicKeywords {
  wxString run = "RUN";
  wxString mode = "MODE";
  wxString cat = "CAT";
};

// The file name the CP/M layer gives the reserved tracks of a system disc.
extern const char kSystemTracks[];

// How the command is shown to a user who types it: the key that ends it and, for the program DISC, the key that
// Arnor Utopia starts that program with. Empty: the command is shown bare.
struct CommandSuffix {
  wxString return_key;   // "Return"
  wxString utopia_key;   // "Ctrl+Enter"
};

// "|CPM" for SYSTEMTRACKS (without regard to case), else RUN"name"; with a suffix, " <Return>" follows, and for
// the program DISC also "  (Arnor Utopia: <key>)".
wxString StartCommand(const wxString &program, const BasicKeywords &keywords, const CommandSuffix *suffix = nullptr);
// MODE 2:CAT, offered when nothing can be started by name.
wxString CatalogueCommand(const BasicKeywords &keywords);

// Program files of a disc listing, in listing order: BASIC and binary files (extensions "BAS" and "BIN"), files
// without an extension and the system tracks. Names of user areas other than 0 ("1/NAME.BAS") are left out:
// RUN reaches only user 0.
wxArrayString ProgramFiles(const wxArrayString &files);
// The name RUN takes for a program file: the name without ".BAS", and without ".BIN" when no file of that name
// without extension or with ".BAS" would be found first; other names stay whole. SYSTEMTRACKS stays as it is.
wxString ProgramName(const wxString &file, const wxArrayString &files);
// The program to start by default: DISC or DISK first, then the first BASIC file, the first binary file, the
// first file without extension, the system tracks. Empty when the disc has none of them.
wxString DefaultProgramFile(const wxArrayString &files);

// A file name as a game name shown while picking: without its extension, in title case, "/" and "\" turned
// into "-" and ":" into "." ("1/GAME.BAS" -> "1-Game").
wxString GameNameFromFile(const wxString &file);

// "To run "Name", type this in the emulator window:" and the command with its suffix, then "or" and the
// alternative when there is one.
wxString TypingInstructions(const wxString &game, const wxString &command, const wxString &alternative);
