/*
 * Turns machine state into text lines for the debugger views and parses text typed into the
 * debugger's prompts. The formatting functions read the gate array, the sound registers, the ASIC
 * with its DMA programs, and the CRTC, returning one string per display line. An equation is
 * registers and hex numbers joined by + and -, and a search pattern is hex bytes and quoted text.
 * The search and dump functions work on the 64K address space as arnold_peek sees it.
 */
#include "emu/arnold/wx/debugger/debugger_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "emu/arnold/arnold_run_control.h"

namespace {

// vsnprintf cuts output past 127 characters, and the attribute lets the compiler check each format
// against its arguments.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string Upper(std::string text) {
  for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only these names count as registers, so I, R and the shadow set cannot appear in an equation.
std::optional<uint16_t> RegisterValue(const std::string &name, const Z80Registers &r) {
  struct Named {
    const char *name;
    uint16_t value;
  };
  const Named names[] = {{"AF", r.AF.w}, {"BC", r.BC.w}, {"DE", r.DE.w}, {"HL", r.HL.w}, {"SP", r.SP.w},
                         {"PC", r.PC.w}, {"IX", r.IX.w}, {"IY", r.IY.w}, {"A", r.AF.b.h}, {"B", r.BC.b.h},
                         {"C", r.BC.b.l}, {"D", r.DE.b.h}, {"E", r.DE.b.l}, {"H", r.HL.b.h}, {"L", r.HL.b.l}};
  for (const Named &named : names)
    if (name == named.name) return named.value;
  return std::nullopt;
}

// Expects upper-case digits, since 'A' to 'F' map to 10 to 15. At most eight digits are accepted,
// so the result always fits in 32 bits.
std::optional<uint32_t> HexNumber(const std::string &digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
  }
  return value;
}

// A hexadecimal number in one of its spellings (upper case).
std::optional<uint32_t> HexTerm(const std::string &term) {
  std::string digits = term;
  // One prefix or suffix is stripped, so "0X10", "&10", "#10", "$10" and "10H" all give 0x10. A
  // lone "H" keeps its letter, and a bare prefix leaves no digits, which fails.
  if (digits.starts_with("0X")) digits.erase(0, 2);
  else if (!digits.empty() && (digits[0] == '&' || digits[0] == '#' || digits[0] == '$')) digits.erase(0, 1);
  else if (digits.size() > 1 && digits.back() == 'H') digits.pop_back();
  return HexNumber(digits);
}

// A register name (taken before a number: "&AF" is the number) or a number.
std::optional<uint32_t> Term(const std::string &term, const Z80Registers &regs) {
  // Registers win over hex, so "A" or "BC" reads the register, while "&A" gives the number 10.
  if (const auto value = RegisterValue(term, regs)) return *value;
  return HexTerm(term);
}

}  // namespace

CpcInfoColumns debugger_cpc_info(const ArnoldHeadless *headless) {
  const ArnoldMachine &m = headless->machine;
  // The attached sound device is used when present; otherwise the PPI's copy of the registers is
  // used.
  const uint8_t *sound = headless->sound ? headless->sound->regs : m.ppi.sound_registers;
  CpcInfoColumns columns;
  columns.psg.push_back("PSG");
  columns.pens.push_back("GA PENS");
  columns.ga.push_back("GA");
  for (int i = 0; i < 16; ++i) {
    columns.psg.push_back(Format("%1x: %02x", i, sound[i]));
    columns.pens.push_back(Format("%1x: %02x", i, m.ga.ink[i]));
  }
  columns.pens.push_back(Format("B: %02x", m.ga.ink[16]));
  columns.ga.push_back(Format("0x000: %02x PPR", m.ga.pen));
  columns.ga.push_back(Format("0x080: %02x MRER", m.ga.rom_config));
  columns.ga.push_back(Format("0x0c0: %02x RAM", m.ga.ram_config));
  columns.ga.push_back(Format("ILC  : %02x", m.ga.scanline_count));
  columns.ga.push_back(Format("VSS  : %02x", m.ga.vsync_delay));
  return columns;
}

std::string debugger_dma_instruction(uint16_t word) {
  // With bits 12 to 14 clear, the word is a LOAD of register bits 8 to 11 with the low byte, so
  // 0x0A12 gives "LOAD a,12". Otherwise the set bits each add a part, joined by colons: 0x3005
  // gives "PAUSE 005:REPEAT 005" and 0x4011 gives "LOOP:INT".
  const unsigned n = word & 0x0FFF;
  if ((word & 0x7000) == 0) return Format("LOAD %x,%02x", (word >> 8) & 0x0F, word & 0xFF);
  std::string text;
  auto add = [&text](const std::string &part) { text += (text.empty() ? "" : ":") + part; };
  if (word & 0x1000) add(Format("PAUSE %03x", n));
  if (word & 0x2000) add(Format("REPEAT %03x", n));
  if (word & 0x4000) {
    if (word & 0x01) add("LOOP");
    if (word & 0x10) add("INT");
    if (word & 0x20) add("STOP");
    if (!(word & 0x31)) add("NOP");
  }
  return text;
}

std::vector<std::string> debugger_plus_info(const ArnoldMachine *machine) {
  const Asic &a = machine->asic;
  std::vector<std::string> lines;
  lines.push_back(a.locked ? "LOCKED" : "UNLOCKED");
  lines.push_back(Format("RMR2:   %02x", a.rmr2));
  lines.push_back(Format("IVR:    %02x", a.ivr));
  lines.push_back(Format("SSCR:   %02x", a.sscr));
  lines.push_back(Format("SSA:  %04x", a.ssa));
  lines.push_back(Format("SPLT:   %02x", a.splt));
  lines.push_back(Format("PRI:    %02x", a.pri));
  lines.push_back("");
  lines.push_back("PALETTE RGB444");
  auto rgb = [&a](int entry) {
    const uint16_t c = a.palette[entry];
    // Prints the nibbles at bits 4-7, 8-11 and 0-3 in that order, so 0x0123 shows as "213".
    return Format("%02d: %01x%01x%01x", entry, (c >> 4) & 15, (c >> 8) & 15, c & 15);
  };
  for (int entry = 0; entry < kAsicPaletteSize; entry += 2) lines.push_back(rgb(entry) + "  " + rgb(entry + 1));
  // The channels read their programs from the base RAM whatever the paging.
  for (int channel = 0; channel < kAsicDmaChannels; ++channel) {
    const AsicDmaChannel &dma = a.dma[channel];
    lines.push_back("");
    lines.push_back(Format("DMA%1x", channel));
    lines.push_back(Format("Addr: %04x", dma.address));
    lines.push_back(Format("Prescale: %02x", dma.prescaler));
    uint16_t address = dma.address;
    for (int i = 0; i < 4; ++i, address = uint16_t(address + 2)) {
      // Each word is read little-endian, and the address wraps at 16 bits, so a program at 0xFFFE
      // continues from 0x0000.
      const uint16_t word = uint16_t(machine->ram[address] | machine->ram[uint16_t(address + 1)] << 8);
      lines.push_back(Format("  %04x %04x ", address, word) + debugger_dma_instruction(word));
    }
  }
  return lines;
}

std::vector<std::string> debugger_crtc_info(const ArnoldCrtc *crtc) {
  std::vector<std::string> lines;
  for (int r = 0; r < 18; ++r) lines.push_back(Format("R%02d: %02x", r, crtc->regs[r]));
  lines.push_back("");
  lines.push_back(Format("HC: %02x", crtc->hcc));
  lines.push_back(Format("LC: %02x", crtc->row));
  lines.push_back(Format("RC: %02x", crtc->rc));
  lines.push_back(Format("HS-WIDTH: %02x", crtc->hsync_width));
  lines.push_back(Format("VS-WIDTH: %02x", crtc->vsync_width));
  lines.push_back(Format("HS-C: %02x", crtc->hsync_count));
  lines.push_back(Format("VS-C: %02x", crtc->vsync_count));
  return lines;
}

std::optional<uint16_t> debugger_parse_equation(const std::string &text, const Z80Registers &regs) {
  std::string compact;
  for (char c : Upper(text))
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  // Spaces are removed and letters upper-cased first, so "pc - 2" reads the same as "PC-2".
  if (compact.empty()) return std::nullopt;
  uint32_t total = 0;
  size_t at = 0;
  int sign = 1;
  // A leading sign applies to the first term, and each later + or - sets the sign of the term
  // after it. An empty term, as in "PC+", fails the whole equation.
  if (compact[0] == '-' || compact[0] == '+') {
    sign = compact[0] == '-' ? -1 : 1;
    at = 1;
  }
  for (;;) {
    const size_t end = compact.find_first_of("+-", at);
    const auto value = Term(compact.substr(at, end == std::string::npos ? std::string::npos : end - at), regs);
    if (!value) return std::nullopt;
    // The sum wraps modulo 2^32 and only its low 16 bits are kept. With PC = 0x4000, "PC-2" gives
    // 0x3FFE, and "&FFFF+1" gives 0.
    total += uint32_t(sign) * *value;
    if (end == std::string::npos) break;
    sign = compact[end] == '-' ? -1 : 1;
    at = end + 1;
  }
  return uint16_t(total);
}

std::vector<uint8_t> debugger_parse_search(const std::string &text) {
  std::vector<uint8_t> data;
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // Quoted text adds its characters as raw bytes and ends only at the same kind of quote. A
    // quote that is never closed takes the rest of the text.
    if (c == '"' || c == '\'') {
      const size_t close = text.find(c, at + 1);
      const size_t end = close == std::string::npos ? text.size() : close;
      for (size_t i = at + 1; i < end; ++i) data.push_back(uint8_t(text[i]));
      at = close == std::string::npos ? end : close + 1;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ',' &&
           text[end] != '"' && text[end] != '\'')
      ++end;
    // Every other token is one hex byte, so "\"AB\",&41 0x42" gives 41 42 41 42. A token that is
    // not hex, or is above 0xFF, discards all of the data, and the result is the same as for empty
    // input.
    const auto value = HexTerm(Upper(text.substr(at, end - at)));
    if (!value || *value > 0xFF) return {};
    data.push_back(uint8_t(*value));
    at = end;
  }
  return data;
}

int32_t debugger_search(const ArnoldMachine *machine, uint16_t from, const std::vector<uint8_t> &data) {
  if (data.empty()) return -1;
  // The search runs upward from `from` and does not wrap to 0: a three-byte pattern is last tried
  // at 0xFFFD. It returns -1 when there is no match or the pattern is empty.
  for (uint32_t start = from; start + data.size() <= 0x10000; ++start) {
    size_t i = 0;
    while (i < data.size() && arnold_peek(machine, uint16_t(start + i)) == data[i]) ++i;
    if (i == data.size()) return int32_t(start);
  }
  return -1;
}

bool debugger_dump_memory(const ArnoldMachine *machine, const std::string &path) {
  std::vector<char> memory(0x10000);
  for (uint32_t address = 0; address < 0x10000; ++address) memory[address] = char(arnold_peek(machine, uint16_t(address)));
  // The dump goes to a ".part" file, which is renamed onto `path` only after a full write. A
  // failed write or rename removes the partial file and leaves any existing file at `path` as it
  // was.
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(memory.data(), std::streamsize(memory.size())) || !out.flush()) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code error, ignored;
  std::filesystem::rename(partial, path, error);
  if (error) std::filesystem::remove(partial, ignored);
  return !error;
}
