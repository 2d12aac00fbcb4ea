// ROM files of the CPC: the system ROM of the model, the expansion ROMs of the slots and the Multiface 2 ROM,
// read from the ROM folder or from the ROM images built into the program.
#pragma once

#include <cstdint>
#include <string>

#include "emu/caprice32/gate_array.h"

// Fills memory->system_rom for memory->model: 0, or CPC_INIT_NO_SYSTEM_ROM after reporting which file is
// missing or short.
int rom_load_system(CpcMemory *memory, const CpcMemoryConfig *config, const CpcReporter *reporter);
// Loads one expansion ROM into `slot` (16 KB); reports and returns false when it is not used. A name in angle
// brackets is a built-in ROM, looked for as a file of the ROM folder in a build without ROM images; any other
// name is a file of the ROM folder, or a built-in ROM when no such file opens.
bool rom_load_slot(const std::string &rom_path, const std::string &name, int number, uint8_t *slot,
                   const CpcReporter *reporter);
// Fills memory->mf2_rom from config->rom_mf2 (as given, then in the ROM folder); false when the file is
// missing, short or not a Multiface 2 ROM.
bool rom_load_mf2(CpcMemory *memory, const CpcMemoryConfig *config);
