// The ten driver descriptors, in registry order. The registry (driver_registry.h) collects them.
#pragma once

#include "emu/drivers/emu_driver.h"

extern const EmulatorDriver kArnoldDriver;         // 0: Arnold, separate program
extern const EmulatorDriver kCapriceDriver;        // 1: Caprice32, separate program
extern const EmulatorDriver kCpcemuDriver;         // 2
extern const EmulatorDriver kJavaCpcDriver;        // 3
extern const EmulatorDriver kCpceDriver;           // 4
extern const EmulatorDriver kWinApeDriver;         // 5
extern const EmulatorDriver kWinCpcDriver;         // 6
extern const EmulatorDriver kPcwDriver;            // 7
extern const EmulatorDriver kCapriceEngineDriver;  // 8: Caprice32 engine inside the program
extern const EmulatorDriver kArnoldEngineDriver;   // 9: Arnold engine inside the program
