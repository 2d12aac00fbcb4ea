// Writes the starting corpus of every fuzz target, made by our own writers: kestrom_fuzz_seeds FOLDER writes
// FOLDER/NAME/... for each target NAME. Nothing here comes from outside the repository.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/basic_program.h"
#include "basic/basic_tokenizer.h"
#include "cpm/cpm_fs.h"
#include "cpm/dsk_image.h"
#include "dbf/dbf.h"
#include "emu/arnold/arnold_runner.h"
#include "emu/arnold/arnold_snapshot.h"
#include "emu/arnold/cartridge.h"
#include "emu/arnold/ym_recorder.h"
#include "emu/caprice32/runner.h"
#include "emu/caprice32/snapshot.h"
#include "emu/drivers/ini_file.h"
#include "fs/fs.h"
#include "fuzz/memory_io.h"
#include "fuzz/silent_reporter.h"
#include "pe_builder.h"
#include "platform/settings_store.h"

namespace {

namespace fsys = std::filesystem;
using Bytes = std::vector<uint8_t>;

bool write_file(const fsys::path &path, const Bytes &bytes) {
  fsys::create_directories(path.parent_path());
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A catalogue-like table, and the same with a memo field followed by its memo file.
void dbf_seeds(const fsys::path &folder) {
  for (bool memo : {false, true}) {
    std::vector<DBF_FIELD_DEF> defs = {{"NAME", DBF_CHAR, 20, 0},
                                       {"YEAR", DBF_NUMERIC, 4, 0},
                                       {"PRICE", DBF_FLOAT, 8, 2},
                                       {"RELEASED", DBF_DATE, 8, 0},
                                       {"FAVOURITE", DBF_LOGICAL, 1, 0}};
    if (memo) defs.push_back({"NOTES", DBF_MEMO, 10, 0});
    MemoryStream table;
    DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = defs.data(),
                                  .fieldcount = unsigned(defs.size()), .ansi = false, .io = &memory_io};
    DBF_HANDLE handle = dbf_create(&table, &options, memo);
    if (!handle) continue;
    const char *names[] = {"Sorcery", "Get Dexter", "Ghosts'n Goblins"};
    for (int i = 0; i < 3; i++) {
      dbf_addrecord(handle);
      dbf_putfield(handle, dbf_getfieldptr(handle, 0), names[i]);
      dbf_putfield_numeric(handle, dbf_getfieldptr(handle, 1), 1984 + i);
      dbf_putfield_float(handle, dbf_getfieldptr(handle, 2), 9.95 + i);
      dbf_putfield(handle, dbf_getfieldptr(handle, 3), "19860214");
      dbf_putfield_bool(handle, dbf_getfieldptr(handle, 4), i == 1);
      if (memo) dbf_putfield(handle, dbf_getfieldptr(handle, 5), std::to_string(i + 1).c_str());
      dbf_putrecord(handle, i);
    }
    dbf_close(&handle);
    Bytes bytes = table.data;
    if (memo) {
      // dBASE III memo file: a 512-byte header holding the next free block, then one block per note ended
      // by two end-of-text marks.
      Bytes dbt(512 * 4, 0);
      dbt[0] = 4;
      const char *notes[] = {"A wizard's quest.", "Isometric adventure.\r\nTwo lines.", "Arcade conversion."};
      for (int i = 0; i < 3; i++) {
        size_t at = 512 * size_t(i + 1);
        std::memcpy(&dbt[at], notes[i], std::strlen(notes[i]));
        dbt[at + std::strlen(notes[i])] = 0x1A;
        dbt[at + std::strlen(notes[i]) + 1] = 0x1A;
      }
      bytes.insert(bytes.end(), dbt.begin(), dbt.end());
    }
    write_file(folder / (memo ? "games_memo.dbf" : "games.dbf"), bytes);
  }
}

// Blank data and system discs with a few files on them, saved as extended images.
void dsk_seeds(const fsys::path &folder) {
  for (int kind : {DSK_KIND_DATA, DSK_KIND_SYSTEM}) {
    DSK_IMAGE *image = dsk_new(kind, 40, nullptr, nullptr);
    CPM_FS *fs = image ? cpm_mount(image, 0) : nullptr;
    if (!fs) continue;
    Bytes big(5000);
    for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i * 7);
    struct { const char *name; Bytes data; } files[] = {
        {"DISC.BAS", text_bytes("10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n")}, {"3/GAME.BIN", big}, {"EMPTY.TXT", {}}};
    for (auto &file : files) {
      if (CPM_STREAM *stream = cpm_open(fs, file.name, CPM_MODE_WRITE | CPM_MODE_CREATE, 0)) {
        cpm_write(stream, file.data.data(), file.data.size());
        cpm_close(stream);
      }
    }
    MemoryStream out;
    dsk_save(cpm_image(fs), &out, &memory_io);
    cpm_unmount(&fs);
    write_file(folder / (kind == DSK_KIND_DATA ? "data.dsk" : "system.dsk"), out.data);
  }
}

// A zip archive with a folder, a stored and a deflated entry, written through the file-system library.
void zip_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  FS_LIB *lib = fs_lib_create(nullptr);
  std::wstring path = (folder / "games.zip").wstring();
  FS_HANDLE *zip = fs_open(lib, &fs_zip_class, nullptr, path.c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (zip) {
    struct { const wchar_t *name; std::string data; } files[] = {
        {L"GAMES.DBF", std::string(300, 'x')}, {L"disc/SORCERY.DSK", std::string(2000, 'a')}, {L"file_id.diz", "Kestrom\r\n"}};
    for (auto &entry : files) {
      if (FS_FILE *file = fs_open_file(zip, entry.name, FS_MODE_CREATE_WRITE, nullptr)) {
        fs_file_write(file, entry.data.data(), entry.data.size());
        fs_file_close(file);
      }
    }
    fs_release(zip);
  }
  fs_lib_destroy(lib);
}

void gzip_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  std::string text = "10 MODE 1\r\n20 PRINT \"Kestrom\"\r\n";
  for (int level : {0, 9}) {
    std::string path = (folder / ("bas" + std::to_string(level) + ".gz")).string();
    gzFile out = gzopen(path.c_str(), level ? "wb9" : "wb0");
    if (!out) continue;
    gzwrite(out, text.data(), unsigned(text.size()));
    gzclose(out);
  }
}

// Snapshots of the first engine's three models after they booted (version 3, the one written).
void sna_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  for (int model : {0, 2}) {
    HeadlessMachine headless;
    CpcMachineConfig config{};
    config.memory.model = model;
    config.reporter = silent_reporter();
    if (headless_init(&headless, &config, STYLE_HALF_SIZE) == 0) {
      for (int frame = 0; frame < 60; frame++) headless_run_frame(&headless);
      snapshot_save(&headless.machine, nullptr, nullptr, (folder / ("cpc" + std::to_string(model) + ".sna")).c_str());
    }
    headless_free(&headless);
  }
}

// Snapshots of the second engine: a 6128 Plus (with the Plus chunk) and a 464, in versions 2 and 3.
void sna_plus_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  for (int type : {ARNOLD_6128PLUS, ARNOLD_CPC464}) {
    auto headless = std::make_unique<ArnoldHeadless>();
    ArnoldConfig config;
    config.type = type;
    config.reporter = silent_reporter();
    if (arnold_init(&headless->machine, &config) == 0) {
      for (int frame = 0; frame < 60; frame++) arnold_run_frame(headless.get());
      for (int version : {2, 3}) {
        std::string error;
        arnold_snapshot_save(&headless->machine, nullptr,
                             (folder / ("type" + std::to_string(type) + "v" + std::to_string(version) + ".sna")).string(),
                             64, version, &error);
      }
    }
    arnold_shutdown(&headless->machine);
  }
}

// Tapes built block by block: a CDT with every kind of block the player knows, and VOC files with sound,
// silence, marker and text blocks.
void tape_seeds(const fsys::path &folder) {
  Bytes cdt = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  Bytes blocks = {
      0x30, 5, 'T', 'i', 't', 'l', 'e',                           // text description
      0x21, 3, 'O', 'n', 'e',                                     // group start
      0x10, 0xE8, 0x03, 4, 0, 0x2C, 0x01, 0x02, 0x03,             // standard speed data
      0x11, 0x1A, 0x0B, 0xFD, 0x02, 0x2F, 0x03, 0x57, 0x03, 0xAE, 0x06, 0x00, 0x10, 0x08, 0x64, 0x00,
      3, 0, 0, 0x16, 0xAA, 0x55,                                  // turbo speed data
      0x22,                                                       // group end
      0x12, 0x78, 0x08, 0x20, 0x00,                               // pure tone
      0x13, 2, 0x9B, 0x02, 0xDF, 0x02,                            // pulse sequence
      0x14, 0x57, 0x03, 0xAE, 0x06, 0x08, 0x0A, 0x00, 2, 0, 0, 0xF0, 0x0F,  // pure data
      0x15, 0x4F, 0x00, 0x0A, 0x00, 0x05, 2, 0, 0, 0xCC, 0x33,    // direct recording
      0x20, 0x64, 0x00,                                           // pause
      0x32, 10, 0, 1, 0x00, 7, 'K', 'e', 's', 't', 'r', 'o', 'm',  // archive info
      0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20,            // glue
      0x20, 0x00, 0x00};                                          // stop the tape
  cdt.insert(cdt.end(), blocks.begin(), blocks.end());
  write_file(folder / "blocks.cdt", cdt);

  std::string signature = "Creative Voice File\x1A";
  Bytes voc(signature.begin(), signature.end());
  Bytes rest = {26, 0, 0x0A, 0x01, 0x29, 0x11,
                1, 6, 0, 0, 0x83, 0, 0x80, 0xFF, 0x00, 0x80,      // sound data at 8 kHz, 4 samples
                2, 3, 0, 0, 0x00, 0xFF, 0x00,                     // more samples
                3, 3, 0, 0, 0x63, 0x00, 0x83,                     // silence
                4, 2, 0, 0, 1, 0,                                 // marker
                5, 3, 0, 0, 'h', 'i', 0,                          // text
                0};                                               // end
  voc.insert(voc.end(), rest.begin(), rest.end());
  write_file(folder / "sound.voc", voc);
}

// Cartridges written by our own wrapper: a single page, and pages with gaps that the reader mirrors.
void cpr_seeds(const fsys::path &folder) {
  Bytes page(kCartridgePageSize, 0);
  const uint8_t loop[] = {0xF3, 0x3E, 0x55, 0x01, 0x00, 0x7F, 0xED, 0x79, 0x18, 0xFE};  // di, ld a, out, jr $
  std::memcpy(page.data(), loop, sizeof loop);
  write_file(folder / "one.cpr", cartridge_build({{0, page}}));
  write_file(folder / "gaps.cpr", cartridge_build({{0, page}, {3, Bytes(100, 0xC9)}, {31, page}}));
}

// YM3 and YM5 recordings of a few frames of register writes, through the recorder.
void ym_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  for (const char *name : {"song.ym", "song.ym5"}) {
    YmRecorder recorder;
    recorder.comment = "Made for fuzzing";
    if (!ym_start(&recorder, (folder / name).string())) continue;
    for (int frame = 0; frame < 20; frame++) {
      for (uint8_t reg = 0; reg < 14; reg++) ym_register_write(&recorder, reg, uint8_t(frame * 13 + reg));
      ym_frame(&recorder);
    }
    std::string error;
    ym_stop(&recorder, &error);
  }
}

void cheats_seeds(const fsys::path &folder) {
  write_file(folder / "cheats.txt",
             text_bytes("; cheats\r\n"
                        "\"0\",\"Lives\",\"Infinite lives\",\"t\",\"8000\",\"3E\",\"00\"\r\n"
                        "\"1\",\"\",\"\",\"t\",\"8001\",\"C9\",\"00\"\r\n"
                        "\"0\",\"Energy\",\"Full energy\",\"D\",\"9000\",\"01\",\"02\"\n"
                        "\"0\",\"Time\",\"Frozen\",\"A\",\"A1B2\",\"FF\",\"00\"\n"));
}

// A settings file as the store writes it, with a value of each kind under nested keys.
void settings_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  settings::Store store((folder / "settings.ini").string());
  settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "Language", "fr");
  settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "Folder", "/home/user/CPC games=1;[x]");
  settings::WriteInteger(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "Width", -1280);
  settings::WriteTruth(store, "Software/Freeware/Kestrom/V02.00.00/Explorer", "Favourites", true);
  settings::Value blob;
  blob.kind = settings::ValueKind::Binary;
  blob.binary = {0, 1, 0xFF, '\n', '='};
  store.Write("Software/Freeware/Kestrom/V02.00.00/Explorer", "Columns", blob);
  store.Flush();
}

// INI files as the emulators' settings code writes them, in both readings.
void ini_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  const std::string path = (folder / "emulator.ini").string();
  emu::IniWrite(path, "CPC", "model", "2", emu::IniSyntax::Strict);
  emu::IniWrite(path, "s", "k", "value", emu::IniSyntax::Strict);
  emu::IniWrite(path, "Settings", "Path", "C:\\Emulators\\disc.dsk", emu::IniSyntax::Strict);
  emu::WriteProfileString(path, "t", "k", "\"quoted\"");
}

// Executables with a version resource, one with a translation table that matches its strings and one without.
void pe_seeds(const fsys::path &folder) {
  PeBuilder builder;
  write_file(folder / "winape.exe", builder.Build(u"040704E4", 0x0407, 0x04E4,
                                                  {{u"CompanyName", u"  Someone"}, {u"FileVersion", u"2, 0, 0, 0"}}));
  write_file(folder / "other.exe", builder.Build(u"040904b0", 0x0407, 0x04E4, {{u"ProductName", u"Emu"}}));
}

// BASIC programs as text, and tokenised by our tokeniser into files with and without their AMSDOS header.
void basic_seeds(const fsys::path &folder) {
  const std::string text =
      "10 MODE 1:INK 0,0:BORDER 0:DEFINT a-z\r\n"
      "20 FOR i=1 TO 10 STEP 2:PRINT i;\"Kestrom\";i*1.5E3:NEXT\r\n"
      "30 a$=\"text\"+CHR$(65)+LEFT$(\"abc\",2):IF a$<>\"\" THEN GOSUB 100 ELSE 40\r\n"
      "40 DATA 1,&FF,&X1010,-3.25,\"q\"\r\n"
      "50 READ x:ON x GOTO 10,30:REM done\r\n"
      "60 ' comment\r\n"
      "100 LOCATE 1,1:PRINT USING \"##.##\";PI:RETURN\r\n";
  write_file(folder / "basic_text" / "program.bas", text_bytes(text));
  BasicProgram program;
  size_t failed = 0;
  basic_tokenize_text(text.data(), text.size(), &program, &failed);
  write_file(folder / "basic_tokenised" / "header.bas", basic_program_file(program, "PROGRAM.BAS"));
  write_file(folder / "basic_tokenised" / "bare.bas", Bytes(program.bytes.begin(), program.bytes.end()));
}

// The engine's configuration as the Caprice32 driver writes it, with user disc formats and ROM slots.
void engine_config_seeds(const fsys::path &folder) {
  fsys::create_directories(folder);
  const std::string path = (folder / "cap32.cfg").string();
  const char *entries[][3] = {
      {"system", "model", "2"}, {"system", "ram_size", "576"}, {"system", "speed", "4"}, {"system", "jumpers", "0x1E"},
      {"video", "scr_style", "1"}, {"video", "scr_intensity", "10"}, {"sound", "playback_rate", "2"},
      {"control", "kbd_layout", "1"}, {"file", "drvA_path", "/home/user/discs"}, {"file", "drvA_format", "2"},
      {"file", "fmt02", "Big,80,2,10,2,0x2A,0xE5,1,2,3,4,5,6,7,8,9,10,0x11"}, {"file", "fmt03", "Short,40,1,9,2,82,229"},
      {"file", "max_track_size", "6400"}, {"rom", "rom_path", "/home/user/rom"}, {"rom", "slot02", "utopia.rom"}};
  for (const auto &entry : entries) emu::IniWrite(path, entry[0], entry[1], entry[2], emu::IniSyntax::Strict);
}

// Package descriptions in each version, every field filled.
void diz_seeds(const fsys::path &folder) {
  write_file(folder / "v310.diz",
             text_bytes("NVG File_id.diz 3.10\r\nTITLE: Bomb Jack\r\nYEAR: 1986\r\nPUBLISHER: Elite\r\n"
                        "PUBLICATION: Commercial\r\nAUTHOR: Someone\r\nARTIST: Someone else\r\nMUSICIAN: A\r\n"
                        "CRACKER: B\r\nLANGUAGE: English\r\nMEMORY REQUIRED: 64K\r\nTYPE: Arcade\r\n"
                        "SUBTYPE: Platform\r\nTITLE SCREEN: Yes\r\nCHEAT MODE: No\r\nRUN COMMAND: RUN\"BOMB\"\r\n"
                        "PROTECTED: Yes\r\nPROTECTION: Speedlock\r\nPROBLEMS: none\r\n"
                        "UPLOADED: 24/12/2003 by Some One\r\nCOMMENTS: \xE9t\xE9\r\n"));
  write_file(folder / "v200.diz", text_bytes("File_id.diz 2.00\nCOMPANY: Ocean\nYEAR: 1987\nPROTECTED: no\n"));
  write_file(folder / "v300.diz", text_bytes("3.00\nTITLE: nested\nUPLOADED: 1/2/99\n"));
}

// A collection profile with every element the reader knows.
void xml_seeds(const fsys::path &folder) {
  write_file(folder / "kestrom.xml",
             text_bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<KESTROM>\n"
                        " <computer name=\"CPC 6128\" link=\"http://cpc\" image=\"cpc.png\"/>\n"
                        " <default>\n"
                        "  <emulator><wincpc path=\"c:\\wincpc.exe\"/><winape path=\"w.exe\"/></emulator>\n"
                        "  <drive><a path=\"a.dsk\"/><B path=\"b.dsk\"/></drive>\n"
                        "  <explorer path=\"games\" title=\"My games\" split=\"3\" snappath=\"snaps\" "
                        "mappath=\"maps\" path_sna=\"sna\" skin=\"1\" website=\"http://w\" weblink=\"http://x/%d\"/>\n"
                        " </default>\n"
                        " <map><type>A=Arcade\na=Action</type><subtype>1=One</subtype></map>\n"
                        " <setup><program shortname=\"GAME\" run=\"RUN&quot;GAME\" longname=\"A game\" emu=\"5\"/></setup>\n"
                        " <menu/>\n"
                        "</KESTROM>\n"));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrom_fuzz_seeds FOLDER\n");
    return 2;
  }
  fsys::path top = argv[1];
  dbf_seeds(top / "dbf");
  dsk_seeds(top / "dsk");
  zip_seeds(top / "zip");
  gzip_seeds(top / "gzip");
  sna_seeds(top / "sna");
  sna_plus_seeds(top / "sna_plus");
  tape_seeds(top / "tape");
  cpr_seeds(top / "cpr");
  ym_seeds(top / "ym");
  cheats_seeds(top / "cheats");
  settings_seeds(top / "settings");
  ini_seeds(top / "ini");
  pe_seeds(top / "pe");
  basic_seeds(top);
  engine_config_seeds(top / "engine_config");
  diz_seeds(top / "diz");
  xml_seeds(top / "xml");
  return 0;
}
