// Command names of the user-interface resource that more than one file uses. Each is written once, here,
// so that a misspelt name fails to compile instead of sending a command that nothing handles.
#pragma once

#include <wx/xrc/xmlres.h>

// The main frames' full-screen switch: its menu item and picture, F11, and a window restored in full screen.
inline constexpr char kCommandFullScreen[] = "fullscreen";
// The print preview's switch, which maximises and restores.
inline constexpr char kCommandPreviewFullScreen[] = "view_fullscreen";
// The picture windows' zoom to a chosen scale.
inline constexpr char kCommandZoom[] = "zoom";
// Leaves the program at once, without the questions of a normal exit (a pending update's installer waits).
inline constexpr char kCommandExitNow[] = "exitnow";

// The identifier of a command name.
inline int CommandId(const char *name) { return wxXmlResource::GetXRCID(name); }
