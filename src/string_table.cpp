/*
 * Holds the program's numbered English texts and turns a number into its translated text. A text's
 * number is its position in kStrings counted from 1. StringSource is a bounds-checked index into
 * that array, and GetString passes its result to LookupString together with the mnemonic flag and
 * the item index. The numbers named in StringNumber rely on this order.
 */
#include "src/string_table.h"

#include <iterator>

#include <wx/translation.h>

#include "code/wx/string_lookup.h"

// An entry's number is its position plus one, as the trailing comments show, so inserting or
// removing an entry shifts every later number, including those named in StringNumber. wxTRANSLATE
// only marks each literal for catalogue extraction; the array holds English, and translation
// happens at lookup. Entries with "|" hold several items chosen by GetString's item argument: in
// 18, item 0 is "Yes" and item 1 is "No". The "{...}" prefixes make otherwise equal source texts
// into distinct entries, so 1 and the first item of 36 can both read "&Run".
static const char *const kStrings[] = {
    wxTRANSLATE("&Run"),  // 1
    wxTRANSLATE("Open &Snapshot"),  // 2
    wxTRANSLATE("Web link"),  // 3
    wxTRANSLATE("Map"),  // 4
    wxTRANSLATE("Open Recent"),  // 5
    wxTRANSLATE("Open Favorite"),  // 6
    wxTRANSLATE("{Filter}Filter"),  // 7
    wxTRANSLATE("{Filter}Title filter"),  // 8
    wxTRANSLATE("{Filter}Map"),  // 9
    wxTRANSLATE("{Filter}Snap"),  // 10
    wxTRANSLATE("{Filter}Link"),  // 11
    wxTRANSLATE("Fullscreen"),  // 12
    wxTRANSLATE("Tree"),  // 13
    wxTRANSLATE("Info"),  // 14
    wxTRANSLATE("Version"),  // 15
    wxTRANSLATE("%s bytes"),  // 16
    wxTRANSLATE("All games"),  // 17
    wxTRANSLATE("Yes|No"),  // 18
    wxTRANSLATE("Options"),  // 19
    wxTRANSLATE("Screenshot"),  // 20
    wxTRANSLATE("{profile}None|File|Registry"),  // 21
    wxTRANSLATE("Add '%s' to Favorites?"),  // 22
    wxTRANSLATE("{fmt}Name|Dimension|Modified|Size|Palette|Mask|Alpha channel|Tags|Type|Frames"),  // 23
    wxTRANSLATE("{image}%d colors"),  // 24
    wxTRANSLATE("{uploaded}%s by %s"),  // 25
    wxTRANSLATE("{emu}Internal %s"),  // 26
    wxTRANSLATE("Exit to %s ?"),  // 27
    wxTRANSLATE("{col}Title|Company|Year|Language|Type|Subtype|Size|Disks|Files|Title screen|Cheat mode|Protected|Kestrom format|Problems|Created|Uploaded|Upload date|Upload name|Comments|Short name|Screenshot|Snapshot|Map|Run|Emulator|Weblink|System disk|Author|Artist|Musician|Publication|Cracker|NVG version|Long name"),  // 28
    wxTRANSLATE("{col}Title|Author|Description|Copyright|Comment|Creation Time|Software|File|File time|Format|Size|Type"),  // 29
    wxTRANSLATE("{skin}On|Off|Browse..."),  // 30
    wxTRANSLATE("{res}Low|High|Higher|Console"),  // 31
    wxTRANSLATE("{lang}English|French|Spanish|Danish"),  // 32
    wxTRANSLATE("{dir}Filename|Size|Time"),  // 33
    wxTRANSLATE("{tools}&Go|&Back"),  // 34
    wxTRANSLATE("{tools}Extract %s image|Create %s image|Convert NVG games|Convert NVG maps|Merge TACGR|Experimental"),  // 35
    wxTRANSLATE("{tabs}&Run|T&ools|Pick|Output|Drive %c|Info|Keyboard|More"),  // 36
    wxTRANSLATE("{tabs}Screenshot|Loading screen|Map"),  // 37
    wxTRANSLATE("Text|Background 1|Background 2"),  // 38
    wxTRANSLATE("Default|System colors|B/W|White|Custom"),  // 39
    wxTRANSLATE("Default|System|Small|Custom"),  // 40
    wxTRANSLATE("{info}Display name|Internal name|Version|Company|autorun|sna|Drive %c|Fullscreen|Textmode|Model|Keyboard|Video|Profile"),  // 41
    wxTRANSLATE("Disk|Memory snapshot"),  // 42
    wxTRANSLATE("{caption}Categories|Games|Images|Screenshot|Info"),  // 43
    wxTRANSLATE("{caption}Toolbar"),  // 44
    wxTRANSLATE("{caption}Internal"),  // 45
    wxTRANSLATE("Export"),  // 46
    wxTRANSLATE("The file %s already exists."),  // 47
    wxTRANSLATE("The file %s already exists. Overwrite ?"),  // 48
    wxTRANSLATE("{filter}Image Files"),  // 49
    wxTRANSLATE("{filter}Rom Files"),  // 50
    wxTRANSLATE("{filter}CP/M Image Files"),  // 51
    wxTRANSLATE("{filter}Zipped CP/M Image Files"),  // 52
    wxTRANSLATE("{filter}Memory Snapshot Files"),  // 53
    wxTRANSLATE("{filter}PCW Memory Snapshot Files"),  // 54
    wxTRANSLATE("{filter}Zip Archive Files"),  // 55
    wxTRANSLATE("{filter}XML Files"),  // 56
    wxTRANSLATE("{filter}Html Files"),  // 57
    wxTRANSLATE("{filter}Database Files"),  // 58
    wxTRANSLATE("{filter}Comma Delimited Text Files"),  // 59
    wxTRANSLATE("{about}||Information|Versions"),  // 60
    wxTRANSLATE("{about}Translation"),  // 61
    wxTRANSLATE("{about}Translator"),  // 62
    wxTRANSLATE("{about}Build"),  // 63
    wxTRANSLATE("{about}Built"),  // 64
    wxTRANSLATE("{about}Compiler"),  // 65
    wxTRANSLATE("{about}Instance"),  // 66
    wxTRANSLATE("{about}Installed"),  // 67
    wxTRANSLATE("{about}File size"),  // 68
    wxTRANSLATE("{about}Roadmap"),  // 69
    wxTRANSLATE("{about}Session time"),  // 70
    wxTRANSLATE("{about}Locale"),  // 71
    wxTRANSLATE("{error}Internal disk <%s> not found"),  // 72
    wxTRANSLATE("{error}%s requires %s"),  // 73
    wxTRANSLATE("{error}Failed to run %s"),  // 74
    wxTRANSLATE("{error}Failed to set drive to\n%s"),  // 75
    wxTRANSLATE("{error}File is read-only|File not found|Failed to update\n%s\n%s"),  // 76
    wxTRANSLATE("{error}Bad image"),  // 77
    wxTRANSLATE("{error}Failed to open folder %s"),  // 78
    wxTRANSLATE("{error}Failed to open file %s"),  // 79
    wxTRANSLATE("{error}Failed to create file %s"),  // 80
    wxTRANSLATE("{error}Failed to create temp dir %s"),  // 81
    wxTRANSLATE("{error}Not implemented yet"),  // 82
    wxTRANSLATE("Failed to launch browser"),  // 83
    wxTRANSLATE("{error}%s not supported"),  // 84
};

const char *StringSource(int number) {
  // Valid numbers run from 1 to the array's length (84 here). Zero, negatives and numbers past the
  // end return null, and the check comes before the subtraction, so index -1 is never read.
  if (number < 1 || number > static_cast<int>(std::size(kStrings))) return nullptr;
  return kStrings[number - 1];
}

wxString GetString(int number, bool keep_menu_codes, int item) {
  // For example, GetString(18, true, 1) asks LookupString for item 1 of "Yes|No", which is "No" in
  // English. A number outside the range reaches LookupString as a null source.
  return LookupString(StringSource(number), keep_menu_codes, item);
}
