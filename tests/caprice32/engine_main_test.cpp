// The engine's entry in its window (the media layer's dummy video driver): start-up from a configuration file, the
// argument list and the configured drive B, the emulator's keys and the screenshot callback.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpc_test_machine.h"
#include "emu/caprice32/engine_main.h"
#include "emu/caprice32/tape.h"

namespace {

// Runs engine_main end to end under the media layer's dummy video and audio drivers, in a scratch
// folder holding a generated cap32.cfg. EngineRun installs host callbacks that record screenshots,
// sound buffers and file dialogs and pass every frame to the test's function. That function steers
// the run by posting key releases and reads machine state at chosen frames. F12 at frame 1 lifts
// the speed limit unless a test turns that off, and F10 ends the run, from the test or from frame
// 3000 on. The checks then look at the exit code and at what the callbacks recorded.
std::string Dsk(const std::string &name) { return test_support::SharedFile("testdata/media/dsk/" + name); }

// Joins the machine's text screen lines with newlines, so a test can search the whole screen for a
// prompt such as Ready.
std::string ScreenText(const CpcMachine *machine) {
  std::string text;
  for (const std::string &line : machine_screen_text(machine)) text += line + "\n";
  return text;
}

void PostKeyRelease(SDLKey key, SDLMod modifiers = KMOD_NONE) { engine_post_key_release(key, modifiers); }

// Runs the engine with a cap32.cfg made of `config_lines`; `on_frame` sees every frame. A run that does not end
// by itself is ended after 3000 frames.
class EngineRun {
 public:
  using FrameFunction = std::function<void(CpcMachine *, uint64_t)>;

  int Run(const std::string &config_lines, std::vector<std::string> arguments, FrameFunction on_frame,
          const char *autotype = "") {
    // The 0 keeps a driver already set in the environment, which lets a test force a failing
    // driver before calling Run.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // config_lines come after the fixed sections, so they can add keys or open further sections;
    // sound_config is replaced by the sound test.
    const std::string config = "[system]\nspeed=4\n[video]\nscr_window=1\n" + sound_config + "[rom]\nrom_path=" +
                               cpc_test::RomFolder() + "\n" + config_lines;
    EXPECT_TRUE(test_support::WriteWholeFile(m_folder.File("cap32.cfg"), config));
    m_on_frame = std::move(on_frame);
    // Without the callback the host has no screenshot function, which sends the print key through
    // a save dialog to a BMP file.
    const EngineHost host = {.screenshot = with_callback ? Screenshot : nullptr,
                             .file_dialog = FileDialog,
                             .frame = Frame,
                             .sound_buffer = SoundBuffer,
                             .finished = nullptr,
                             .user = this};
    engine_set_host(&host);
    // Copies at most kEngineAutotypeSize - 1 characters of the text the engine types in.
    strncpy(engine_autotype_buffer, autotype, kEngineAutotypeSize - 1);
    // An empty program name goes first, so the remaining arguments are exactly the files the test
    // passes.
    arguments.insert(arguments.begin(), "");
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    int result = engine_main(int(argv.size()), argv.data(), 0, m_folder.Path().c_str());
    // The host is global engine state, so it is cleared before returning.
    engine_set_host(nullptr);
    return result;
  }

  const std::string &Folder() const { return m_folder.Path(); }

  struct Shot {
    int width, height;
    std::string file, title;
  };
  std::vector<Shot> shots;
  bool with_callback = true;
  bool unthrottled = true;              // F12 at the first frame
  std::string sound_config = "[sound]\nenabled=0\n";
  int sound_buffers = 0;
  std::string dialog_answer;            // the path the file dialogs give; empty: they are cancelled
  std::vector<std::string> dialog_titles;

 private:
  static void Frame(void *user, CpcMachine *machine, uint64_t frame) {
    EngineRun *run = static_cast<EngineRun *>(user);
    if (frame == 1 && run->unthrottled) PostKeyRelease(SDLK_F12);  // no speed limit: as fast as it can
    // F10 is posted on every frame from 3000 on until the engine stops.
    if (frame >= 3000) PostKeyRelease(SDLK_F10);
    run->m_on_frame(machine, frame);
  }
  static void SoundBuffer(void *user, const SoundChip *, const uint8_t *, size_t) {
    ++static_cast<EngineRun *>(user)->sound_buffers;
  }
  static bool Screenshot(void *user, int width, int height, const uint8_t *rgb, const char *file, const char *title) {
    // Records size, file and title without looking at the pixels, and reports success.
    static_cast<EngineRun *>(user)->shots.push_back({width, height, file, title});
    return true;
  }

  static bool FileDialog(void *user, const char *title, const char *filter, const char *folder, bool save,
                         std::string *path) {
    EngineRun *run = static_cast<EngineRun *>(user);
    // Records the title, a save marker and the filter, so one list checks which dialog opened and
    // for what files. An empty answer returns false, the cancel case.
    run->dialog_titles.push_back(std::string(title) + (save ? " (save) " : " ") + filter);
    *path = run->dialog_answer;
    return !path->empty();
  }

  test_support::ScratchFolder m_folder;
  FrameFunction m_on_frame;
};

TEST(EngineMainTest, KeysResetTakeScreenshotsSwitchTheDisplayAndExit) {
  EngineRun run;
  std::map<std::string, bool> seen;
  int result = run.Run("[file]\nsdump_file=shot.png\n", {}, [&](CpcMachine *machine, uint64_t frame) {
    // Reopening the display empties the event queue: one key per frame.
    if (frame == 150) PostKeyRelease(SDLK_F1);  // full screen
    if (frame == 151) PostKeyRelease(SDLK_F1);  // and back
    // The screen is read before PRINT and F5 are posted, so the Ready check sees the machine
    // before the reset.
    if (frame == 152) {
      seen["ready before reset"] = ScreenText(machine).find("Ready") != std::string::npos;
      PostKeyRelease(SDLK_PRINT);  // screenshot
      PostKeyRelease(SDLK_F5);     // reset
    }
    // Ten frames after F5 the restarted machine has not reached Ready; by frame 320 it has.
    if (frame == 162) seen["ready after reset"] = ScreenText(machine).find("Ready") != std::string::npos;
    if (frame == 320) {
      seen["ready again"] = ScreenText(machine).find("Ready") != std::string::npos;
      PostKeyRelease(SDLK_F10);
    }
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(seen["ready before reset"]);
  EXPECT_FALSE(seen["ready after reset"]) << "F5 restarts the machine";
  EXPECT_TRUE(seen["ready again"]);
  // PRINT gives one shot, named by sdump_file and titled by the engine.
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_EQ(run.shots[0].width, 768);
  EXPECT_EQ(run.shots[0].height, 540);  // rows given twice
  EXPECT_EQ(run.shots[0].file, "shot.png");
  EXPECT_EQ(run.shots[0].title, "Caprice32 Screen Snapshot");
}

TEST(EngineMainTest, FirstDiscArgumentGoesToDriveAAndDriveBComesFromTheConfiguration) {
  EngineRun run;
  const std::string folder = test_support::SharedFile("testdata/media/dsk");
  std::string screen;
  bool a_is_rogue = false, b_is_romdump = false;
  // Loads the reference image into its own drive and compares inserted state, track count and the
  // bytes of track 0 side 0 with the engine's drive, then ejects the reference.
  auto same_disc = [](const DiscDrive &drive, const std::string &path) {
    auto reference = std::make_unique<DiscDrive>();
    *reference = DiscDrive{};
    bool same = disc_load_file(reference.get(), path.c_str(), nullptr) == DISC_OK && drive.inserted &&
                drive.tracks == reference->tracks && drive.track[0][0].size == reference->track[0][0].size &&
                !memcmp(drive.track[0][0].data, reference->track[0][0].data, reference->track[0][0].size);
    disc_eject(reference.get());
    return same;
  };
  // After the empty program name, the five-character a.dsk is skipped, so cpcrogue.dsk is the
  // first disc and goes to drive A. Drive B should hold romdump.dsk, as drvB_path and drvB_file
  // name it.
  int result = run.Run("[file]\ndrvB_path=" + folder + "\ndrvB_file=romdump.dsk\n",
                       {"a.dsk", Dsk("cpcrogue.dsk"), Dsk("romdump.dsk")},
                       [&](CpcMachine *machine, uint64_t frame) {
                         if (frame == 2) {
                           // The floppy's user pointer is the Fdc holding both drives.
                           const Fdc *fdc = static_cast<const Fdc *>(machine->floppy.user);
                           a_is_rogue = same_disc(fdc->drives[0], Dsk("cpcrogue.dsk"));
                           b_is_romdump = same_disc(fdc->drives[1], Dsk("romdump.dsk"));
                         }
                         if (frame == 450) {
                           screen = ScreenText(machine);
                           PostKeyRelease(SDLK_F10);
                         }
                       },
                       "|B:CAT");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(a_is_rogue);
  EXPECT_TRUE(b_is_romdump);
  // The auto-type text catalogued drive B through the disc ROM.
  EXPECT_NE(screen.find("ROMDUMP .BAS"), std::string::npos) << screen;
  EXPECT_EQ(engine_autotype_buffer[0], '\0') << "the clean-up empties the auto-type text";
}

TEST(EngineMainTest, DamagedZipArgumentLeavesDriveAToTheConfiguration) {
  EngineRun run;
  // The zip signature bytes, followed by text that is no archive.
  ASSERT_TRUE(test_support::WriteWholeFile(run.Folder() + "/broken.zip", "PK\x03\x04 not really an archive"));
  bool drive_a_empty = false;
  int result = run.Run("", {run.Folder() + "/broken.zip"}, [&](CpcMachine *machine, uint64_t frame) {
    if (frame == 2) {
      // No drive A is configured, so after the failed zip drive A stays empty.
      drive_a_empty = !static_cast<const Fdc *>(machine->floppy.user)->drives[0].inserted;
      PostKeyRelease(SDLK_F10);
    }
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(drive_a_empty);
}

TEST(EngineMainTest, WithoutTheCallbackScreenshotsAreBmpFilesAndDialogsInsertDiscs) {
  EngineRun run;
  run.with_callback = false;
  const Fdc *fdc = nullptr;
  // Both start opposite to what the checks expect, so the test fails if the frames that set them
  // never run.
  bool inserted_before = true, inserted_after = false;
  int result = run.Run("", {}, [&](CpcMachine *machine, uint64_t frame) {
    fdc = static_cast<const Fdc *>(machine->floppy.user);
    if (frame == 2) {
      inserted_before = fdc->drives[1].inserted;
      // The save dialog answers with this path, and the engine writes the BMP there.
      run.dialog_answer = run.Folder() + "/shot.bmp";
      PostKeyRelease(SDLK_PRINT);
    }
    if (frame == 3) {
      run.dialog_answer = Dsk("romdump.dsk");
      // F7 opens the drive B dialog and inserts the disc its answer names.
      PostKeyRelease(SDLK_F7);
    }
    if (frame == 4) {
      inserted_after = fdc->drives[1].inserted;
      PostKeyRelease(SDLK_F10);
    }
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run.dialog_titles, (std::vector<std::string>{"Save Screenshot (save) Screenshots (*.bmp)",
                                                         "Insert Disk - Drive B Disk Image (*.dsk)"}));
  // BMP files begin with the two bytes BM.
  EXPECT_EQ(test_support::ReadWholeFile(run.Folder() + "/shot.bmp").substr(0, 2), "BM");
  EXPECT_FALSE(inserted_before);
  EXPECT_TRUE(inserted_after);
}

TEST(EngineMainTest, DisplayThatCannotOpenFailsTheStart) {
  EngineRun run;
  // The outside value is saved and restored so the bogus driver does not reach later tests; Run's
  // own setenv leaves it in place.
  const char *driver = getenv("SDL_VIDEODRIVER");
  const std::string saved = driver ? driver : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  int result = run.Run("", {}, [](CpcMachine *, uint64_t) {});
  const std::string errors = testing::internal::GetCapturedStderr();
  if (driver) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_VIDEODRIVER");
  // A display that cannot open makes engine_main return 1 after printing both messages.
  EXPECT_EQ(result, 1);
  EXPECT_NE(errors.find("Could not set requested video mode: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("video_init() failed. Aborting.\n"), std::string::npos) << errors;
}

TEST(EngineMainTest, SnapshotKeysSaveAndLoadTheMachine) {
  EngineRun run;
  std::map<std::string, bool> seen;
  const std::string path = run.Folder() + "/saved.sna";
  int result = run.Run("[file]\nsnap_path=" + run.Folder() + "\n", {}, [&](CpcMachine *machine, uint64_t frame) {
    if (frame == 150) {
      run.dialog_answer = path;
      // F4 saves a snapshot to the path the dialog answers.
      PostKeyRelease(SDLK_F4);
    }
    if (frame == 151) {
      // A 256-byte header plus the 128 KB of the default RAM.
      seen["saved"] = test_support::ReadWholeFile(path).size() == 256 + 128 * 1024;
      PostKeyRelease(SDLK_F5);
    }
    // F2 loads from the same dialog answer, one frame after the F5 reset.
    if (frame == 152) PostKeyRelease(SDLK_F2);
    if (frame == 155) {
      // Three frames after loading the screen shows Ready, while a plain reset has not reached it
      // after ten.
      seen["ready at once"] = ScreenText(machine).find("Ready") != std::string::npos;
      PostKeyRelease(SDLK_F10);
    }
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(seen["saved"]);
  EXPECT_TRUE(seen["ready at once"]) << "the snapshot taken at the Ready prompt, loaded after a reset";
  EXPECT_EQ(run.dialog_titles, (std::vector<std::string>{"Save Snapshot (save) CPC Snapshots (*.sna)",
                                                         "Load Snapshot CPC Snapshots (*.sna)"}));
}

TEST(EngineMainTest, SnapshotAndTapeComeFromTheArgumentsOrTheConfigurationAndThePlayKeysToggleTheTape) {
  const std::string media = test_support::SharedFile("testdata/media/");
  const struct {
    const char *name;
    std::string config;
    std::vector<std::string> arguments;
  } setups[] = {
      {"arguments", "", {media + "sna/cpcrogue.sna", media + "cdt/cpcrogue.cdt"}},
      {"configuration",
       "[file]\nsnap_path=" + media + "sna\nsnap_file=cpcrogue.sna\ntape_path=" + media + "cdt\ntape_file=cpcrogue.cdt\n",
       {}},
  };
  for (const auto &setup : setups) {
    SCOPED_TRACE(setup.name);
    EngineRun run;
    std::string screen;
    std::vector<int> play;
    int result = run.Run(setup.config, setup.arguments, [&](CpcMachine *machine, uint64_t frame) {
      // The tape may be absent or hold no image; -1 then stands for no tape.
      const Tape *tape = static_cast<const Tape *>(machine->tape.user);
      // Read before this frame's key is posted, so each value shows the key of the frame before: 0
      // at the start, 16 after Ctrl+F3, still 16 after plain F3, 0 after Shift+F3.
      if (frame >= 2 && frame <= 5) play.push_back(tape && tape_inserted(tape) ? tape->play : -1);
      if (frame == 2) PostKeyRelease(SDLK_F3, KMOD_LCTRL);
      if (frame == 3) PostKeyRelease(SDLK_F3);  // without Ctrl or Shift: nothing
      if (frame == 4) PostKeyRelease(SDLK_F3, KMOD_LSHIFT);
      if (frame == 60) {
        screen = ScreenText(machine);
        PostKeyRelease(SDLK_F10);
      }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(play, (std::vector<int>{0, 16, 16, 0}));
    // By frame 60 the loaded snapshot shows its title screen.
    EXPECT_NE(screen.find("PRESS ENTER TO START"), std::string::npos) << screen;
  }
}

TEST(EngineMainTest, SoundPacesTheMachineAndItsAbsenceDoesNotStopIt) {
  EngineRun run;
  // Left throttled, with sound on, so the audio device paces the frames.
  run.unthrottled = false;
  run.sound_config = "[sound]\nenabled=1\nplayback_rate=2\n";
  uint64_t frames = 0;
  int result = run.Run("", {}, [&](CpcMachine *machine, uint64_t frame) {
    if (frame == 100) {
      frames = machine->frames;
      PostKeyRelease(SDLK_F10);
    }
  });
  EXPECT_EQ(result, 0);
  // 1024 samples a buffer at 44100 Hz: 882 samples a frame.
  EXPECT_NEAR(run.sound_buffers, frames * 882 / 1024, 2) << "every full buffer went to the device";

  EngineRun silent;
  silent.sound_config = "[sound]\nenabled=1\n";
  const char *driver = getenv("SDL_AUDIODRIVER");
  const std::string saved = driver ? driver : "";
  // An unknown audio driver makes sound start-up fail; it is saved and restored as the video
  // driver was.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  std::string screen;
  result = silent.Run("", {}, [&](CpcMachine *machine, uint64_t frame) {
    if (frame == 150) {
      screen = ScreenText(machine);
      PostKeyRelease(SDLK_F10);
    }
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  if (driver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(result, 0);
  EXPECT_NE(errors.find("audio_init() failed. Disabling sound.\n"), std::string::npos) << errors;
  // The machine still reaches Ready with sound disabled.
  EXPECT_NE(screen.find("Ready"), std::string::npos) << screen;
  // After the failure no sound buffer reaches the host.
  EXPECT_EQ(silent.sound_buffers, 0);
}

}  // namespace
