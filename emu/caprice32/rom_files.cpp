/*
 * Loads the machine's ROM images into memory buffers, either from files or from the images built
 * into the program. rom_load_system fills the system ROM and picks its source from the
 * configuration. rom_load_slot fills one expansion slot and accepts a file that starts directly
 * with a ROM, or one whose first 128 bytes are a header to skip. rom_load_mf2 tries the configured
 * path as given, then inside the ROM folder, and accepts the image only if it is full length and
 * carries the signature. Every failure goes to the reporter.
 */
#include "emu/caprice32/rom_files.h"

#include <cstdio>
#include <cstring>

#include "res/resources.h"

namespace {

constexpr size_t kRomHeaderSize = 128;
constexpr size_t kMf2SignatureOffset = 3378;
constexpr char kMf2Signature[] = "MULTIFACE 2";

const char *const kSystemRomNames[3] = {"cpc464.rom", "cpc664.rom", "cpc6128.rom"};

// An empty folder or an absolute name returns the name unchanged. A slash is added only when the
// folder lacks one, so "roms" and "roms/" both give "roms/a.rom".
std::string JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty() || name.starts_with('/')) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Reads up to `size` bytes of a file; -1 when it cannot be opened, else the number of bytes read (one more than
// `size` when the file is longer).
long ReadFilePrefix(const std::string &path, uint8_t *out, size_t size) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return -1;
  size_t got = fread(out, 1, size, file);
  uint8_t extra;
  // The extra byte is read only after a full read. This lets callers tell an exact-size file
  // (returns size) from a longer one (returns size + 1).
  if (got == size && fread(&extra, 1, 1, file) == 1) ++got;
  fclose(file);
  return long(got);
}

// *copied is the smaller of the resource and buffer sizes, so callers can reject a short image.
// When the resource is absent, out and *copied are left untouched.
bool CopyResource(const std::string &name, uint8_t *out, size_t size, size_t *copied) {
  ResourceBytes bytes;
  if (!FindFileResource(name, &bytes)) return false;
  *copied = bytes.size < size ? bytes.size : size;
  memcpy(out, bytes.data, *copied);
  return true;
}

bool IsRomType(uint8_t type) { return type == 1 || type == 2; }

}  // namespace

int rom_load_system(CpcMemory *memory, const CpcMemoryConfig *config, const CpcReporter *reporter) {
  const char *name = kSystemRomNames[memory->model];
  // When the configuration prefers built-in images, a missing or short built-in image fails at
  // once, without trying the folder.
  if (HaveEmbeddedRoms() && !config->system_rom_from_folder) {
    size_t copied = 0;
    if (CopyResource(name, memory->system_rom, kSystemRomSize, &copied) && copied == kSystemRomSize) return 0;
    cpc_report(reporter, "ERROR: The system ROM %s is not among the program's ROM images.\n", name);
    return CPC_INIT_NO_SYSTEM_ROM;
  }
  std::string path = JoinPath(config->rom_path, name);
  long got = ReadFilePrefix(path, memory->system_rom, kSystemRomSize);
  if (got < 0) {
    cpc_report(reporter, "ERROR: The system ROM %s is missing.\n", path.c_str());
    return CPC_INIT_NO_SYSTEM_ROM;
  }
  // A short image would leave the processor running through zeros: refuse it instead of starting a dead machine.
  if (got < long(kSystemRomSize)) {
    cpc_report(reporter, "ERROR: The system ROM %s holds %ld bytes instead of %zu.\n", path.c_str(), got,
               kSystemRomSize);
    return CPC_INIT_NO_SYSTEM_ROM;
  }
  return 0;
}

bool rom_load_slot(const std::string &rom_path, const std::string &name, int number, uint8_t *slot,
                   const CpcReporter *reporter) {
  size_t copied = 0;
  // At least one character must sit between the brackets. "<>" has size 2, so it is treated as a
  // plain file name.
  const bool built_in = name.size() > 2 && name.front() == '<' && name.back() == '>';
  if (built_in && CopyResource(name, slot, kCpcBlockSize, &copied)) return true;
  // A bracketed name that is not a resource is opened without its brackets, so "<x.rom>" opens
  // "x.rom" in the folder.
  FILE *file = fopen(JoinPath(rom_path, built_in ? name.substr(1, name.size() - 2) : name).c_str(), "rb");
  if (!file) {
    if (!built_in && CopyResource(name, slot, kCpcBlockSize, &copied)) return true;
    cpc_report(reporter, "ERROR: The %s file is missing - clearing ROM slot %d.\n", name.c_str(), number);
    return false;
  }
  // If the first byte is not a ROM type, those 128 bytes are taken as a header and overwritten by
  // the next 128. Either way the ROM begins at slot[0].
  bool valid = fread(slot, 1, kRomHeaderSize, file) == kRomHeaderSize;
  if (valid && !IsRomType(slot[0]))  // perhaps an AMSDOS header: the ROM starts after it
    valid = fread(slot, 1, kRomHeaderSize, file) == kRomHeaderSize && IsRomType(slot[0]);
  if (valid) {
    size_t rest = kCpcBlockSize - kRomHeaderSize;
    // The rest of the slot must be filled completely. A shorter file fails, and bytes past the
    // slot are never read.
    valid = fread(slot + kRomHeaderSize, 1, rest, file) == rest;
  }
  fclose(file);
  // On failure the slot may already hold part of the file.
  if (!valid) cpc_report(reporter, "ERROR: %s is not a CPC ROM file - clearing ROM slot %d.\n", name.c_str(), number);
  return valid;
}

bool rom_load_mf2(CpcMemory *memory, const CpcMemoryConfig *config) {
  long got = ReadFilePrefix(config->rom_mf2, memory->mf2_rom, kMf2RomSize);
  if (got < 0) got = ReadFilePrefix(JoinPath(config->rom_path, config->rom_mf2), memory->mf2_rom, kMf2RomSize);
  // The -1 for a missing file also lands below the size here. A longer file returns size + 1 and
  // passes.
  if (got < long(kMf2RomSize)) return false;
  // The signature is compared without its terminating NUL.
  return memcmp(memory->mf2_rom + kMf2SignatureOffset, kMf2Signature, sizeof kMf2Signature - 1) == 0;
}
