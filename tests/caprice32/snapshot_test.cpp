// Snapshot files: a real snapshot starts its game, a saved machine continues identically in a fresh one, the
// version 3 fields read back as written, older versions and larger memories load, and bad files are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cpc_test_machine.h"
#include "emu/caprice32/fdc.h"
#include "emu/caprice32/psg.h"
#include "emu/caprice32/snapshot.h"

using cpc_test::TestMachine;
using test_support::ScratchFolder;

namespace {

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A test machine with a floppy controller and a sound chip on its ports.
struct FullMachine {
  // Declared before fdc and sound, so the machine is built first and destroyed last; the
  // constructor body wires both devices into it.
  TestMachine cpc;
  std::unique_ptr<Fdc> fdc = std::make_unique<Fdc>();
  std::unique_ptr<SoundChip> sound = std::make_unique<SoundChip>();

  // Model 2 with 128 KB by default; tests pass other models and sizes to check that a load
  // replaces them.
  explicit FullMachine(int model = 2, unsigned ram = 128) : cpc(model, ram) {
    fdc_init(fdc.get());
    // The floppy port is assembled from the controller's port functions plus the controller
    // itself, replacing the test machine's own floppy hookup.
    machine().floppy = FloppyPort{fdc_port_motor, fdc_port_read_status, fdc_port_read_data, fdc_port_write_data,
                                  fdc_port_reset, fdc_port_tick, fdc.get()};
    *sound = SoundChip{};
    // The chip is reset, initialised with default sound settings, and only then attached to the
    // machine.
    psg_reset(sound.get());
    const SoundSettings settings{};
    psg_init(sound.get(), &settings);
    psg_attach(sound.get(), &machine());
  }
  // Shuts the controller down before the unique_ptr frees it.
  ~FullMachine() { fdc_shutdown(fdc.get()); }
  CpcMachine &machine() { return cpc.machine(); }
  // Both pass the controller and sound chip along, so their state is saved and restored with the
  // machine; the result is a SNAPSHOT_* code.
  int Load(const std::string &path) { return snapshot_load(&machine(), fdc.get(), sound.get(), path.c_str()); }
  int Save(const std::string &path) { return snapshot_save(&machine(), fdc.get(), sound.get(), path.c_str()); }
  // Reads the current state into the header structure without writing a file, for field-by-field
  // comparison.
  SnapshotState Capture() {
    SnapshotState state;
    snapshot_capture(&machine(), fdc.get(), sound.get(), &state);
    return state;
  }
};

// The whole RAM as a string of ram_size KB, so two memories compare with == and a size difference
// counts as a mismatch.
std::string Ram(const CpcMachine &machine) {
  return std::string(reinterpret_cast<const char *>(machine.memory.ram), size_t(machine.memory.ram_size) * 1024);
}

TEST(SnapshotTest, GameSnapshotShowsItsScreen) {
  FullMachine cpc;
  ASSERT_EQ(cpc.Load(test_support::SharedFile("testdata/media/sna/cpcrogue.sna")), SNAPSHOT_OK)
      << cpc.cpc.messages();
  // After 100 frames the game's title is up and the Ready prompt absent, showing the snapshot took
  // over the machine rather than it starting afresh.
  cpc.cpc.RunFrames(100);
  const std::string screen = cpc.cpc.ScreenText();
  EXPECT_TRUE(Contains(screen, "PRESS ENTER TO START")) << screen;
  EXPECT_FALSE(Contains(screen, "Ready")) << screen;
}

TEST(SnapshotTest, SavedMachineContinuesIdenticallyInAFreshOne) {
  ScratchFolder folder;
  FullMachine first;
  // The program is typed after 120 frames and saved 7 frames later, while it is still printing and
  // sounding.
  first.cpc.RunFrames(120);
  first.cpc.Type("10 MODE 1:INK 1,24:BORDER 5\n20 FOR I=1 TO 400:PRINT I;:NEXT\n30 SOUND 1,200,100,12\nRUN");
  first.cpc.RunFrames(7);
  ASSERT_EQ(first.Save(folder.File("running.sna")), SNAPSHOT_OK);

  FullMachine second;
  second.cpc.RunFrames(3);  // already running something else
  ASSERT_EQ(second.Load(folder.File("running.sna")), SNAPSHOT_OK) << second.cpc.messages();
  EXPECT_EQ(Ram(second.machine()), Ram(first.machine())) << "the RAM as saved";
  const std::string at_save = second.cpc.ScreenText();
  // Four checks 25 frames apart: screen, RAM and program counter must match after each, so any
  // state the file lost shows up as drift.
  for (int step = 0; step < 4; ++step) {
    first.cpc.RunFrames(25);
    second.cpc.RunFrames(25);
    ASSERT_EQ(second.cpc.ScreenText(), first.cpc.ScreenText()) << "after " << (step + 1) * 25 << " frames";
    // ASSERT_TRUE on == keeps a failure from printing two 128 KB strings.
    ASSERT_TRUE(Ram(second.machine()) == Ram(first.machine())) << "after " << (step + 1) * 25 << " frames";
    ASSERT_EQ(second.machine().cpu.regs.PC.w, first.machine().cpu.regs.PC.w);
  }
  // A screen unchanged since the load would mean both machines matched only because both had
  // stopped.
  EXPECT_NE(second.cpc.ScreenText(), at_save) << "the program went on printing";
}

// Every field of a version 3 header, by name.
#define SNAPSHOT_FIELDS(X)                                                                                          \
  X(version) X(F) X(A) X(C) X(B) X(E) X(D) X(L) X(H) X(R) X(I) X(IFF1) X(IFF2) X(IX) X(IY) X(SP) X(PC) X(IM)         \
  X(F_alt) X(A_alt) X(C_alt) X(B_alt) X(E_alt) X(D_alt) X(L_alt) X(H_alt) X(pen) X(rom_mode) X(ram_config)          \
  X(crtc_selected) X(upper_rom) X(ppi_a) X(ppi_b) X(ppi_c) X(ppi_control) X(psg_selected) X(memory_kb) X(model)      \
  X(fdc_motor) X(drive_a_track) X(drive_b_track) X(printer_data) X(envelope_step_half) X(envelope_direction)         \
  X(crtc_row_address) X(monitor_lines) X(crtc_char_count) X(crtc_row) X(crtc_raster) X(crtc_hsync_count)            \
  X(crtc_vsync_count) X(crtc_flags) X(ga_vsync_delay) X(ga_scanline_count) X(int_request)

// Compares every named header field plus the ink, CRTC and sound register arrays, reporting each
// mismatch by name or index.
void ExpectSameState(const SnapshotState &got, const SnapshotState &want) {
// The int casts make byte-sized fields print as numbers, and the streamed name says which field
// differs.
#define COMPARE(field) EXPECT_EQ(int(got.field), int(want.field)) << #field;
  SNAPSHOT_FIELDS(COMPARE)
#undef COMPARE
  for (int i = 0; i < 17; ++i) EXPECT_EQ(got.inks[i], want.inks[i]) << "ink " << i;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(got.crtc_regs[i], want.crtc_regs[i]) << "CRTC register " << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.psg_regs[i], want.psg_regs[i]) << "sound register " << i;
}

TEST(SnapshotTest, VersionThreeFileReadsBackFieldForField) {
  ScratchFolder folder;
  FullMachine cpc;
  cpc.cpc.RunFrames(100);
  // State the firmware alone would not set: a running envelope, the disc motor and head positions, the printer.
  psg_write_register(cpc.sound.get(), 11, 3);
  psg_write_register(cpc.sound.get(), 13, 14);
  cpc.fdc->motor = 1;
  cpc.fdc->drives[0].current_track = 17;
  cpc.fdc->drives[1].current_track = 39;
  // The byte written to this port comes back below as printer_data.
  machine_port_out(&cpc.machine(), 0xEF00, 0xC1);
  cpc.cpc.RunFrames(1);
  // The CRTC and gate array counters are then captured away from a frame boundary.
  for (int i = 0; i < 37; ++i) machine_run(&cpc.machine());  // somewhere inside a frame
  // Captured before saving, so the comparison target is exactly the state the file was written
  // from.
  const SnapshotState saved = cpc.Capture();
  ASSERT_EQ(cpc.Save(folder.File("state.sna")), SNAPSHOT_OK);

  const std::string file = test_support::ReadWholeFile(folder.File("state.sna"));
  // A version 3 file is the header followed by the full 128 KB of RAM and nothing more.
  ASSERT_EQ(file.size(), kSnapshotHeaderSize + 128 * 1024);
  SnapshotState decoded;
  snapshot_decode(reinterpret_cast<const uint8_t *>(file.data()), &decoded);
  ExpectSameState(decoded, saved);
  EXPECT_EQ(decoded.version, 3);
  EXPECT_EQ(decoded.printer_data, 0xC1);
  EXPECT_EQ(decoded.drive_b_track, 39);

  FullMachine fresh(0, 64);  // another model with less memory: both follow the snapshot
  ASSERT_EQ(fresh.Load(folder.File("state.sna")), SNAPSHOT_OK) << fresh.cpc.messages();
  ExpectSameState(fresh.Capture(), saved);
  // Size and model come from the file, not from this machine's own model 0 with 64 KB.
  EXPECT_EQ(fresh.machine().memory.ram_size, 128u);
  EXPECT_EQ(fresh.machine().memory.model, 2);
}

// Writes `state` with `ram_kb` KB of RAM (the RAM of `machine`, repeated) as a snapshot file.
void WriteSnapshot(const std::string &path, const SnapshotState &state, const CpcMachine &machine, size_t ram_kb,
                   size_t cut = 0) {
  uint8_t header[kSnapshotHeaderSize];
  snapshot_encode(&state, header);
  std::string file(reinterpret_cast<const char *>(header), sizeof header);
  // Each 64 KB step appends the first 64 KB of the machine's RAM: ram_kb 128 gives two copies,
  // ram_kb 0 none.
  for (size_t kb = 0; kb < ram_kb; kb += 64) file += Ram(machine).substr(0, 64 * 1024);
  // Trims `cut` bytes from the end, reaching into the header itself when no RAM was written.
  file.resize(file.size() - cut);
  ASSERT_TRUE(test_support::WriteWholeFile(path, file));
}

TEST(SnapshotTest, OlderVersionsAndOtherMemorySizesLoad) {
  ScratchFolder folder;
  FullMachine source;
  source.cpc.RunFrames(100);
  source.cpc.Type("PRINT \"OLD\"");
  SnapshotState state = source.Capture();

  // Version 1: neither the model (a 464 here) nor the counters of version 3 are taken.
  state.version = 1;
  state.model = 0;
  state.crtc_raster = 5;
  state.drive_a_track = 33;
  state.memory_kb = 0x0050;  // read as 64 KB
  WriteSnapshot(folder.File("v1.sna"), state, source.machine(), 64);
  FullMachine v1;
  v1.cpc.RunFrames(2);
  ASSERT_EQ(v1.Load(folder.File("v1.sna")), SNAPSHOT_OK) << v1.cpc.messages();
  // The machine keeps model 2, its drive head at track 0 and its 128 KB although the file declares
  // a smaller memory.
  EXPECT_EQ(v1.machine().memory.model, 2);
  EXPECT_EQ(v1.fdc->drives[0].current_track, 0);
  EXPECT_EQ(v1.machine().memory.ram_size, 128u);
  v1.cpc.RunFrames(10);
  // The command typed on the source machine finishes with Ready, so RAM and CPU state still came
  // from the old file.
  EXPECT_TRUE(Contains(v1.cpc.ScreenText(), "OLD\nReady")) << v1.cpc.ScreenText();
}

TEST(SnapshotTest, LargerSnapshotEnlargesASmallMachine) {
  ScratchFolder folder;
  FullMachine source(0, 64);
  source.cpc.RunFrames(100);
  SnapshotState state = source.Capture();
  // The header claims 128 KB of a 64 KB source; WriteSnapshot repeats its RAM to fill the body.
  state.memory_kb = 128;
  WriteSnapshot(folder.File("big.sna"), state, source.machine(), 128);
  FullMachine small(0, 64);
  ASSERT_EQ(small.Load(folder.File("big.sna")), SNAPSHOT_OK) << small.cpc.messages();
  // Loading grows the 64 KB machine to the snapshot's size, and BASIC still answers afterwards.
  EXPECT_EQ(small.machine().memory.ram_size, 128u);
  small.cpc.Type("PRINT 3*4");
  EXPECT_TRUE(Contains(small.cpc.ScreenText(), " 12\nReady")) << small.cpc.ScreenText();
}

TEST(SnapshotTest, BadFilesAreRefusedAndTheMachineRunsOn) {
  ScratchFolder folder;
  FullMachine source;
  source.cpc.RunFrames(100);
  const SnapshotState good = source.Capture();
  struct Case {
    const char *name;
    void (*change)(SnapshotState *);
    size_t ram_kb, cut;
    int expected;
  };
  // Each case alters one header field or the file length of a good capture; ram_kb and cut shape
  // the body, e.g. only 64 KB under a header still declaring 128 puts the memory past the end of
  // the file.
  const Case cases[] = {
      {"version 0", [](SnapshotState *s) { s->version = 0; }, 128, 0, SNAPSHOT_BAD_FILE},
      {"version 4", [](SnapshotState *s) { s->version = 4; }, 128, 0, SNAPSHOT_BAD_FILE},
      {"memory size 0", [](SnapshotState *s) { s->memory_kb = 0x003F; }, 128, 0, SNAPSHOT_NO_MEMORY_SIZE},
      {"memory size past the file", [](SnapshotState *) {}, 64, 0, SNAPSHOT_BAD_FILE},
      {"memory image one byte short", [](SnapshotState *) {}, 128, 1, SNAPSHOT_BAD_FILE},
      {"memory size no CPC has", [](SnapshotState *s) { s->memory_kb = 0xFFC0; }, 128, 0, SNAPSHOT_BAD_FILE},
      {"unknown model", [](SnapshotState *s) { s->model = 3; }, 128, 0, SNAPSHOT_UNKNOWN_MODEL},
      {"truncated header", [](SnapshotState *) {}, 0, 100, SNAPSHOT_BAD_FILE},
  };
  // One machine takes every bad file in turn, so each refusal must leave it with its 128 KB.
  FullMachine target;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    SnapshotState state = good;
    test.change(&state);
    WriteSnapshot(folder.File("bad.sna"), state, source.machine(), test.ram_kb, test.cut);
    EXPECT_EQ(target.Load(folder.File("bad.sna")), test.expected);
    EXPECT_EQ(target.machine().memory.ram_size, 128u);
  }
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("text.sna"), std::string(300, 'x')));
  EXPECT_EQ(target.Load(folder.File("text.sna")), SNAPSHOT_BAD_FILE);
  EXPECT_EQ(target.Load(folder.File("missing.sna")), SNAPSHOT_FILE_NOT_FOUND);
  // The messages gathered over all refusals include the not-a-snapshot report.
  EXPECT_TRUE(Contains(target.cpc.messages(), "is not a snapshot")) << target.cpc.messages();
  target.cpc.RunFrames(150);
  EXPECT_TRUE(Contains(target.cpc.ScreenText(), "Ready")) << "the machine starts again after a refused file";
  // Saving into a folder that does not exist fails rather than creating it.
  EXPECT_EQ(target.Save(folder.Path() + "/no/such/folder.sna"), SNAPSHOT_SAVE_FAILED);
}

// A save that cannot be written whole (a full disc, a quota) fails and keeps the snapshot saved before.
TEST(SnapshotTest, AFailedSaveKeepsTheEarlierSnapshot) {
  ScratchFolder folder;
  FullMachine cpc;
  const std::string path = folder.File("game.sna");
  ASSERT_EQ(cpc.Save(path), SNAPSHOT_OK);
  const std::string earlier = test_support::ReadWholeFile(path);
  // Flipping one RAM byte makes any later successful save differ from the earlier file.
  cpc.machine().memory.ram[0x4000] ^= 0xFF;
  // A 16 KB file size limit is well below a header plus 128 KB of RAM, so the write cannot
  // complete.
  EXPECT_EQ(test_support::RunWithFileSizeLimit(16384, [&] { return cpc.Save(path); }), SNAPSHOT_SAVE_FAILED);
  EXPECT_TRUE(test_support::ReadWholeFile(path) == earlier);
  // Only game.sna remains: the failed save leaves no partial or extra file beside it.
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"game.sna"});
  ASSERT_EQ(cpc.Save(path), SNAPSHOT_OK);
  EXPECT_FALSE(test_support::ReadWholeFile(path) == earlier);
}

}  // namespace
