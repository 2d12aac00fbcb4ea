// SNA snapshots of the second engine: the header and RAM image of the first engine's files, its own model codes
// (the Plus machines and the KC Compact), its reading of the version 3 CRTC and gate array fields, and the
// "CPC+" chunk after the RAM that carries the ASIC's state.
#pragma once

#include <cstddef>
#include <string>

#include "emu/arnold/arnold_machine.h"

struct Fdc;
struct SoundChip;

constexpr size_t kCpcPlusChunkSize = 2295;

// Loads a snapshot; false with `error` saying what is wrong ("is not a snapshot", ...). A failure found after
// the machine was reset (a lying chunk) leaves the reset machine with the snapshot's RAM.
bool arnold_snapshot_load(ArnoldMachine *machine, Fdc *fdc, const std::string &path, std::string *error);
// Saves `memory_kb` (64 or 128) of RAM as a version 2 or 3 snapshot; false with `error` set when it cannot (a
// 128 KB snapshot of a 64 KB machine writes nothing).
bool arnold_snapshot_save(const ArnoldMachine *machine, const Fdc *fdc, const std::string &path, int memory_kb,
                          int version, std::string *error);
