// The settings files of CPCE, WinAPE, WinCPC and Caprice32, through real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/registry_store.h"
#include "platform/settings_store.h"
#include "test_support.h"

using emu::FromUtf8;
using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

namespace {

// An instance of a driver on an installed executable (a stand-in file) in a scratch folder, destroyed with the
// fixture.
class SettingsFile : public ::testing::Test {
 protected:
  // EmuDestroy takes the address of m_instance, so TearDown also handles a test that ends on a
  // failed assertion with an instance still open.
  void TearDown() override { EmuDestroy(&m_instance); }

  EmulatorInstance *Open(const EmulatorDriver &driver, const char *executable) {
    // Any earlier instance is destroyed before it is replaced, so one test can open a driver more
    // than once without leaking.
    EmuDestroy(&m_instance);
    // The instance is made on an existing file; the settings files that the drivers read and write
    // sit beside it in the same scratch folder, as the cpce.ini and cap32.cfg checks show.
    EXPECT_TRUE(WriteWholeFile(m_folder.File(executable), "MZ"));
    m_instance = EmuCreate(&driver, FromUtf8(m_folder.File(executable)).c_str());
    EXPECT_NE(m_instance, nullptr);
    return m_instance;
  }

  std::string File(const char *name) { return m_folder.File(name); }

  std::string Rom(int slot) {
    wchar_t buffer[EMU_MAX_PATH + 1];
    // The buffer holds EMU_MAX_PATH characters plus the terminator; a refused read becomes the
    // text '(fails)', so a single EXPECT_EQ checks both success and value.
    return EmuGetRom(m_instance, slot, buffer, EMU_MAX_PATH + 1) ? emu::ToUtf8(buffer) : "(fails)";
  }

  std::string Drive(int drive) {
    wchar_t buffer[EMU_MAX_PATH + 1];
    return EmuGetDrive(m_instance, drive, buffer, EMU_MAX_PATH + 1) ? emu::ToUtf8(buffer) : "(fails)";
  }

  std::string Folder(int kind) {
    wchar_t buffer[EMU_MAX_PATH + 1];
    return EmuGetFolder(m_instance, kind, buffer, EMU_MAX_PATH + 1) ? emu::ToUtf8(buffer) : "(fails)";
  }

  int Setting(int kind) {
    int value = -99;
    // value starts at -99, which shows a getter that succeeds without writing, and -100 marks a
    // refused read; neither is a setting value these tests expect.
    return EmuGetSetting(m_instance, kind, &value) ? value : -100;
  }

  ScratchFolder m_folder;
  EmulatorInstance *m_instance = nullptr;
};

TEST_F(SettingsFile, CpceKeepsSettingsAndRomsInItsIni) {
  ASSERT_TRUE(WriteWholeFile(File("cpce.ini"),
                             "[CPCE]\r\nIMAGE_DOUBLE=1\r\nROM_PATH=roms\r\nROM_EXTRAS=amsdos.rom;utopia.rom\r\n"));
  // The profile is cpce.ini in the executable's folder, not a name derived from cpce95.exe.
  EmulatorInstance *cpce = Open(kCpceDriver, "cpce95.exe");
  wchar_t profile[EMU_MAX_PATH];
  ASSERT_TRUE(EmuGetProfilePath(cpce, profile, EMU_MAX_PATH));
  EXPECT_EQ(emu::ToUtf8(profile), File("cpce.ini"));
  // IMAGE_DOUBLE=1 reads as video 1; a kind whose key is missing fails, and so does a kind the
  // driver does not support.
  EXPECT_EQ(Setting(SETTING_VIDEO), 1);
  EXPECT_EQ(Setting(SETTING_MODEL), -100) << "missing key";
  EXPECT_EQ(Setting(SETTING_TEXTMODE), -100) << "unsupported kind";
  // Setting a key that is missing appends it to the section, here as ROM_TYPE=2 after the existing
  // lines, as the file check below shows.
  EXPECT_TRUE(EmuSetSetting(cpce, SETTING_MODEL, 2));
  EXPECT_EQ(Setting(SETTING_MODEL), 2);
  // ROM_PATH is relative and resolves against the ini's folder; ROM slots index the semicolon list
  // in ROM_EXTRAS, so slot 1 is utopia.rom and slot 2, which has no entry, fails.
  EXPECT_EQ(Folder(FOLDER_ROM), File("roms"));
  EXPECT_EQ(Rom(1), File("roms/utopia.rom"));
  EXPECT_EQ(Rom(2), "(fails)");
  // Slot 3 pads the list with empty entries and stores only the file name, without its folder; the
  // list is then seven entries long, slots 0 to 6, so slot 7 is refused.
  EXPECT_TRUE(EmuSetRom(cpce, 3, L"/elsewhere/maxam.rom"));
  EXPECT_FALSE(EmuSetRom(cpce, 7, L"x.rom"));
  EXPECT_EQ(ReadWholeFile(File("cpce.ini")), "[CPCE]\r\nIMAGE_DOUBLE=1\r\nROM_PATH=roms\r\n"
                                             "ROM_EXTRAS=amsdos.rom;utopia.rom;;maxam.rom;;;\r\nROM_TYPE=2\r\n");
  // Only drive 0 is stored by this driver: drive 1 is refused when set and fails when read.
  EXPECT_TRUE(EmuSetDrive(cpce, 0, L"/d/a.dsk"));
  EXPECT_EQ(Drive(0), "/d/a.dsk");
  EXPECT_FALSE(EmuSetDrive(cpce, 1, L"/d/b.dsk"));
  EXPECT_EQ(Drive(1), "(fails)");
}

TEST_F(SettingsFile, WinApeDrivesRomsAndDisplay) {
  // With no ini written yet, the unset drive fails; the first write creates the file holding only
  // the [Drives] section, and the space in the path is kept as it is.
  EmulatorInstance *winape = Open(kWinApeDriver, "WinAPE.exe");
  EXPECT_EQ(Drive(1), "(fails)");
  ASSERT_TRUE(EmuSetDrive(winape, 1, L"/d/side b.dsk"));
  EXPECT_EQ(ReadWholeFile(File("WinAPE.ini")), "[Drives]\r\nDrive(1)=/d/side b.dsk\r\n");
  EXPECT_EQ(Drive(1), "/d/side b.dsk");
  // Drives 0 and 1 are accepted by this driver, and drive 2 is refused.
  EXPECT_FALSE(EmuSetDrive(winape, 2, L"/d/c.dsk"));

  // A bare ROM name reads back under the ROM folder beside the executable, while a full Windows
  // path comes back as stored; slots 0 to 14 are accepted and 15 is refused.
  ASSERT_TRUE(EmuSetRom(winape, 0, L"maxam.rom"));
  ASSERT_TRUE(EmuSetRom(winape, 14, L"C:\\roms\\utopia.rom"));
  EXPECT_FALSE(EmuSetRom(winape, 15, L"x.rom"));
  EXPECT_EQ(Rom(0), File("ROM/maxam.rom"));
  EXPECT_EQ(Rom(14), "C:\\roms\\utopia.rom");
  EXPECT_EQ(Rom(1), "(fails)");

  struct Case {
    const char *half_size;
    int video;
  } cases[] = {{"TRUE", 0}, {"true", 0}, {"false", 1}, {"yes", 1}};
  // Half Size is read inverted into video: 'TRUE' and 'true' give 0, while 'false' and any other
  // text, such as 'yes', give 1.
  for (const Case &c : cases) {
    // The ini is rewritten between reads, and each read follows the new text, so nothing is cached
    // between them.
    ASSERT_TRUE(emu::WriteProfileString(File("WinAPE.ini"), "Configuration", "Half Size", c.half_size));
    EXPECT_EQ(Setting(SETTING_VIDEO), c.video) << c.half_size;
  }
  // Writing video 1 stores 'false' under Half Size, the inverse of the mapping used when reading.
  ASSERT_TRUE(EmuSetSetting(winape, SETTING_VIDEO, 1));
  ASSERT_TRUE(EmuSetSetting(winape, SETTING_FULLSCREEN, 1));
  std::string value;
  ASSERT_TRUE(emu::IniRead(File("WinAPE.ini"), "Configuration", "Half Size", emu::IniSyntax::Strict, &value));
  EXPECT_EQ(value, "false");
  EXPECT_EQ(Setting(SETTING_FULLSCREEN), 1);
  EXPECT_EQ(Setting(SETTING_MODEL), -100);
}

TEST_F(SettingsFile, WinCpcModelWritesOsAndBasicRoms) {
  EmulatorInstance *wincpc = Open(kWinCpcDriver, "wincpc.exe");
  EXPECT_EQ(Setting(SETTING_MODEL), 2) << "a missing key reads as the 6128";
  // Model 1 writes the OS and BASIC ROM names for the lower ROM and upper slot 00, and model 3 is
  // refused; reading the model back goes through the lower ROM name.
  ASSERT_TRUE(EmuSetSetting(wincpc, SETTING_MODEL, 1));
  EXPECT_FALSE(EmuSetSetting(wincpc, SETTING_MODEL, 3));
  EXPECT_EQ(ReadWholeFile(File("wincpc.ini")), "[ROMS]\r\nLower=OS664.ROM\r\nUpper00=BASIC664.ROM\r\n");
  EXPECT_EQ(Setting(SETTING_MODEL), 1);
  ASSERT_TRUE(emu::WriteProfileString(File("wincpc.ini"), "ROMS", "Lower", "CUSTOM.ROM"));
  // A lower ROM name that matches no model reads as -1 instead of failing.
  EXPECT_EQ(Setting(SETTING_MODEL), -1);

  ASSERT_TRUE(EmuSetDrive(wincpc, 1, L"/d/b.dsk"));
  // zip starts as '?' so the check proves the key was found and holds an empty value.
  std::string zip = "?";
  ASSERT_TRUE(emu::IniRead(File("wincpc.ini"), "FDD", "BZipFile", emu::IniSyntax::Strict, &zip));
  EXPECT_EQ(zip, "");
  EXPECT_EQ(Drive(1), "/d/b.dsk");

  // A ROM is copied into the ROM folder when both exist; its name is stored either way.
  ASSERT_TRUE(WriteWholeFile(File("maxam.rom"), "ROM"));
  // Without a roms folder the set still succeeds and the path under roms is reported, but no copy
  // is made.
  ASSERT_TRUE(EmuSetRom(wincpc, 14, FromUtf8(File("maxam.rom")).c_str()));
  EXPECT_EQ(Rom(14), File("roms/maxam.rom"));
  EXPECT_NE(access(File("roms/maxam.rom").c_str(), F_OK), 0);
  // Once the folder exists, the file is copied into it, and the [ROMS] entry read back holds only
  // the bare file name.
  ASSERT_EQ(mkdir(File("roms").c_str(), 0755), 0);
  ASSERT_TRUE(EmuSetRom(wincpc, 0, FromUtf8(File("maxam.rom")).c_str()));
  EXPECT_EQ(ReadWholeFile(File("roms/maxam.rom")), "ROM");
  std::string key;
  ASSERT_TRUE(emu::IniRead(File("wincpc.ini"), "ROMS", "Upper0F", emu::IniSyntax::Strict, &key));
  EXPECT_EQ(key, "maxam.rom");
}

TEST_F(SettingsFile, CapriceWritesItsDefaultsAndKeepsOtherKeys) {
  // The file uses LF line endings and has a non-ASCII byte in a key the driver does not know; both
  // must survive untouched.
  ASSERT_TRUE(WriteWholeFile(File("cap32.cfg"), "[system]\nmodel=1\nunknown=\xe9t\xe9\n[video]\nscr_style=3\n"));
  EmulatorInstance *caprice = Open(kCapriceDriver, "cap32.exe");
  // Opening the driver writes the defaults that are missing: scr_window is appended to [video],
  // and [rom] and [sound] are added as new sections, all with CRLF endings after the original LF
  // lines.
  EXPECT_EQ(ReadWholeFile(File("cap32.cfg")),
            "[system]\nmodel=1\nunknown=\xe9t\xe9\n[video]\nscr_style=3\nscr_window=0\r\n"
            "\r\n[rom]\r\nrom_path=" + File("rom") + "\r\nslot07=<amsdos.rom>\r\n\r\n[sound]\r\nplayback_rate=4\r\n");
  EXPECT_EQ(Setting(SETTING_MODEL), 1);
  // Full screen reads 1 from the scr_window=0 default just written, so the two values are inverse;
  // scr_style=3 gives video 3.
  EXPECT_EQ(Setting(SETTING_FULLSCREEN), 1);
  ASSERT_TRUE(EmuSetSetting(caprice, SETTING_FULLSCREEN, 0));
  EXPECT_EQ(Setting(SETTING_FULLSCREEN), 0);
  EXPECT_EQ(Setting(SETTING_VIDEO), 3);

  ASSERT_TRUE(EmuSetDrive(caprice, 0, L"/discs/side a.dsk"));
  EXPECT_EQ(Drive(0), "/discs/side a.dsk");
  EXPECT_EQ(Drive(1), "(fails)");

  // Slot 5 reads the key slot07, an offset of two between the slot number and the key number.
  EXPECT_EQ(Rom(5), "<amsdos.rom>");
  // A name in angle brackets is stored and read back unchanged, with no file needed.
  ASSERT_TRUE(EmuSetRom(caprice, 0, L"<maxam.rom>"));
  EXPECT_EQ(Rom(0), "<maxam.rom>");
  ASSERT_TRUE(WriteWholeFile(File("utopia.rom"), "U"));
  // A real file is accepted only when both the ROM folder and the file exist; it is then copied
  // into rom and read back by its copied path.
  EXPECT_FALSE(EmuSetRom(caprice, 1, FromUtf8(File("utopia.rom")).c_str())) << "no ROM folder yet";
  ASSERT_EQ(mkdir(File("rom").c_str(), 0755), 0);
  EXPECT_FALSE(EmuSetRom(caprice, 1, FromUtf8(File("absent.rom")).c_str()));
  ASSERT_TRUE(EmuSetRom(caprice, 1, FromUtf8(File("utopia.rom")).c_str()));
  EXPECT_EQ(Rom(1), File("rom/utopia.rom"));
  EXPECT_EQ(ReadWholeFile(File("rom/utopia.rom")), "U");
  // An empty name clears the slot so it fails to read; slot 14 is refused even for a bracketed
  // name.
  ASSERT_TRUE(EmuSetRom(caprice, 1, L""));
  EXPECT_EQ(Rom(1), "(fails)");
  EXPECT_FALSE(EmuSetRom(caprice, 14, L"<x>"));

  ASSERT_TRUE(EmuSetFolder(caprice, FOLDER_SCREENSHOT, L"/shots"));
  EXPECT_EQ(Folder(FOLDER_SCREENSHOT), "/shots");
  // rom_path becomes relative after this write, and the ROM folder resolves it against the config
  // file's folder.
  ASSERT_TRUE(emu::WriteProfileString(File("cap32.cfg"), "rom", "rom_path", "roms2"));
  EXPECT_EQ(Folder(FOLDER_ROM), File("roms2"));
}

TEST_F(SettingsFile, CapriceEngineKeepsItsSettingsInTheRegistryStore) {
  settings::Store store(File("settings.ini"));
  // The engine reads its settings from this store instead of a file; the store is set before
  // creation and cleared at the end so that later tests do not see it.
  emu::SetDriverSettingsStore(&store);
  std::string data_folder = File("data");
  // The engine is created on a data folder ending in '/', not on an executable: its profile is
  // cap32.cfg inside that folder, and its program folder is the parent.
  EmulatorInstance *engine = EmuCreate(&kCapriceEngineDriver, FromUtf8(data_folder + "/").c_str());
  ASSERT_NE(engine, nullptr);
  // Kept in m_instance so that TearDown destroys it if an assertion ends the test early.
  m_instance = engine;
  wchar_t profile[EMU_MAX_PATH];
  ASSERT_TRUE(EmuGetProfilePath(engine, profile, EMU_MAX_PATH));
  EXPECT_EQ(emu::ToUtf8(profile), data_folder + "/cap32.cfg");
  EXPECT_EQ(Folder(FOLDER_PROGRAM), m_folder.Path());

  EXPECT_EQ(Folder(FOLDER_ROM), "(fails)") << "no rom_path yet";
  // Settings never written read as the engine takes them: full screen, the second style, mode 1, the 6128.
  const std::pair<int, int> engine_defaults[] = {{SETTING_FULLSCREEN, 1}, {SETTING_VIDEO, 1}, {SETTING_TEXTMODE, 1},
                                                 {SETTING_MODEL, 2},      {SETTING_KEYBOARD, 0}};
  for (const auto &[kind, value] : engine_defaults) EXPECT_EQ(Setting(kind), value) << kind;
  ASSERT_TRUE(EmuSetRom(engine, 0, L"<amsdos.rom>"));
  EXPECT_EQ(Rom(0), "<amsdos.rom>");
  ASSERT_TRUE(WriteWholeFile(File("x.rom"), "X"));
  // A real file is refused here, as no rom_path exists yet to copy it into.
  EXPECT_FALSE(EmuSetRom(engine, 1, FromUtf8(File("x.rom")).c_str()));
  // A name written straight into the store under slot03 still does not read back as slot 1.
  settings::WriteText(store, "Software/Caprice32/rom", "slot03", "x.rom");
  EXPECT_EQ(Rom(1), "(fails)");

  ASSERT_TRUE(EmuSetSetting(engine, SETTING_MODEL, 2));
  ASSERT_TRUE(EmuSetDrive(engine, 1, L"/d/b.dsk"));
  // SETTING_SHOW_CMDLINE is not an engine setting and is refused.
  EXPECT_FALSE(EmuSetSetting(engine, SETTING_SHOW_CMDLINE, 1));
  int32_t model = -1;
  // The model is stored as an integer in the store under the system section path.
  EXPECT_TRUE(settings::ReadInteger(store, "Software/Caprice32/system", "model", &model));
  EXPECT_EQ(model, 2);
  EXPECT_EQ(Drive(1), "/d/b.dsk");
  EXPECT_NE(access((data_folder + "/cap32.cfg").c_str(), F_OK), 0) << "the engine writes no file";
  // The instance is destroyed before the store is cleared, so it is gone before the local store
  // leaves scope.
  EmuDestroy(&m_instance);
  emu::SetDriverSettingsStore(nullptr);
}

TEST_F(SettingsFile, PathsThatDoNotFitAreRefusedNotCut) {
  // A leading slash plus EMU_MAX_PATH characters makes a path of EMU_MAX_PATH + 1 characters, one
  // more than fits.
  std::wstring long_path = L"/" + std::wstring(EMU_MAX_PATH, L'x');
  EXPECT_EQ(EmuCreate(&kCpcemuDriver, long_path.c_str()), nullptr);
  EmulatorInstance *cpcemu = Open(kCpcemuDriver, "cpcemu.exe");
  // The overlong drive is refused and leaves the drive empty, so the get succeeds with empty text
  // instead of a cut path.
  EXPECT_FALSE(EmuSetDrive(cpcemu, 0, long_path.c_str()));
  EXPECT_EQ(Drive(0), "");
  wchar_t small[4];
  ASSERT_TRUE(EmuSetDrive(cpcemu, 0, L"/d/a.dsk"));
  // A buffer of 4 cannot hold '/d/a.dsk' plus its terminator, so the get fails instead of
  // truncating.
  EXPECT_FALSE(EmuGetDrive(cpcemu, 0, small, 4));
}

TEST_F(SettingsFile, CpcemuHasOnlyDriveAAndNoSettings) {
  EmulatorInstance *cpcemu = Open(kCpcemuDriver, "cpcemu.exe");
  EXPECT_FALSE(EmuSetDrive(cpcemu, 1, L"/d/b.dsk"));
  EXPECT_EQ(Drive(1), "(fails)");
  // This driver has no GetSetting function, and EmuGetSetting reports failure instead of calling
  // through it.
  EXPECT_EQ(kCpcemuDriver.GetSetting, nullptr);
  EXPECT_EQ(Setting(SETTING_VIDEO), -100);
  EXPECT_FALSE(EmuSetRom(cpcemu, 0, L"x.rom"));
  wchar_t profile[EMU_MAX_PATH];
  // The driver keeps no settings file, so there is no profile path either.
  EXPECT_FALSE(EmuGetProfilePath(cpcemu, profile, EMU_MAX_PATH));
}

}  // namespace
