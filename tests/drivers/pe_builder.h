// A minimal PE file whose only resource is a version resource: the version reader's tests and the fuzz
// seeds build their executables with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Build nests the version blocks bottom up, wraps them in a three-level resource directory, and
// places that as the single .rsrc section of a PE32 image. Every multi-byte value is written
// little-endian by U16 and U32.
class PeBuilder {
 public:
  void U16(std::vector<uint8_t> &out, uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
  }
  void U32(std::vector<uint8_t> &out, uint32_t value) {
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
  }
  // Pads with zeros to a multiple of 4, since keys, values and child blocks each start on a 4-byte
  // boundary.
  void Align(std::vector<uint8_t> &out) {
    while (out.size() % 4) out.push_back(0);
  }
  // Writes the text as UTF-16LE followed by a zero terminator.
  void Text(std::vector<uint8_t> &out, const std::u16string &text) {
    for (char16_t c : text) U16(out, c);
    U16(out, 0);
  }
  // A block: length, value length, type, key, value, children.
  std::vector<uint8_t> Block(const std::u16string &key, const std::vector<uint8_t> &value, uint16_t value_length,
                             bool text, const std::vector<uint8_t> &children) {
    // The six header bytes are filled in last, because the length covers the key, the value and
    // the children. For key u"k": 6 + 4 = 10 bytes, aligned to 12, with nothing else, so the
    // length is 12. Type byte 1 marks text and 0 binary.
    std::vector<uint8_t> out(6, 0);
    Text(out, key);
    Align(out);
    out.insert(out.end(), value.begin(), value.end());
    Align(out);
    out.insert(out.end(), children.begin(), children.end());
    out[0] = out.size() & 0xFF;
    out[1] = out.size() >> 8;
    out[2] = value_length & 0xFF;
    out[3] = value_length >> 8;
    out[4] = text ? 1 : 0;
    return out;
  }
  std::vector<uint8_t> StringEntry(const std::u16string &key, const std::u16string &value) {
    std::vector<uint8_t> text;
    Text(text, value);
    // The value length of a text entry counts UTF-16 characters including the terminator: "1.0"
    // gives 4, though it takes 8 bytes.
    std::vector<uint8_t> entry = Block(key, text, static_cast<uint16_t>(value.size() + 1), true, {});
    // Padding goes after the length was stored, so the next entry starts aligned without the
    // padding counting in this block.
    Align(entry);
    return entry;
  }

  std::vector<uint8_t> Build(const std::u16string &table, uint16_t language, uint16_t code_page,
                             const std::vector<std::pair<std::u16string, std::u16string>> &strings) {
    std::vector<uint8_t> entries;
    for (const auto &[key, value] : strings) {
      std::vector<uint8_t> entry = StringEntry(key, value);
      entries.insert(entries.end(), entry.begin(), entry.end());
    }
    // StringFileInfo holds a table named by `table`, which holds the entries; VarFileInfo holds
    // Translation, whose 4-byte binary value is the language followed by the code page.
    std::vector<uint8_t> string_table = Block(table, {}, 0, true, entries);
    Align(string_table);
    std::vector<uint8_t> string_info = Block(u"StringFileInfo", {}, 0, true, string_table);
    Align(string_info);
    std::vector<uint8_t> translation_value;
    U16(translation_value, language);
    U16(translation_value, code_page);
    std::vector<uint8_t> translation = Block(u"Translation", translation_value, 4, false, {});
    std::vector<uint8_t> var_info = Block(u"VarFileInfo", {}, 0, true, translation);
    Align(var_info);
    std::vector<uint8_t> children = string_info;
    children.insert(children.end(), var_info.begin(), var_info.end());
    // The 52-byte fixed part is left as all zeros.
    std::vector<uint8_t> fixed(52, 0);
    std::vector<uint8_t> version = Block(u"VS_VERSION_INFO", fixed, 52, false, children);

    // Resource tree at RVA 0x1000 (file offset 0x200): type 16 → name 1 → language 0x409 → data.
    const uint32_t rva = 0x1000;
    std::vector<uint8_t> rsrc;
    // Each directory is a 16-byte header (12 zero bytes, no named entries, one id entry) plus one
    // 8-byte entry, 24 bytes in all, so the levels sit at 0, 24 and 48. The high bit on the target
    // marks another directory.
    auto directory = [&](uint32_t id, uint32_t target) {
      for (int i = 0; i < 12; ++i) rsrc.push_back(0);
      U16(rsrc, 0);
      U16(rsrc, 1);
      U32(rsrc, id);
      U32(rsrc, target);
    };
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    // The language entry points to the data entry at 72, which is 16 bytes long, so the version
    // data starts at 88 and its RVA is 0x1000 + 88.
    directory(0x409, 72);
    U32(rsrc, rva + 88);
    U32(rsrc, static_cast<uint32_t>(version.size()));
    U32(rsrc, 0);
    U32(rsrc, 0);
    rsrc.insert(rsrc.end(), version.begin(), version.end());

    // The DOS header needs only MZ and the offset 0x40 at 0x3C. The headers take 4 + 20 + 0xE0 +
    // 40 = 0x120 bytes, ending at 0x160, below the section data at 0x200.
    std::vector<uint8_t> file(0x200, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;
    std::vector<uint8_t> headers;
    // PE signature, i386 machine, one section, zeros for the time stamp and symbol fields,
    // optional header size 0xE0, characteristics 0x102.
    U32(headers, 0x00004550);
    U16(headers, 0x14C);
    U16(headers, 1);
    U32(headers, 0);
    U32(headers, 0);
    U32(headers, 0);
    U16(headers, 0xE0);
    U16(headers, 0x102);
    std::vector<uint8_t> optional(0xE0, 0);
    // 0x10B is the PE32 magic. Data directories start at offset 96 and the resource directory is
    // the third, at 96 + 16; only the two low bytes of its size are set.
    optional[0] = 0x0B;
    optional[1] = 0x01;
    optional[92] = 16;               // number of data directories
    optional[96 + 16] = 0x00;        // resource directory RVA 0x1000
    optional[96 + 17] = 0x10;
    optional[96 + 20] = rsrc.size() & 0xFF;
    optional[96 + 21] = (rsrc.size() >> 8) & 0xFF;
    headers.insert(headers.end(), optional.begin(), optional.end());
    std::vector<uint8_t> section(40, 0);
    memcpy(section.data(), ".rsrc", 5);
    // Raw size is the resource size rounded up to 0x200: a 300-byte tree takes 512.
    uint32_t raw_size = static_cast<uint32_t>((rsrc.size() + 0x1FF) & ~0x1FFu);
    auto put32 = [&](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) section[at + i] = (value >> (8 * i)) & 0xFF;
    };
    put32(8, static_cast<uint32_t>(rsrc.size()));
    put32(12, rva);
    put32(16, raw_size);
    put32(20, 0x200);
    headers.insert(headers.end(), section.begin(), section.end());
    std::copy(headers.begin(), headers.end(), file.begin() + 0x40);
    // Pads the section data to its raw size so the file ends where the section header says.
    rsrc.resize(raw_size, 0);
    file.insert(file.end(), rsrc.begin(), rsrc.end());
    return file;
  }
};
