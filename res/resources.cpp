/*
 * Looks resources up in the table embedded in the program, by type and name compared without
 * regard to case. File and ROM names are split at their last dot, the extension giving the type
 * and the base (or the set) the name.
 */
#include "res/resources.h"

#include <strings.h>

ResourceBytes FindResource(const char *type, const char *name) {
  ResourceBytes bytes;
  if (!type || !name) return bytes;
  // The table ends at an entry whose type is null; the first match wins, and a miss or a null
  // argument yields empty bytes.
  for (const EmbeddedResourceEntry *entry = kEmbeddedResources; entry->type; ++entry) {
    if (strcasecmp(entry->type, type) == 0 && strcasecmp(entry->name, name) == 0) {
      bytes.data = entry->begin;
      bytes.size = static_cast<size_t>(entry->end - entry->begin);
      return bytes;
    }
  }
  return bytes;
}

// Splits "<base.ext>" or "base.ext" into base and extension; false when either is empty.
static bool SplitFileName(const std::string &file_name, std::string *base, std::string *extension) {
  std::string name = file_name;
  // For example "<os.rom>" gives base "os" and extension "rom"; ".rom" and "os." are refused.
  if (name.size() >= 2 && name.front() == '<' && name.back() == '>') name = name.substr(1, name.size() - 2);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  *base = name.substr(0, dot);
  *extension = name.substr(dot + 1);
  return true;
}

bool FindFileResource(const std::string &file_name, ResourceBytes *out, std::string *error) {
  std::string base, extension;
  if (!SplitFileName(file_name, &base, &extension)) {
    if (error) *error = "not a resource name: " + file_name;
    return false;
  }
  *out = FindResource(extension.c_str(), base.c_str());
  if (!*out && error) *error = "missing resource " + extension + "/" + base + " (" + file_name + ")";
  return static_cast<bool>(*out);
}

bool FindSetRom(const std::string &set, const std::string &rom_name, ResourceBytes *out, std::string *error) {
  std::string base, extension;
  if (!SplitFileName(rom_name, &base, &extension)) {
    if (error) *error = "not a ROM name: " + rom_name;
    return false;
  }
  ResourceBytes whole = FindResource(extension.c_str(), set.empty() ? base.c_str() : set.c_str());
  if (!whole) {
    if (error) *error = "missing resource " + extension + "/" + (set.empty() ? base : set) + " (" + rom_name + ")";
    return false;
  }
  *out = whole;
  // A set's resource holds the os ROM in its first half and basic in its second: a 32768-byte
  // resource gives 16384 bytes each. Any other name gets the whole resource.
  bool os = strcasecmp(base.c_str(), "os") == 0, basic = strcasecmp(base.c_str(), "basic") == 0;
  if (os || basic) {
    out->size = whole.size / 2;
    if (basic) out->data = whole.data + out->size;
  }
  return true;
}

bool HaveEmbeddedRoms() { return KESTROM_HAVE_ROMS != 0; }
