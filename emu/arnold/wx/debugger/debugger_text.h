// What the debugger's text views show, built from the machine state without the toolkit: the chips' state
// lines, the DMA instruction names, and the parsing of the addresses and search data the user types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emu/arnold/arnold_runner.h"

// Columns of the "CPC Info" window: sound chip registers, gate array pens, gate array registers.
struct CpcInfoColumns {
  std::vector<std::string> psg, pens, ga;
};
CpcInfoColumns debugger_cpc_info(const ArnoldHeadless *headless);
// The "CPC PLUS Info" window: lock state, registers, palette and DMA channels with their next instructions.
std::vector<std::string> debugger_plus_info(const ArnoldMachine *machine);
// The "CRTC Info" window: R0-R17, then the counters and sync widths.
std::vector<std::string> debugger_crtc_info(const ArnoldCrtc *crtc);
// One DMA instruction word: "LOAD 7,3f", "PAUSE 010", "REPEAT 003", "LOOP:INT", "STOP", "NOP"...
std::string debugger_dma_instruction(uint16_t word);

// An address or value as typed: hexadecimal numbers (bare, or with a "&", "#", "$" or "0x" prefix or an "h"
// suffix) and register names (AF, BC, DE, HL, SP, PC, IX, IY, A, B, C, D, E, H, L) joined by + and -, taken
// modulo 64 KB. Empty when the text is not such an expression.
std::optional<uint16_t> debugger_parse_equation(const std::string &text, const Z80Registers &regs);
// Search data as typed: a quoted string ("text" or 'text') or hexadecimal bytes separated by spaces or
// commas, in any mix. Empty when nothing usable was typed.
std::vector<uint8_t> debugger_parse_search(const std::string &text);
// The first address from `from` on (not wrapping past 0xFFFF) where `data` lies in the processor's view of
// memory; -1 when there is none.
int32_t debugger_search(const ArnoldMachine *machine, uint16_t from, const std::vector<uint8_t> &data);
// Writes the 64 KB the processor sees to `path`; false (and nothing left behind) when it cannot.
bool debugger_dump_memory(const ArnoldMachine *machine, const std::string &path);
