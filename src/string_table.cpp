#include "src/string_table.h"

#include <iterator>

#include "code/wx/string_lookup.h"

static const char *const kStrings[] = {
    "&Run",  // 1
    "Open &Snapshot",  // 2
    "Web link",  // 3
    "Map",  // 4
    "Open Recent",  // 5
    "Open Favorite",  // 6
    "{Filter}Filter",  // 7
    "{Filter}Title filter",  // 8
    "{Filter}Map",  // 9
    "{Filter}Snap",  // 10
    "{Filter}Link",  // 11
    "Fullscreen",  // 12
    "Tree",  // 13
    "Info",  // 14
    "Version",  // 15
    "%s bytes",  // 16
    "All games",  // 17
    "Yes|No",  // 18
    "Options",  // 19
    "Screenshot",  // 20
    "{profile}None|File|Registry",  // 21
    "Add '%s' to Favorites?",  // 22
    "{fmt}Name|Dimension|Modified|Size|Palette|Mask|Alpha channel|Tags|Type|Frames",  // 23
    "{image}%d colors",  // 24
    "{uploaded}%s by %s",  // 25
    "{emu}Internal %s",  // 26
    "Exit to %s ?",  // 27
    "{col}Title|Company|Year|Language|Type|Subtype|Size|Disks|Files|Title screen|Cheat mode|Protected|Kestrom format|Problems|Created|Uploaded|Upload date|Upload name|Comments|Short name|Screenshot|Snapshot|Map|Run|Emulator|Weblink|System disk|Author|Artist|Musician|Publication|Cracker|NVG version|Long name",  // 28
    "{col}Title|Author|Description|Copyright|Comment|Creation Time|Software|File|File time|Format|Size|Type",  // 29
    "{skin}On|Off|Browse...",  // 30
    "{res}Low|High|Higher|Console",  // 31
    "{lang}English|French|Spanish|Danish",  // 32
    "{dir}Filename|Size|Time",  // 33
    "{tools}&Go|&Back",  // 34
    "{tools}Extract %s image|Create %s image|Convert NVG games|Convert NVG maps|Merge TACGR|Experimental",  // 35
    "{tabs}&Run|T&ools|Pick|Output|Drive %c|Info|Keyboard|More",  // 36
    "{tabs}Screenshot|Loading screen|Map",  // 37
    "Text|Background 1|Background 2",  // 38
    "Default|System colors|B/W|White|Custom",  // 39
    "Default|System|Small|Custom",  // 40
    "{info}Display name|Internal name|Version|Company|autorun|sna|Drive %c|Fullscreen|Textmode|Model|Keyboard|Video|Profile",  // 41
    "Disk|Memory snapshot",  // 42
    "{caption}Categories|Games|Images|Screenshot|Info",  // 43
    "{caption}Toolbar",  // 44
    "{caption}Internal",  // 45
    "Export",  // 46
    "The file %s already exists.",  // 47
    "The file %s already exists. Overwrite ?",  // 48
    "{filter}Image Files",  // 49
    "{filter}Rom Files",  // 50
    "{filter}CP/M Image Files",  // 51
    "{filter}Zipped CP/M Image Files",  // 52
    "{filter}Memory Snapshot Files",  // 53
    "{filter}PCW Memory Snapshot Files",  // 54
    "{filter}Zip Archive Files",  // 55
    "{filter}XML Files",  // 56
    "{filter}Html Files",  // 57
    "{filter}Database Files",  // 58
    "{filter}Comma Delimited Text Files",  // 59
    "{about}||Information|Versions",  // 60
    "{about}Translation",  // 61
    "{about}Translator",  // 62
    "{about}Build",  // 63
    "{about}Built",  // 64
    "{about}Compiler",  // 65
    "{about}Instance",  // 66
    "{about}Installed",  // 67
    "{about}File size",  // 68
    "{about}Roadmap",  // 69
    "{about}Session time",  // 70
    "{about}Locale",  // 71
    "{error}Internal disk <%s> not found",  // 72
    "{error}%s requires %s",  // 73
    "{error}Failed to run %s",  // 74
    "{error}Failed to set drive to\n%s",  // 75
    "{error}File is read-only|File not found|Failed to update\n%s\n%s",  // 76
    "{error}Bad image",  // 77
    "{error}Failed to open folder %s",  // 78
    "{error}Failed to open file %s",  // 79
    "{error}Failed to create file %s",  // 80
    "{error}Failed to create temp dir %s",  // 81
    "{error}Not implemented yet",  // 82
    "Failed to launch browser",  // 83
    "{error}%s not supported",  // 84
};

const char *StringSource(int number) {
  if (number < 1 || number > static_cast<int>(std::size(kStrings))) return nullptr;
  return kStrings[number - 1];
}

wxString GetString(int number, bool keep_menu_codes, int item) {
  return LookupString(StringSource(number), keep_menu_codes, item);
}
