// The program's command names that more than one file uses, beside the reusable layer's own.
#pragma once

#include <wx/string.h>

#include "code/wx/command_ids.h"

inline constexpr char kCommandHelpWebsite[] = "help_website";
inline constexpr char kCommandHelpUpdate[] = "help_update";
inline constexpr char kCommandHelpChangelog[] = "help_changelog";
inline constexpr char kCommandComputer[] = "computer";
inline constexpr char kCommandLuaTerminal[] = "lua_terminal";

// A group of numbered commands ("emulator0" to "emulator10") whose identifiers start-up reserves as one
// consecutive range, so that a menu can handle the group as a range.
struct CommandGroup {
  const char *format;
  int count;
};
inline constexpr CommandGroup kEmulatorCommands{"emulator%d", 11};  // by the loader's display position
inline constexpr CommandGroup kRecentCommands{"recent%d", 31};
inline constexpr CommandGroup kFavouriteCommands{"fav%d", 31};

// The name and the identifier of command `number` of a group.
inline wxString CommandName(const CommandGroup &group, int number) { return wxString::Format(group.format, number); }
inline int CommandId(const CommandGroup &group, int number) {
  return wxXmlResource::GetXRCID(CommandName(group, number));
}
