/*
 * Describes the program's command line to a wxCmdLineParser from one table and reads the parsed
 * result into StartupOptions. Each table entry but the last, the input-file parameter, maps to one
 * bit of options->flags, so the table's order fixes the bit numbers. The language option is also
 * resolved to a toolkit language identifier, and the translate option's word is kept.
 */
#include "src/startup_options.h"

#include <iterator>

#include <wx/intl.h>
#include <wx/translation.h>

namespace {

struct CommandLineEntry {
  wxCmdLineEntryType kind;
  const char *short_name;
  const char *long_name;
  const char *description;
};

// The order matters: ReadParsedCommandLine sets bit position + 1 for each entry found, so "tools"
// is bit 1 and "cdrom" bit 10.
const CommandLineEntry kEntries[] = {
    {wxCMD_LINE_SWITCH, "tools", "tools", wxTRANSLATE("Tools page")},
    {wxCMD_LINE_SWITCH, "settings", "settings", wxTRANSLATE("Display settings page")},
    {wxCMD_LINE_SWITCH, "menu", "menu", wxTRANSLATE("Menu")},
    {wxCMD_LINE_SWITCH, "explorer", "explorer", wxTRANSLATE("Vantor")},
    {wxCMD_LINE_SWITCH, "max", "max", wxTRANSLATE("Maximize")},
    {wxCMD_LINE_SWITCH, "debug", "debug", wxTRANSLATE("Debug")},
    {wxCMD_LINE_OPTION, "l", "lang", wxTRANSLATE("Specify language")},
    {wxCMD_LINE_SWITCH, nullptr, "langdialog", wxTRANSLATE("Language dialog")},
    {wxCMD_LINE_OPTION, "x", "xlate", wxTRANSLATE("Translate word")},
    {wxCMD_LINE_SWITCH, "cdrom", "cdrom", wxTRANSLATE("Use settings in kestrom.xml")},
    {wxCMD_LINE_PARAM, nullptr, nullptr, wxTRANSLATE("Input file")},
};

// The toolkit's language identifiers that the lookup walks: every language it knows, in its order.
const int kFirstLanguage = 2;
const int kLastLanguage = wxLANGUAGE_USER_DEFINED - 1;

}  // namespace

void DescribeCommandLine(wxCmdLineParser &parser) {
  for (const CommandLineEntry &entry : kEntries) {
    // Translated when the usage is shown after start-up; before it, the catalogue is not loaded yet.
    wxString description = wxGetTranslation(entry.description);
    switch (entry.kind) {
      case wxCMD_LINE_SWITCH:
        // A switch without a short name is given an empty one.
        parser.AddSwitch(entry.short_name ? entry.short_name : "", entry.long_name, description);
        break;
      case wxCMD_LINE_OPTION:
        parser.AddOption(entry.short_name, entry.long_name, description);
        break;
      case wxCMD_LINE_PARAM:
        // Any number of input files may follow, including none.
        parser.AddParam(description, wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE);
        break;
      default:
        break;
    }
  }
}

int LookupLanguage(const wxString &value) {
  if (value.empty()) return 0;
  // The first identifier in order whose canonical name starts with the value, compared without
  // case, wins; an empty or unmatched value gives 0.
  for (int language = kFirstLanguage; language <= kLastLanguage; ++language) {
    const wxLanguageInfo *info = wxLocale::GetLanguageInfo(language);
    if (!info || info->CanonicalName.empty()) continue;
    if (info->CanonicalName.Lower().StartsWith(value.Lower())) return language;
  }
  return 0;
}

void ReadParsedCommandLine(const wxCmdLineParser &parser, StartupOptions *options) {
  wxString value;
  // The loop stops before the last entry, the parameter, and bit 0 is never set here.
  for (size_t entry = 0; entry + 1 < std::size(kEntries); ++entry) {
    // Options are looked up with a value so they count as given; lang and xlate read their values
    // again below.
    bool given = kEntries[entry].kind == wxCMD_LINE_OPTION ? parser.Found(kEntries[entry].long_name, &value)
                                                           : parser.Found(kEntries[entry].long_name);
    if (given) options->flags.set(entry + 1);
  }
  if (parser.Found("lang", &value)) {
    int language = LookupLanguage(value);
    // An unknown language leaves options->language as it was.
    if (language) options->language = language;
  }
  if (parser.Found("xlate", &value)) options->translate_word = value;
  for (size_t i = 0; i < parser.GetParamCount(); ++i) options->input_files.push_back(parser.GetParam(i));
}
