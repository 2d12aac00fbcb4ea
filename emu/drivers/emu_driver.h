// Emulator drivers: one constant descriptor per emulator, separate program or engine inside the program.
//
// The front end never knows which emulator it talks to: it reads a descriptor's names and capability flags
// and reaches the emulator through the descriptor's fourteen operations. An empty operation slot means
// "not supported"; callers go through the Emu* functions below, which check the slot and report failure.
//
// Text: wide text is wchar_t (std::wstring in C++ callers). Paths hold at most EMU_MAX_PATH characters;
// longer ones are refused, never cut. Results are nonzero for success unless stated; nothing here throws.
//
// Errors: an operation that fails leaves a code and an English text naming the cause in the instance, set in
// one place; EmuLastError and EmuLastErrorText read them. Every operation starts with a clear state.
#pragma once

#include <cstddef>
#include <cstdint>

enum { EMU_MAX_PATH = 260 };

// Flag word bits.
enum : unsigned {
  EMU_AUTORUN = 0x01,      // can type a start command after boot
  EMU_ROMS = 0x02,         // has replaceable ROMs
  EMU_COLORSCHEME = 0x04,  // offers a colour-scheme choice
  EMU_INTERNAL = 0x08,     // an engine inside the program
  EMU_SNAPSHOT = 0x10,     // can start from a memory snapshot
};

// Error codes of EmuLastError.
enum {
  EMU_OK = 0,
  EMU_ERROR_NOT_SUPPORTED = 1,   // the driver has no such operation, drive, slot, kind or setting
  EMU_ERROR_BAD_ARGUMENT = 2,    // a path longer than EMU_MAX_PATH, a value out of range
  EMU_ERROR_NO_EXECUTABLE = 3,   // the emulator's executable is not where its path says
  EMU_ERROR_SETTINGS_FILE = 4,   // the emulator's settings file cannot be written
  EMU_ERROR_START = 5,           // the program could not be started
  EMU_ERROR_FILE = 6,            // a file the operation needs (a ROM, a folder) is missing or cannot be copied
};

// Where the emulator keeps its own settings.
enum { EMU_PROFILE_NONE = 0, EMU_PROFILE_FILE = 1, EMU_PROFILE_REGISTRY = 2 };

// Setting kinds of GetSetting and SetSetting.
enum {
  SETTING_FULLSCREEN = 0,
  SETTING_SHOW_CMDLINE = 1,
  SETTING_EXT_CMDLINE = 2,
  SETTING_TEXTMODE = 3,
  SETTING_MODEL = 4,  // 0 CPC464, 1 CPC664, 2 CPC6128
  SETTING_KEYBOARD = 5,
  SETTING_VIDEO = 6,
  SETTING_DESKTOP = 7,
  SETTING_KIND_COUNT = 8,
};

// Text kinds of SetText.
enum { TEXT_AUTOTYPE = 0, TEXT_FILE = 1 };

// Folder kinds of GetFolder and SetFolder. Kind 2 is accepted by some drivers and changes nothing.
enum { FOLDER_PROGRAM = 0, FOLDER_ROM = 1, FOLDER_SCREENSHOT = 3 };

struct EmulatorDriver;
namespace emu {
struct DriverData;
}

// A driver's run-time object: lives from Create to Destroy.
struct EmulatorInstance {
  const EmulatorDriver *driver;
  emu::DriverData *data;  // owned by the driver
};

// Result of Run: a process id for a separate program (EmuWaitProcess waits for it), 1 for an engine that
// ran inside the program; 0 when nothing could be started.
typedef intptr_t EmuRunResult;

struct EmulatorDriver {
  int profile_kind;               // EMU_PROFILE_*
  const wchar_t *display_name;
  const wchar_t *key;             // settings group "Emulator/<key>", XML profile, loader selection
  const wchar_t *executable_name; // null for engines inside the program
  const wchar_t *help_text;       // translated by the front end; null when none
  const wchar_t *version;         // null: read the executable's version resource
  unsigned flags;                 // EMU_AUTORUN ...
  bool setting[SETTING_KIND_COUNT];  // setting kind k is supported and its control offered
  bool drive[2];                  // accepts a disc in drive A, drive B
  bool keyboard[4];               // English, French, Spanish, Danish
  bool video[4];                  // Low, High, Higher, Console

  EmulatorInstance *(*Create)(const wchar_t *path);
  int (*SetPath)(EmulatorInstance *instance, const wchar_t *path);
  EmuRunResult (*Run)(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv);
  int (*GetDrive)(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size);
  int (*SetDrive)(EmulatorInstance *instance, int drive, const wchar_t *path);
  int (*GetRom)(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size);
  int (*SetRom)(EmulatorInstance *instance, int slot, const wchar_t *path);
  int (*GetProfilePath)(EmulatorInstance *instance, wchar_t *buffer, size_t size);
  int (*GetFolder)(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size);
  int (*SetFolder)(EmulatorInstance *instance, int kind, const wchar_t *path);
  int (*GetSetting)(EmulatorInstance *instance, int kind, int *value);
  int (*SetSetting)(EmulatorInstance *instance, int kind, int value);
  int (*SetText)(EmulatorInstance *instance, int kind, const wchar_t *text);
  void (*Destroy)(EmulatorInstance **instance);
};

// Operation calls: each checks the descriptor, the instance and the slot, and fails (0 or null) when the
// operation is not supported. Buffers receive whole texts only: a text that does not fit fails.
EmulatorInstance *EmuCreate(const EmulatorDriver *driver, const wchar_t *path);
int EmuSetPath(EmulatorInstance *instance, const wchar_t *path);
EmuRunResult EmuRun(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv);
int EmuGetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size);
int EmuSetDrive(EmulatorInstance *instance, int drive, const wchar_t *path);
int EmuGetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size);
int EmuSetRom(EmulatorInstance *instance, int slot, const wchar_t *path);
int EmuGetProfilePath(EmulatorInstance *instance, wchar_t *buffer, size_t size);
int EmuGetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size);
int EmuSetFolder(EmulatorInstance *instance, int kind, const wchar_t *path);
int EmuGetSetting(EmulatorInstance *instance, int kind, int *value);
int EmuSetSetting(EmulatorInstance *instance, int kind, int value);
int EmuSetText(EmulatorInstance *instance, int kind, const wchar_t *text);
// Frees the instance and sets *instance to null; does nothing for a null pointer.
void EmuDestroy(EmulatorInstance **instance);

// 1 when the instance's program is where its path says (always for engines inside the program); otherwise 0
// with EMU_ERROR_NO_EXECUTABLE and the path in the error text. Run and DescribeRun check this too.
int EmuCheckExecutable(EmulatorInstance *instance);

// The last failure of an operation on the instance: code (EMU_OK when none) and text ("" when none).
int EmuLastError(const EmulatorInstance *instance);
const wchar_t *EmuLastErrorText(const EmulatorInstance *instance);

// Waits until a process started by Run ends. Returns its exit status, or -1 when it cannot be waited for.
int EmuWaitProcess(EmuRunResult process);
// Checks without waiting, for a caller that keeps its window responsive: 1 when the process has ended
// (its exit status in *status), 0 while it runs, -1 when it cannot be checked.
int EmuPollProcess(EmuRunResult process, int *status);
