/*
 * Reads the program's XML profile into the public fields of XmlProfile. Load checks the file and
 * its root element, then walks the root's children and passes each recognised section to one Read*
 * method. Each of those methods fills only its own fields, so sections that are absent keep their
 * constructor defaults. Element names match without regard to case through ElementIndex. Load
 * clears nothing first, so a second call overwrites the single values it finds and appends further
 * programs and map lines.
 */
#include "src/xml_profile.h"

#include <iterator>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "platform/version_info.h"

namespace {

// Element names, compared without regard to case; the index is how the reader refers to them.
enum ProfileElement {
  // These values must stay in the same order as kElementNames, because ElementIndex returns a
  // position in that array and callers compare it with these names.
  ELEMENT_COMPUTER, ELEMENT_KESTROM, ELEMENT_DEFAULT, ELEMENT_EMULATOR, ELEMENT_DRIVE, ELEMENT_EXPLORER,
  ELEMENT_MAP, ELEMENT_TYPE, ELEMENT_SUBTYPE, ELEMENT_SETUP, ELEMENT_MENU,
};
const char *const kElementNames[] = {"computer", "kestrom", "default", "emulator", "drive", "explorer",
                                     "map", "type", "subtype", "setup", "menu"};

int ElementIndex(const wxXmlNode *node) {
  // Whitespace text between tags, comments and other non-element nodes never match.
  if (node->GetType() != wxXML_ELEMENT_NODE) return -1;
  for (size_t i = 0; i < std::size(kElementNames); ++i)
    if (node->GetName().IsSameAs(kElementNames[i], false)) return static_cast<int>(i);
  return -1;
}

wxString Attribute(const wxXmlNode *node, const char *name) { return node->GetAttribute(name, wxString()); }

bool ParseDecimal(const wxString &text, int *out) {
  long value;
  // Empty, non-numeric or out-of-range text returns false and leaves *out untouched, so the
  // caller's default stays.
  if (text.empty() || !text.ToLong(&value) || value < INT_MIN || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

wxString DefaultCollectionWebsite() { return wxString::FromUTF8(host::ProgramVersion().website); }
wxString DefaultGameWeblink() { return wxString::FromUTF8(host::ProgramVersion().game_weblink); }

// Website and weblink start from the program's version data; ReadExplorer replaces them only when
// their attributes are present.
XmlProfile::XmlProfile() : website(DefaultCollectionWebsite()), weblink(DefaultGameWeblink()) {}

bool XmlProfile::Load(const wxString &path, const DriverIndexOf &driver_index_of) {
  // Keeps error messages from the XML parser and the image loader out of the log for as long as
  // Load and its Read* calls run.
  wxLogNull quiet;
  if (!wxFileName::FileExists(path)) return false;
  wxXmlDocument document;
  if (!document.Load(path, "UTF-8") || !document.GetRoot() || ElementIndex(document.GetRoot()) != ELEMENT_KESTROM)
    return false;
  // Gives the profile's own folder, so a relative computer image is looked for beside the file
  // rather than in the working directory.
  wxString folder = wxFileName(path).GetPath();
  for (const wxXmlNode *child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
    switch (ElementIndex(child)) {
      case ELEMENT_COMPUTER: ReadComputer(child, folder); break;
      case ELEMENT_DEFAULT: ReadDefault(child, driver_index_of); break;
      case ELEMENT_MAP: ReadMaps(child); break;
      case ELEMENT_SETUP: ReadSetup(child); break;
      default: break;  // unknown, unexpected here, or not read ("menu")
    }
  }
  return true;
}

void XmlProfile::FreeMaps() {
  type_map.reset();
  subtype_map.reset();
}

void XmlProfile::ReadComputer(const wxXmlNode *node, const wxString &folder) {
  computer_name = Attribute(node, "name");
  computer_link = Attribute(node, "link");
  wxString image = Attribute(node, "image");
  if (image.empty()) return;
  wxFileName file(image);
  if (file.IsRelative()) file.MakeAbsolute(folder);
  if (file.FileExists()) computer_image.LoadFile(file.GetFullPath());
}

void XmlProfile::ReadDefault(const wxXmlNode *node, const DriverIndexOf &driver_index_of) {
  for (const wxXmlNode *child = node->GetChildren(); child; child = child->GetNext()) {
    switch (ElementIndex(child)) {
      case ELEMENT_EMULATOR:
        for (const wxXmlNode *emulator = child->GetChildren(); emulator; emulator = emulator->GetNext()) {
          // Without a driver_index_of function, no emulator path is read; each child element's
          // name serves as the driver key.
          if (emulator->GetType() != wxXML_ELEMENT_NODE || !driver_index_of) continue;
          int index = driver_index_of(emulator->GetName());
          // Keys the lookup rejects (-1), and indices past the external drivers, are skipped.
          if (index >= 0 && index < kExternalDrivers) emulator_path[index] = Attribute(emulator, "path");
        }
        break;
      case ELEMENT_DRIVE:
        for (const wxXmlNode *drive = child->GetChildren(); drive; drive = drive->GetNext()) {
          if (drive->GetType() != wxXML_ELEMENT_NODE) continue;
          if (drive->GetName().IsSameAs("a", false)) drive_a = Attribute(drive, "path");
          else if (drive->GetName().IsSameAs("b", false)) drive_b = Attribute(drive, "path");
        }
        break;
      case ELEMENT_EXPLORER: ReadExplorer(child); break;
      default: break;
    }
  }
}

void XmlProfile::ReadExplorer(const wxXmlNode *node) {
  // A missing attribute reads as an empty string, so an explorer element clears every path it does
  // not give; a missing or malformed split leaves the default 2.
  explorer_path = Attribute(node, "path");
  snap_path = Attribute(node, "snappath");
  map_path = Attribute(node, "mappath");
  sna_path = Attribute(node, "path_sna");
  title = Attribute(node, "title");
  skin = Attribute(node, "skin");
  if (node->HasAttribute("website")) website = Attribute(node, "website");
  if (node->HasAttribute("weblink")) weblink = Attribute(node, "weblink");
  ParseDecimal(Attribute(node, "split"), &split);
}

void XmlProfile::ReadMaps(const wxXmlNode *node) {
  for (const wxXmlNode *child = node->GetChildren(); child; child = child->GetNext()) {
    int index = ElementIndex(child);
    if (index != ELEMENT_TYPE && index != ELEMENT_SUBTYPE) continue;
    std::unique_ptr<StringMap> &map = index == ELEMENT_TYPE ? type_map : subtype_map;
    // Each map is created, case-insensitive, at the first element of its kind; later type or
    // subtype elements add to the same map, and repeated keys replace earlier values.
    if (!map) map = std::make_unique<StringMap>(true);
    map->AddLines(std::string(child->GetNodeContent().utf8_str()));
  }
}

void XmlProfile::ReadSetup(const wxXmlNode *node) {
  for (const wxXmlNode *child = node->GetChildren(); child; child = child->GetNext()) {
    if (child->GetType() != wxXML_ELEMENT_NODE || !child->GetName().IsSameAs("program", false)) continue;
    ProfileProgram program;
    program.short_name = Attribute(child, "shortname");
    // A program without a short name is dropped; a missing or malformed emu leaves the emulator at
    // -1.
    if (program.short_name.empty()) continue;
    program.run = Attribute(child, "run");
    program.long_name = Attribute(child, "longname");
    ParseDecimal(Attribute(child, "emu"), &program.emulator);
    programs.push_back(program);
  }
}
