/*
 * Reads one string of a PE executable's version resource without a system loader. The whole file
 * is loaded into Bytes, whose Has check guards every read. ParseHeaders collects the section table
 * and the resource directory's address. VersionResource walks the three-level resource tree to the
 * data entry and maps its address to a file offset. ParseBlock and FindChild then descend the
 * nested length-prefixed blocks: StringFileInfo, the table named by language and code page, then
 * the value. All positions are file offsets, and block alignment counts from the resource's start,
 * the origin every call is given.
 */
#include "emu/drivers/version_reader.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "emu/drivers/driver_text.h"

namespace emu {

namespace {

// Executables are read whole; anything larger is not one we need a version of.
const long kMaxFileSize = 256L * 1024 * 1024;
// The resource type id of version information at the top level of the resource tree.
const uint32_t kVersionResourceType = 16;
// A directory claiming more entries is treated as unreadable, which keeps count * 8 small.
const int kMaxDirectoryEntries = 4096;

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t> data) : m_data(std::move(data)) {}
  size_t Size() const { return m_data.size(); }
  // Checks offset first so that offset + count cannot overflow. With 100 bytes, Has(96, 4) is true
  // and Has(97, 4) is false.
  bool Has(size_t offset, size_t count) const { return offset <= m_data.size() && count <= m_data.size() - offset; }
  // Little-endian, as PE fields are stored.
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(m_data[offset] | m_data[offset + 1] << 8); }
  uint32_t U32(size_t offset) const { return U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16; }

 private:
  std::vector<uint8_t> m_data;
};

bool ReadFile(const std::wstring &path, std::vector<uint8_t> *data) {
  FILE *file = fopen(ToUtf8(path).c_str(), "rb");
  if (!file) return false;
  // The size comes from seeking to the end. Files over the limit or short reads fail, and the file
  // is closed on every path.
  bool ok = fseek(file, 0, SEEK_END) == 0;
  long size = ok ? ftell(file) : -1;
  ok = ok && size >= 0 && size <= kMaxFileSize && fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    data->resize(static_cast<size_t>(size));
    ok = fread(data->data(), 1, data->size(), file) == data->size();
  }
  fclose(file);
  return ok;
}

struct Section {
  uint32_t virtual_address, virtual_size, raw_offset, raw_size;
};

// The PE headers needed to find resources: the sections and the resource directory's address.
struct PeImage {
  std::vector<Section> sections;
  uint32_t resource_rva = 0;
};

bool ParseHeaders(const Bytes &bytes, PeImage *image) {
  if (!bytes.Has(0, 0x40) || bytes.U16(0) != 0x5A4D) return false;  // "MZ"
  // The word at 0x3C gives the PE header. The file header follows its 4-byte signature: section
  // count at +6, optional header size at +20.
  size_t pe = bytes.U32(0x3C);
  if (!bytes.Has(pe, 24) || bytes.U32(pe) != 0x00004550) return false;  // "PE\0\0"
  size_t section_count = bytes.U16(pe + 6);
  size_t optional_size = bytes.U16(pe + 20);
  size_t optional = pe + 24;
  if (!bytes.Has(optional, optional_size) || optional_size < 2) return false;
  uint16_t magic = bytes.U16(optional);
  // PE32 (0x10B) keeps its data directories from byte 96 of the optional header, PE32+ (0x20B)
  // from 112, with their count in the 4 bytes before. The resource directory is entry 2, 8 bytes
  // each, so its address sits at directories_at + 16.
  size_t directories_at = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
  if (directories_at == 0 || optional_size < directories_at) return false;
  uint32_t directory_count = bytes.U32(optional + directories_at - 4);
  if (directory_count <= 2 || optional_size < directories_at + 3 * 8) return false;
  image->resource_rva = bytes.U32(optional + directories_at + 2 * 8);
  if (image->resource_rva == 0) return false;
  // The section table follows the optional header at its declared size, 40 bytes per section:
  // virtual size at 8, virtual address at 12, raw size at 16, raw offset at 20.
  size_t table = optional + optional_size;
  if (section_count > 96 || !bytes.Has(table, section_count * 40)) return false;
  for (size_t i = 0; i < section_count; ++i) {
    size_t at = table + i * 40;
    image->sections.push_back({bytes.U32(at + 12), bytes.U32(at + 8), bytes.U32(at + 20), bytes.U32(at + 16)});
  }
  return true;
}

// File offset of an address and how many bytes of the section's file data follow it in the file.
bool RvaToOffset(const Bytes &bytes, const PeImage &image, uint32_t rva, size_t *offset, size_t *available) {
  for (const Section &section : image.sections) {
    // An address belongs to a section within the larger of its two sizes, but one past the raw
    // data has no file bytes and fails. Example: address 0x1000, raw offset 0x400, raw size 0x200;
    // rva 0x1080 gives offset 0x480 with 0x180 available.
    uint64_t extent = section.virtual_size > section.raw_size ? section.virtual_size : section.raw_size;
    if (rva < section.virtual_address || rva - section.virtual_address >= extent) continue;
    uint32_t into = rva - section.virtual_address;
    if (into >= section.raw_size) return false;
    *offset = static_cast<size_t>(section.raw_offset) + into;
    if (*offset >= bytes.Size()) return false;
    *available = section.raw_size - into;
    // Shortened to the end of a cut-off file.
    if (*available > bytes.Size() - *offset) *available = bytes.Size() - *offset;
    return true;
  }
  return false;
}

// Follows one level of the resource tree: the entry with the given id, or the first entry when id is
// negative. Returns the entry's offset field.
bool DirectoryEntry(const Bytes &bytes, size_t base, size_t limit, size_t directory, long id, uint32_t *target) {
  if (directory > limit || !bytes.Has(base + directory, 16)) return false;
  size_t at = base + directory;
  // Named entries come first, then id entries; both are scanned. A positive id matches only
  // entries whose high bit is clear, meaning numeric ids, while -1 takes the first entry.
  int count = bytes.U16(at + 12) + bytes.U16(at + 14);
  if (count > kMaxDirectoryEntries || !bytes.Has(at + 16, static_cast<size_t>(count) * 8)) return false;
  for (int i = 0; i < count; ++i) {
    size_t entry = at + 16 + static_cast<size_t>(i) * 8;
    uint32_t name = bytes.U32(entry);
    if (id >= 0 && ((name & 0x80000000u) || name != static_cast<uint32_t>(id))) continue;
    *target = bytes.U32(entry + 4);
    return true;
  }
  return false;
}

// The bytes of the version resource: type 16, its first name, its first language.
bool VersionResource(const Bytes &bytes, const PeImage &image, size_t *offset, size_t *size) {
  size_t base, available;
  if (!RvaToOffset(bytes, image, image.resource_rva, &base, &available)) return false;
  uint32_t target = 0;
  // A target with the high bit set is a subdirectory at the low 31 bits. The type and name levels
  // must be directories; the language level must lead to a data entry.
  if (!DirectoryEntry(bytes, base, available, 0, kVersionResourceType, &target) || !(target & 0x80000000u))
    return false;
  if (!DirectoryEntry(bytes, base, available, target & 0x7FFFFFFFu, -1, &target) || !(target & 0x80000000u))
    return false;
  if (!DirectoryEntry(bytes, base, available, target & 0x7FFFFFFFu, -1, &target) || (target & 0x80000000u))
    return false;
  if (target > available || !bytes.Has(base + target, 16)) return false;
  // The data entry holds an address, not an offset into the resource section, so it is mapped
  // again, and all its bytes must lie within the section's file data.
  uint32_t data_rva = bytes.U32(base + target);
  uint32_t data_size = bytes.U32(base + target + 4);
  size_t data_offset, data_available;
  if (!RvaToOffset(bytes, image, data_rva, &data_offset, &data_available) || data_size > data_available) return false;
  *offset = data_offset;
  *size = data_size;
  return true;
}

// One block of the version information: a length, a value length, a type, a UTF-16 key, a value and
// child blocks, each part aligned to four bytes from the start of the resource.
struct Block {
  // start and end bound the whole block; value to value_end is its value; children is where child
  // blocks begin.
  size_t start = 0, end = 0;
  std::wstring key;
  size_t value = 0, value_end = 0;
  size_t children = 0;
};

// Rounds up relative to origin: origin 0x1002 and offset 0x1007 give 0x100A, since distance 5
// rounds to 8.
size_t Align4(size_t offset, size_t origin) { return origin + ((offset - origin + 3) & ~static_cast<size_t>(3)); }

bool ParseBlock(const Bytes &bytes, size_t origin, size_t at, size_t limit, Block *block) {
  if (at + 6 > limit || !bytes.Has(at, 6)) return false;
  size_t length = bytes.U16(at);
  // The length covers header, key, value and children. It must hold the 6-byte header and fit
  // inside the parent's end.
  if (length < 6 || at + length > limit || !bytes.Has(at, length)) return false;
  block->start = at;
  block->end = at + length;
  size_t value_length = bytes.U16(at + 2);
  // Type 1 counts its value length in UTF-16 units, doubled below to bytes: 4 becomes 8. Other
  // types count bytes.
  bool text = bytes.U16(at + 4) == 1;
  block->key.clear();
  size_t cursor = at + 6;
  for (;; cursor += 2) {
    // The key must end with its zero unit inside the block.
    if (cursor + 2 > block->end) return false;
    uint16_t unit = bytes.U16(cursor);
    if (unit == 0) break;
    block->key += static_cast<wchar_t>(unit);
  }
  block->value = Align4(cursor + 2, origin);
  size_t value_bytes = text ? value_length * 2 : value_length;
  // A value length that runs past the block is cut at the block's end.
  block->value_end = block->value + value_bytes > block->end ? block->end : block->value + value_bytes;
  if (block->value > block->end) block->value = block->value_end = block->end;
  block->children = Align4(block->value_end, origin);
  return true;
}

bool FindChild(const Bytes &bytes, size_t origin, const Block &parent, const std::wstring &key, Block *child) {
  size_t at = parent.children;
  while (at < parent.end && ParseBlock(bytes, origin, at, parent.end, child)) {
    if (SameNoCase(child->key, key)) return true;
    size_t next = Align4(child->end, origin);
    // Stops the walk if the next position would not move forward.
    if (next <= at) break;
    at = next;
  }
  return false;
}

std::wstring BlockText(const Bytes &bytes, const Block &block) {
  std::wstring text;
  // Reads up to a zero unit or the block's end, not value_end.
  for (size_t at = block.value; at + 2 <= block.end; at += 2) {
    uint16_t unit = bytes.U16(at);
    if (unit == 0) break;
    text += static_cast<wchar_t>(unit);
  }
  return text;
}

bool StringValue(const Bytes &bytes, size_t origin, const Block &root, unsigned language, unsigned code_page,
                 const std::wstring &name, std::wstring *value) {
  wchar_t table_name[16];
  // Eight lowercase hex digits, language then code page: 0x0409 with 1252 gives "040904e4".
  // FindChild ignores case, so "040904E4" matches too.
  swprintf(table_name, 16, L"%04x%04x", language & 0xFFFF, code_page & 0xFFFF);
  Block string_info, table, entry;
  if (!FindChild(bytes, origin, root, L"StringFileInfo", &string_info)) return false;
  if (!FindChild(bytes, origin, string_info, table_name, &table)) return false;
  if (!FindChild(bytes, origin, table, name, &entry)) return false;
  *value = BlockText(bytes, entry);
  return true;
}

}  // namespace

bool ReadVersionValue(const std::wstring &file, const std::wstring &name, std::wstring *value) {
  std::vector<uint8_t> data;
  if (!ReadFile(file, &data)) return false;
  Bytes bytes(std::move(data));
  PeImage image;
  size_t origin, size;
  if (!ParseHeaders(bytes, &image) || !VersionResource(bytes, image, &origin, &size)) return false;
  Block root;
  if (!ParseBlock(bytes, origin, origin, origin + size, &root)) return false;
  std::wstring found;
  bool ok = false;
  Block var_info, translation;
  if (FindChild(bytes, origin, root, L"VarFileInfo", &var_info) &&
      FindChild(bytes, origin, var_info, L"Translation", &translation) &&
      translation.value_end - translation.value >= 4) {
    ok = StringValue(bytes, origin, root, bytes.U16(translation.value), bytes.U16(translation.value + 2), name, &found);
  }
  if (!ok) ok = StringValue(bytes, origin, root, 0x0409, 1252, name, &found);
  if (!ok) ok = StringValue(bytes, origin, root, 0x0409, 1200, name, &found);
  if (!ok) return false;
  // A value of spaces only gives empty text and still succeeds.
  size_t first = found.find_first_not_of(L' ');
  *value = first == std::wstring::npos ? std::wstring() : found.substr(first);
  return true;
}

std::wstring NormaliseFileVersion(const std::wstring &text) {
  std::wstring version;
  for (wchar_t c : text) {
    // Reading stops at the first other character: "1.2 (build 5)" keeps "1.2".
    if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L',' || c == L' ')) break;
    if (c != L' ') version += c == L',' ? L'.' : c;
  }
  size_t dot = version.find(L'.');
  size_t protect = dot == std::wstring::npos ? std::wstring::npos : dot + 1;  // first character after the first "."
  while (!version.empty() && version.size() - 1 != protect) {
    wchar_t last = version.back();
    bool zero_part = last == L'0' && version.size() >= 2 && version[version.size() - 2] == L'.';
    if (last != L'.' && !zero_part) break;
    version.pop_back();
  }
  return version;
}

std::wstring ReadFileVersion(const std::wstring &file) {
  std::wstring version;
  // Empty when the value cannot be read.
  return ReadVersionValue(file, L"FileVersion", &version) ? NormaliseFileVersion(version) : std::wstring();
}

}  // namespace emu
