/*
 * Builds the text a user types to start a disc's program and chooses which program that is. Names
 * are compared without regard to case. ProgramFiles filters a listing, ProgramName shortens a
 * chosen file to what RUN accepts, and DefaultProgramFile ranks the filtered files. The last two
 * functions build the names and text shown while picking.
 */
#include "src/loader/start_command.h"

#include <wx/filename.h>
#include <wx/intl.h>

const char kSystemTracks[] = "SYSTEMTRACKS";

namespace {

bool IsSystemTracks(const wxString &name) { return name.IsSameAs(kSystemTracks, false); }

// Name and extension of a CP/M file name, upper-cased ("GAME.BAS" -> "GAME", "BAS").
void SplitName(const wxString &file, wxString *base, wxString *extension) {
  const wxString upper = file.Upper();
  // Searching from the end splits at the last dot, so "A.B.BAS" gives base "A.B" and extension
  // "BAS"; a leading dot gives an empty base.
  const int dot = upper.Find('.', true);
  *base = dot == wxNOT_FOUND ? upper : upper.Left(static_cast<size_t>(dot));
  *extension = dot == wxNOT_FOUND ? wxString() : upper.Mid(static_cast<size_t>(dot) + 1);
}

bool HasFile(const wxArrayString &files, const wxString &name) {
  for (const wxString &file : files)
    if (file.IsSameAs(name, false)) return true;
  return false;
}

}  // namespace

wxString StartCommand(const wxString &program, const BasicKeywords &keywords, const CommandSuffix *suffix) {
  wxString command;
  if (IsSystemTracks(program)) command = "|CPM";
  else command = wxString::Format("%s\"%s\"", keywords.run, program);
  // A null suffix or an empty return key leaves the bare command, with no extra key part for DISC
  // either.
  if (!suffix || suffix->return_key.empty()) return command;
  command += wxString::Format(" <%s>", suffix->return_key);
  if (program.IsSameAs("DISC", false) && !suffix->utopia_key.empty())
    command += wxString::Format(_("  (Arnor Utopia: %s)"), suffix->utopia_key);
  return command;
}

wxString CatalogueCommand(const BasicKeywords &keywords) {
  return wxString::Format("%s %d:%s", keywords.mode, 2, keywords.cat);
}

wxArrayString ProgramFiles(const wxArrayString &files) {
  wxArrayString programs;
  for (const wxString &file : files) {
    if (IsSystemTracks(file)) {
      programs.push_back(file);
      continue;
    }
    // Any slash marks a user-area prefix, so such names never count as programs.
    if (file.Find('/') != wxNOT_FOUND || file.Find('\\') != wxNOT_FOUND) continue;
    wxString base, extension;
    SplitName(file, &base, &extension);
    // The empty-base check rules out names like ".BAS".
    if (!base.empty() && (extension.empty() || extension == "BAS" || extension == "BIN")) programs.push_back(file);
  }
  return programs;
}

wxString ProgramName(const wxString &file, const wxArrayString &files) {
  if (IsSystemTracks(file)) return kSystemTracks;
  wxString base, extension;
  SplitName(file, &base, &extension);
  // RUN"NAME" looks for NAME, then NAME.BAS, then NAME.BIN.
  if (extension == "BAS" && !HasFile(files, base)) return base;
  if (extension == "BIN" && !HasFile(files, base) && !HasFile(files, base + ".BAS")) return base;
  return extension.empty() ? base : base + "." + extension;
}

wxString DefaultProgramFile(const wxArrayString &files) {
  const wxArrayString programs = ProgramFiles(files);
  // Returns the first program in listing order that passes one test, so the order of the tests,
  // not of the files, sets the priority.
  auto first = [&](auto matches) -> wxString {
    for (const wxString &file : programs) {
      wxString base, extension;
      SplitName(file, &base, &extension);
      if (matches(file, base, extension)) return file;
    }
    return wxString();
  };
  const auto tests = {
      +[](const wxString &file, const wxString &base, const wxString &) {
        return !IsSystemTracks(file) && (base == "DISC" || base == "DISK");
      },
      +[](const wxString &, const wxString &, const wxString &extension) { return extension == "BAS"; },
      +[](const wxString &, const wxString &, const wxString &extension) { return extension == "BIN"; },
      +[](const wxString &file, const wxString &, const wxString &extension) {
        return extension.empty() && !IsSystemTracks(file);
      },
      +[](const wxString &file, const wxString &, const wxString &) { return IsSystemTracks(file); },
  };
  for (auto test : tests) {
    wxString found = first(test);
    if (!found.empty()) return found;
  }
  return wxString();
}

wxString GameNameFromFile(const wxString &file) {
  wxString name = file;
  const int dot = name.Find('.', true);
  // A name whose only dot is its first character stays whole.
  if (dot > 0) name = name.Left(static_cast<size_t>(dot));
  wxString out;
  bool word_start = true;
  for (wxUniChar c : name) {
    if (c == '/' || c == '\\') c = '-';
    else if (c == ':') c = '.';
    out += word_start ? wxString(c).Upper() : wxString(c).Lower();
    // A letter or digit after any other character, including the "-" and "." made from separators,
    // starts a new word: "1/GAME" gives "1", then "-", then "Game".
    word_start = !wxIsalnum(c);
  }
  return out;
}

wxString TypingInstructions(const wxString &game, const wxString &command, const wxString &alternative) {
  wxString text = wxString::Format(_("To run \"%s\", type this in the emulator window:"), game) + "\n\n" + command;
  if (!alternative.empty()) text += "\n\n" + _("or") + "\n\n" + alternative;
  return text;
}
