// The built-in discs: each archive holds its files in disc order, and the programs on them run.
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "emu/caprice32/z80_cpm.h"
#include "program_harness.h"

namespace {

using disc_test::ProgramRun;
using disc_test::RunEnd;

// The text that every built-in CP/M program and bank binary prints right after its own file name.
const char kPlaceholderText[] = ": placeholder of Kestrom's built-in CP/M disc";

struct DiscFile {
  std::string name;
  std::vector<uint8_t> data;
};

// Archives are read from the build tree under res/discs, with the disc name as the file name.
std::string ArchivePath(const std::string &disc) {
  return std::string(KESTROM_BINARY_DIR) + "/res/discs/" + disc + ".zip";
}

// Returns the entries in the archive's directory order. An archive that cannot be opened gives an
// empty list. An entry that cannot be read, or is larger than 0x100000 bytes, stops the walk with
// a failure, and the entries read before it are kept.
std::vector<DiscFile> ReadArchive(const std::string &disc) {
  std::vector<DiscFile> files;
  unzFile zip = unzOpen64(ArchivePath(disc).c_str());
  if (!zip) {
    ADD_FAILURE() << "cannot open " << ArchivePath(disc);
    return files;
  }
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[256];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > 0x100000 || unzOpenCurrentFile(zip) != UNZ_OK) {
      ADD_FAILURE() << "unreadable entry in " << disc;
      break;
    }
    DiscFile file{name, std::vector<uint8_t>(info.uncompressed_size)};
    int read = unzReadCurrentFile(zip, file.data.data(), unsigned(file.data.size()));
    unzCloseCurrentFile(zip);
    // A short read fails the test, but the entry is still kept, with its unread tail left as
    // zeros.
    EXPECT_EQ(read, int(file.data.size())) << file.name;
    files.push_back(std::move(file));
  }
  unzClose(zip);
  return files;
}

// The name must be longer than the extension, so a bare ".COM" does not count. The BASIC test also
// uses this to check that a text ends in CR LF.
bool HasExtension(const std::string &name, const std::string &extension) {
  return name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// The fields of an AMSDOS header that loading a binary relies on; valid only when the checksum holds.
struct AmsdosHeader {
  bool valid = false;
  std::string name;  // the 11 name bytes
  int type = -1;
  unsigned load = 0, logical_length = 0, entry = 0, file_length = 0;
};

// The sum of bytes 0 to 66 must equal the little-endian word at 67 and 68. A zero checksum or a
// zero 24-bit file length makes the header invalid, but the other fields are filled in regardless.
// Data shorter than 128 bytes yields the default invalid header.
AmsdosHeader ReadHeader(const std::vector<uint8_t> &data) {
  AmsdosHeader header;
  if (data.size() < 128) return header;
  unsigned sum = 0;
  for (int i = 0; i <= 66; ++i) sum += data[i];
  unsigned stored = data[67] | data[68] << 8;
  header.file_length = data[64] | data[65] << 8 | data[66] << 16;
  header.valid = stored != 0 && stored == sum && header.file_length != 0;
  header.name.assign(data.begin() + 1, data.begin() + 12);
  header.type = data[18];
  header.load = data[21] | data[22] << 8;
  header.logical_length = data[24] | data[25] << 8;
  header.entry = data[26] | data[27] << 8;
  return header;
}

// Builds the 11-byte directory form: "BANK2.BIN" becomes "BANK2   BIN". A name without a dot gets
// three spaces of extension, and a base over 8 characters is cut to 8.
std::string PaddedName(const std::string &name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

// One archive, with its files in the order the archive must list them.
struct Disc {
  const char *archive;
  std::vector<std::string> files;
};

const std::vector<Disc> &Discs() {
  static const std::vector<Disc> discs = {
      {"cpm",
       {"SYSTEMTRACKS", "BANK2.BAS", "BANKMAN.BAS", "BANK2.BIN", "BANKMAN.BIN", "KEYS.CCP", "AMSDOS.COM", "DATE.COM",
        "DEVICE.COM", "DIR.COM", "DISCKIT3.COM", "ED.COM", "ERASE.COM", "GET.COM", "LANGUAGE.COM", "PALETTE.COM",
        "PIP.COM", "PUT.COM", "RENAME.COM", "SET.COM", "SET24X80.COM", "SETDEF.COM", "SETKEYS.COM", "SETLST.COM",
        "SETSIO.COM", "SHOW.COM", "SUBMIT.COM", "TYPE.COM", "C10CPM3.EMS", "PROFILE.ENG", "KEYS.WP"}},
      {"bent", {"BENT.BAS", "BENTTALK.BAS", "SPEECH2.BIN", "SPEECH3.BIN", "BENT.TXT"}},
      {"kestrom", {"DISC.BAS", "AMSBACK.BIN"}},
  };
  return discs;
}

// The names must match the list exactly, in order. The system unzip tool must also test the
// archive cleanly; its output is discarded, and only a zero exit status passes.
TEST(DiscArchives, HoldTheirFilesInDiscOrderAndPassUnzipTest) {
  for (const Disc &disc : Discs()) {
    std::vector<std::string> names;
    for (const DiscFile &file : ReadArchive(disc.archive)) names.push_back(file.name);
    EXPECT_EQ(names, disc.files) << disc.archive;
    std::string command = "unzip -tqq '" + ArchivePath(disc.archive) + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

TEST(DiscArchives, SystemTracksBootShowsItsBannerWaitsForAKeyAndRestarts) {
  std::vector<DiscFile> files = ReadArchive("cpm");
  ASSERT_FALSE(files.empty());
  ASSERT_EQ(files[0].name, "SYSTEMTRACKS");
  // The whole image is 9216 bytes; only its first 512 are run.
  ASSERT_EQ(files[0].data.size(), 9216u);
  // |CPM loads only the first sector, id &41, to &0100.
  std::vector<uint8_t> sector(files[0].data.begin(), files[0].data.begin() + 512);
  // The sector runs under the firmware traps at 0x0100. Restarted means it jumped to address 0.
  ProgramRun run = disc_test::RunFirmwareProgram(sector, 0x0100, 0x0100);
  EXPECT_EQ(run.end, RunEnd::Restarted) << run.fault;
  EXPECT_EQ(run.key_waits, 1);
  EXPECT_NE(run.printed.find("Kestrom built-in CP/M disc"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("placeholder boot"), std::string::npos) << run.printed;
}

// Print callback for cpm_run_program; user must point at a std::string.
void AppendCharacter(void *user, char ch) { static_cast<std::string *>(user)->push_back(ch); }

// Each program runs on libz80ex and on the built-in engine's own CP/M harness.
TEST(DiscArchives, EveryCpmProgramPrintsWhatItIsAndReturnsToCpm) {
  // Only .COM files run. Each must print its own name, the shared text and CR LF, then return to
  // address 0.
  for (const DiscFile &file : ReadArchive("cpm")) {
    if (!HasExtension(file.name, ".COM")) continue;
    const std::string expected = file.name + kPlaceholderText + "\r\n";
    ProgramRun run = disc_test::RunCpmProgram(file.data);
    EXPECT_EQ(run.end, RunEnd::Restarted) << file.name << " " << run.fault;
    EXPECT_EQ(run.printed, expected);

    std::string printed;
    const CpmOutput output = {.print = AppendCharacter, .user = &printed};
    // The same program must also finish with CPM_OK and print the same text on the built-in
    // engine.
    EXPECT_EQ(cpm_run_program(file.data.data(), file.data.size(), &output, 1'000'000, nullptr), CPM_OK) << file.name;
    EXPECT_EQ(printed, expected);
  }
}

// What each binary of the discs must do when BASIC runs it.
struct BinaryCase {
  const char *archive;
  const char *name;
  std::string printed;  // a text it prints, or empty
  // Counts only sounds whose tone period is nonzero.
  size_t tones;         // sounds with a tone period: one per syllable
  int key_waits;
  // Whether more than half of screen memory must be nonzero after the run.
  bool draws_screen;
};

TEST(DiscArchives, BinariesCarryAValidAmsdosHeaderAndRunToTheirReturn) {
  const BinaryCase cases[] = {
      {"cpm", "BANK2.BIN", std::string("BANK2.BIN") + kPlaceholderText, 0, 0, false},
      {"cpm", "BANKMAN.BIN", std::string("BANKMAN.BIN") + kPlaceholderText, 0, 0, false},
      {"bent", "SPEECH2.BIN", "", 2, 0, false},
      {"bent", "SPEECH3.BIN", "", 3, 0, false},
      {"kestrom", "AMSBACK.BIN", "Kestrom built-in disc", 0, 1, true},
  };
  for (const BinaryCase &binary : cases) {
    SCOPED_TRACE(binary.name);
    std::vector<DiscFile> files = ReadArchive(binary.archive);
    auto file = std::find_if(files.begin(), files.end(), [&](const DiscFile &f) { return f.name == binary.name; });
    ASSERT_NE(file, files.end());
    AmsdosHeader header = ReadHeader(file->data);
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.name, PaddedName(binary.name));
    EXPECT_EQ(header.type, 2);
    // The body is everything after the 128-byte header, and both length fields must equal it.
    const unsigned body_length = unsigned(file->data.size() - 128);
    EXPECT_EQ(header.file_length, body_length);
    EXPECT_EQ(header.logical_length, body_length);
    // The load address plus the body must stay at or below 0xBB00, where the trapped firmware
    // range starts.
    ASSERT_LE(header.load + body_length, 0xBB00u) << "the body must stay below the firmware";
    ASSERT_TRUE(header.entry >= header.load && header.entry < header.load + body_length);

    std::vector<uint8_t> body(file->data.begin() + 128, file->data.end());
    // Returned means the program executed a RET to the return trap that the harness pushed.
    ProgramRun run = disc_test::RunFirmwareProgram(body, uint16_t(header.load), uint16_t(header.entry));
    EXPECT_EQ(run.end, RunEnd::Returned) << run.fault;
    if (!binary.printed.empty()) {
      EXPECT_NE(run.printed.find(binary.printed), std::string::npos) << run.printed;
    }
    size_t tones = 0;
    // Each queued 9-byte sound: byte 0 holds channel bits 1 to 7, byte 6 a volume up to 15, bytes
    // 7 and 8 a nonzero duration, and bytes 3 and 4 the tone period.
    for (const auto &sound : run.sounds) {
      EXPECT_TRUE(sound[0] >= 1 && sound[0] <= 7) << "channel bits";
      EXPECT_LE(sound[6], 15) << "volume";
      EXPECT_GT(sound[7] | sound[8] << 8, 0) << "duration";
      if (sound[3] | sound[4] << 8) ++tones;
    }
    EXPECT_EQ(tones, binary.tones);
    if (binary.tones) {
      // The harness answers the call after the first accepted sound with a full queue, once. So
      // each speech binary must offer that sound again.
      EXPECT_EQ(run.full_queue_answers, 1) << "a full queue was met and the sound offered again";
    }
    EXPECT_EQ(run.key_waits, binary.key_waits);
    if (binary.draws_screen) {
      // Screen memory runs from 0xC000 to the end, 0x4000 bytes, so more than 0x2000 nonzero bytes
      // means over half is drawn.
      size_t drawn = std::count_if(run.memory.begin() + 0xC000, run.memory.end(), [](uint8_t b) { return b != 0; });
      EXPECT_GT(drawn, 0x2000u) << "most of the screen carries the pattern";
    }
  }
}

// A BASIC text the CPC can LOAD: CR LF lines of printable ASCII, each starting with a line number above the
// one before. Every program or binary it names in quotes is on its disc, and every machine-code CALL below
// the firmware goes to the entry of one of the disc's binaries.
TEST(DiscArchives, BasicProgramsAreNumberedAsciiLinesThatUseTheirOwnDisc) {
  const std::regex line_number("^([0-9]+) ");
  const std::regex quoted_name("\"([A-Z0-9]{1,8}\\.(BAS|BIN))\"");
  const std::regex call_address("CALL &([0-9A-F]{4})");
  for (const Disc &disc : Discs()) {
    std::vector<DiscFile> files = ReadArchive(disc.archive);
    std::set<std::string> names;
    std::set<unsigned> entries;
    for (const DiscFile &file : files) {
      names.insert(file.name);
      AmsdosHeader header = ReadHeader(file.data);
      // Only binaries with a valid header supply entry addresses for the CALL checks.
      if (HasExtension(file.name, ".BIN") && header.valid) entries.insert(header.entry);
    }
    for (const DiscFile &file : files) {
      if (!HasExtension(file.name, ".BAS")) continue;
      SCOPED_TRACE(file.name);
      std::string text(file.data.begin(), file.data.end());
      // Ending in CR LF guarantees that every find below hits a line end, so end is never npos.
      ASSERT_TRUE(HasExtension(text, "\r\n"));
      long previous = 0;
      for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        // Skips the CR LF. After the last line this lands exactly on text.size() and ends the
        // loop.
        start = end + 2;
        EXPECT_LE(line.size(), 255u) << line;
        for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << line;
        std::smatch match;
        if (!std::regex_search(line, match, line_number)) {
          ADD_FAILURE() << "no line number: " << line;
          continue;
        }
        long number = std::stol(match[1]);
        EXPECT_TRUE(number > previous && number <= 65535) << line;
        previous = number;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted_name); it != std::sregex_iterator(); ++it)
          EXPECT_EQ(names.count((*it)[1]), 1u) << line;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), call_address); it != std::sregex_iterator(); ++it) {
          unsigned address = unsigned(std::stoul((*it)[1], nullptr, 16));
          // Calls at or above 0xBB00 go to the firmware and are not checked.
          if (address < 0xBB00) {
            EXPECT_EQ(entries.count(address), 1u) << line;
          }
        }
      }
    }
  }
}

TEST(DiscArchives, DiscMenuOffersEveryOtherProgramOfItsDisc) {
  std::vector<DiscFile> files = ReadArchive("kestrom");
  ASSERT_FALSE(files.empty());
  // The menu must be the archive's first entry. Every later file must appear in it as a DATA
  // string holding its quoted name.
  ASSERT_EQ(files[0].name, "DISC.BAS");
  std::string menu(files[0].data.begin(), files[0].data.end());
  for (size_t i = 1; i < files.size(); ++i)
    EXPECT_NE(menu.find("DATA \"" + files[i].name + "\""), std::string::npos) << files[i].name;
}

}  // namespace
