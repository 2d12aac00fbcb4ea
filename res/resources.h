// Resources embedded into the program, found by type and name without regard to case.
#pragma once

#include <cstddef>
#include <string>

struct EmbeddedResourceEntry {
  const char *type;
  const char *name;
  const unsigned char *begin;
  const unsigned char *end;
};

// The generated table, ended by an entry whose type is null.
extern const EmbeddedResourceEntry kEmbeddedResources[];

struct ResourceBytes {
  const unsigned char *data = nullptr;
  size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

// The resource TYPE/NAME, or empty.
ResourceBytes FindResource(const char *type, const char *name);

// A file-like name: "base.ext", optionally in angle brackets ("<amsdos.rom>"), names resource EXT/BASE.
// False (and `error` says which resource) when the name has no extension or the resource is missing.
bool FindFileResource(const std::string &file_name, ResourceBytes *out, std::string *error = nullptr);

// A ROM of a ROM set: the resource type is the ROM name's extension and the resource name is the set.
// "os.rom" takes the first half of the set's image, "basic.rom" the second half, any other name all.
bool FindSetRom(const std::string &set, const std::string &rom_name, ResourceBytes *out, std::string *error = nullptr);

// True when the build embedded the Amstrad ROM images.
bool HaveEmbeddedRoms();
