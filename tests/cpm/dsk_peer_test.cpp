// kestrom-tool dsk judged by cpmtools and libdsk: the same catalogue and the same bytes both ways.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::SharedFile;
using test_support::WriteWholeFile;

namespace {

using Catalogue = std::map<std::string, long long>;  // "NAME.EXT" or "3/NAME.EXT" -> size

// Wraps text in single quotes so the shell takes a path with spaces or wildcard characters as one
// word.
std::string Quote(const std::string &text) { return "'" + text + "'"; }

// Runs a shell command; gives its exit status and standard output (and standard error with `errors`).
int Shell(const std::string &command, std::string *output = nullptr, bool errors = false) {
  // Standard error is either merged into the captured pipe or thrown away, so a tool's messages
  // reach `output` only when `errors` asks for them.
  FILE *pipe = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char chunk[4096];
  // Reads until fread returns 0, which happens once the command has closed its standard output, so
  // the whole output is collected before pclose waits for it.
  for (size_t got; (got = fread(chunk, 1, sizeof(chunk), pipe)) > 0;) text.append(chunk, got);
  const int status = pclose(pipe);
  if (output) *output = text;
  // A command killed by a signal gives -1, the same as a popen failure, so a test that expects 0,
  // 1 or 2 counts it as a mismatch.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tool() { return std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool"; }

// The four checks are joined with &&, so the status is 0 only when every one of the four programs
// is found on the PATH.
bool HavePeers() { return Shell("command -v cpmls && command -v cpmcp && command -v dskid && command -v dsktrans") == 0; }

std::string Upper(std::string text) {
  // Each char is cast to unsigned char before toupper, because passing a negative char value is
  // undefined.
  for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Key(int user, const std::string &name) {
  // User 0 gets no prefix, so keys take the "NAME.EXT" or "3/NAME.EXT" form of Catalogue. For
  // example, Key(3, "user3.bas") gives "3/USER3.BAS".
  return user ? std::to_string(user) + "/" + Upper(name) : Upper(name);
}

Catalogue OurCatalogue(const std::string &image) {
  std::string output;
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
  // returns a value. On failure the function still returns whatever was parsed.
  EXPECT_EQ(Shell(Tool() + " dsk ls " + Quote(image), &output), 0) << image;
  Catalogue catalogue;
  std::istringstream lines(output);
  std::string name, attributes;
  long long size;
  // Each entry is read as the three words name, size and attributes. The first line that does not
  // fit that shape stops the loop. The SYSTEMTRACKS entry is dropped so the map holds only
  // directory files, which makes it comparable with the cpmls list.
  while (lines >> name >> size >> attributes)
    if (name != "SYSTEMTRACKS") catalogue[name] = size;
  return catalogue;
}

// "cpmls -l" prints "N:" before each user's files, then one line per file ending in size, date and name.
Catalogue PeerCatalogue(const std::string &format, const std::string &type, const std::string &image) {
  std::string output;
  EXPECT_EQ(Shell("cpmls -f " + format + " -T " + type + " -l " + Quote(image), &output), 0) << image;
  Catalogue catalogue;
  std::istringstream lines(output);
  std::string line;
  int user = 0;
  while (std::getline(lines, line)) {
    // A user heading such as "3:" sets the user for the lines that follow, and std::stoi stops at
    // the colon. The size check keeps a lone ":" away from stoi, which would throw on it.
    if (line.size() >= 2 && line.back() == ':') {
      user = std::stoi(line);
      continue;
    }
    std::istringstream words(line);
    std::string permissions, month, day, year, name;
    long long size;
    // Only lines with all six words count, so blank and header lines are skipped. Key upper-cases
    // the name so it matches the keys in the other catalogues.
    if (words >> permissions >> size >> month >> day >> year >> name) catalogue[Key(user, name)] = size;
  }
  return catalogue;
}

// Extracts every file both ways and compares the bytes.
void ExpectSameFiles(const std::string &format, const std::string &type, const std::string &image,
                     const Catalogue &catalogue) {
  ScratchFolder folder;
  // Our tool extracts the whole disc once into "ours". Files in a user area land under a "N/"
  // subfolder, which the lookup at the bottom of the loop relies on.
  ASSERT_EQ(Shell(Tool() + " dsk get " + Quote(image) + " --all " + Quote(folder.File("ours"))), 0);
  for (const auto &[name, size] : catalogue) {
    const size_t slash = name.find('/');
    // Splits a key such as "3/USER3.BAS" into user "3" and base "USER3.BAS". A key with no slash
    // is user 0.
    const std::string user = slash == std::string::npos ? "0" : name.substr(0, slash);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The user number is part of the local name, so the same base name in two user areas cannot
    // overwrite itself.
    const std::string theirs = folder.File("theirs-" + user + "-" + base);
    // The "user:NAME" form makes cpmcp read from that user area.
    ASSERT_EQ(Shell("cpmcp -f " + format + " -T " + type + " " + Quote(image) + " " + Quote(user + ":" + base) + " " +
                  Quote(theirs)),
              0)
        << name;
    const std::string peer = ReadWholeFile(theirs), ours = ReadWholeFile(folder.File("ours/" + name));
    // Catalogue sizes come in whole 128-byte records, so this checks that cpmcp hands back whole
    // records as well.
    EXPECT_EQ(peer.size(), size_t(size)) << name;
    // Compared with == rather than EXPECT_EQ so a failure prints the two sizes instead of
    // kilobytes of binary.
    EXPECT_TRUE(peer == ours) << name << ": " << peer.size() << " bytes from cpmcp, " << ours.size() << " here";
  }
}

std::string Pattern(size_t size, unsigned seed) {
  std::string data(size, '\0');
  // Gives the same bytes for the same size and seed. The i/509 term shifts the byte every 509
  // positions, so the sequence does not simply repeat every 256 bytes. For example, i = 0 and seed
  // = 1 give 11.
  for (size_t i = 0; i < size; i++) data[i] = char((i * 37 + seed * 11 + i / 509) & 0xFF);
  return data;
}

struct FileSpec {
  // The name may carry a "N/" user-area prefix, as in "3/USER3.BAS".
  const char *name;  // on the disc
  size_t size;
};

// Files of 0 bytes, of exactly one block, of a partial record, of 64 KB and more, in several user areas.
const FileSpec kFiles[] = {
    {"EMPTY.BIN", 0}, {"BLOCK.BIN", 1024}, {"ODD.TXT", 1000}, {"LARGE.BIN", 70000}, {"3/USER3.BAS", 5000},
    {"15/LAST.DAT", 128},
};

// Replaces the first directory name `from` (11 bytes, padded) of an image file with `to`.
void RenameOnDisc(const std::string &image, const std::string &from, const std::string &to) {
  std::string bytes = ReadWholeFile(image);
  // Searches the whole image, not only the directory. The caller must pick a name that appears
  // nowhere else.
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  // Only to.size() bytes are overwritten, so a shorter `to` keeps the rest of the padded name and
  // its extension.
  bytes.replace(at, to.size(), to);
  ASSERT_TRUE(WriteWholeFile(image, bytes));
}

// Names read from a disc's directory reach the host through the one cleaning of outside names.
TEST(DskCommand, NamesFromTheDiscBecomeHostNames) {
  ScratchFolder folder;
  const std::string image = folder.File("disc.dsk"), file = folder.File("a.bin");
  ASSERT_TRUE(WriteWholeFile(file, "data"));
  ASSERT_EQ(Shell(Tool() + " dsk new " + Quote(image)), 0);
  ASSERT_EQ(Shell(Tool() + " dsk put " + Quote(image) + " " + Quote(file) + " AXB.BIN"), 0);
  // The literal is split after \x7F because 'B' is a hex digit and would otherwise join the
  // escape. Only three bytes change, which leaves the disc name as A, DEL, B with extension BIN.
  RenameOnDisc(image, "AXB     BIN", "A\x7F" "B");
  ASSERT_EQ(Shell(Tool() + " dsk get " + Quote(image) + " --all " + Quote(folder.File("all"))), 0);
  // The DEL character is turned into '_' on the way to the host.
  EXPECT_EQ(test_support::FolderNames(folder.File("all")), std::vector<std::string>{"A_B.BIN"});
  EXPECT_EQ(ReadWholeFile(folder.File("all/A_B.BIN")).substr(0, 4), "data");
  // With no destination, get writes into the current folder, which is why the command first
  // changes into the scratch folder. The disc name with DEL still selects the file.
  ASSERT_EQ(Shell("cd " + Quote(folder.Path()) + " && " + Tool() + " dsk get " + Quote(image) + " 'A\x7F" "B.BIN'"), 0);
  EXPECT_EQ(ReadWholeFile(folder.File("A_B.BIN")).substr(0, 4), "data");
}

// A cut image: info and ls say it is damaged, a file whose data is missing is not extracted (and nothing is
// written for it), the others are.
TEST(DskCommand, DamagedImagesAreReportedAndMissingDataIsNeverWritten) {
  ScratchFolder folder;
  const std::string image = folder.File("disc.dsk");
  ASSERT_EQ(Shell(Tool() + " dsk new " + Quote(image)), 0);
  const struct {
    const char *name;
    size_t size;
  } files[] = {{"SMALL.BIN", 100}, {"BLANK.BIN", 100}, {"GAME.BIN", 5000}};  // GAME.BIN reaches track 2
  for (const auto &file : files) {
    ASSERT_TRUE(WriteWholeFile(folder.File(file.name), Pattern(file.size, 3)));
    ASSERT_EQ(Shell(Tool() + " dsk put " + Quote(image) + " " + Quote(folder.File(file.name))), 0);
  }
  // Eleven spaces fill both the name and the extension.
  RenameOnDisc(image, "BLANK   BIN", "           ");  // a name of spaces only: nothing to call it by
  // Keeps the first 5120 bytes (256 + 4864). The comment above says that is track 0 alone, so
  // GAME.BIN's later data is gone.
  ASSERT_TRUE(WriteWholeFile(image, ReadWholeFile(image).substr(0, 256 + 4864)));  // only track 0 is left

  std::string output;
  ASSERT_EQ(Shell(Tool() + " dsk info " + Quote(image), &output), 0);
  EXPECT_NE(output.find("Integrity:\t"), std::string::npos) << output;
  EXPECT_NE(output.find("damaged: the image file is cut short, file data lies on missing tracks or sectors"),
            std::string::npos) << output;
  // ls still succeeds with status 0. The damage warning comes on standard error, hence `errors` is
  // true.
  ASSERT_EQ(Shell(Tool() + " dsk ls " + Quote(image), &output, true), 0);
  EXPECT_NE(output.find("GAME.BIN"), std::string::npos) << output;
  EXPECT_NE(output.find("warning: '" + image + "' is damaged"), std::string::npos) << output;

  EXPECT_EQ(Shell(Tool() + " dsk get " + Quote(image) + " GAME.BIN " + Quote(folder.File("out")), &output, true), 1);
  EXPECT_NE(output.find("GAME.BIN' has data on tracks or sectors the image does not hold"), std::string::npos) << output;
  // Checks that the failed get created no "out" file at all.
  EXPECT_EQ(access(folder.File("out").c_str(), F_OK), -1);

  EXPECT_EQ(Shell(Tool() + " dsk get " + Quote(image) + " --all " + Quote(folder.File("all")), &output, true), 1);
  // SMALL.BIN is the only file left on track 0 that still has a name. BLANK.BIN is skipped for its
  // name and GAME.BIN for its missing data.
  EXPECT_EQ(test_support::FolderNames(folder.File("all")), std::vector<std::string>{"SMALL.BIN"});
  EXPECT_NE(output.find("skipped 'GAME.BIN'"), std::string::npos) << output;
  EXPECT_NE(output.find("it has no usable name"), std::string::npos) << output;
  EXPECT_NE(output.find("2 of 3 files could not be extracted"), std::string::npos) << output;
}

}  // namespace

TEST(DskPeer, ReferenceDiscsMatchCpmtools) {
  // These tests need the cpmtools and libdsk command-line programs, so they are skipped rather
  // than failed when either is absent.
  if (!HavePeers()) GTEST_SKIP() << "cpmtools or libdsk-utils missing";
  for (const char *name : {"romdump.dsk", "cpcrogue.dsk"}) {
    SCOPED_TRACE(name);
    const std::string image = SharedFile(std::string("testdata/media/dsk/") + name);
    const Catalogue theirs = PeerCatalogue("cpcdata", "dsk", image);
    // A peer list that fails to parse would be empty. Stopping here keeps two empty catalogues
    // from comparing equal.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(OurCatalogue(image), theirs);
    ExpectSameFiles("cpcdata", "dsk", image, theirs);
  }
}

TEST(DskPeer, DiscsWeFillReadTheSameInCpmtoolsAndLibdsk) {
  if (!HavePeers()) GTEST_SKIP() << "cpmtools or libdsk-utils missing";
  struct Kind {
    const char *option, *format;
  } kinds[] = {{"", "cpcdata"}, {"--system", "cpcsys"}};
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.format);
    ScratchFolder folder;
    const std::string image = folder.File("ours.dsk");
    ASSERT_EQ(Shell(Tool() + " dsk new " + Quote(image) + " " + kind.option), 0);
    Catalogue expected;
    for (const FileSpec &file : kFiles) {
      const std::string host = folder.File("host.bin");
      // Using the size as the seed gives each file different bytes.
      ASSERT_TRUE(WriteWholeFile(host, Pattern(file.size, unsigned(file.size))));
      ASSERT_EQ(Shell(Tool() + " dsk put " + Quote(image) + " " + Quote(host) + " " + Quote(file.name)), 0) << file.name;
      // Sizes round up to whole 128-byte records: 0 stays 0, 1000 becomes 1024 and 70000 becomes
      // 70016.
      expected[file.name] = (long long)((file.size + 127) / 128 * 128);
    }
    EXPECT_EQ(OurCatalogue(image), expected);
    // Our images are read with type "edsk", the extended form that info reports as "dsk - ext".
    EXPECT_EQ(PeerCatalogue(kind.format, "edsk", image), expected);
    ExpectSameFiles(kind.format, "edsk", image, expected);

    std::string identity;
    ASSERT_EQ(Shell("dskid " + Quote(image), &identity), 0);
    EXPECT_NE(identity.find("Sectors:        9"), std::string::npos) << identity;
    // libdsk rewrites it as a standard image; that copy lists and reads the same here and in cpmtools.
    const std::string copy = folder.File("copy.dsk");
    // Once converted to the standard form, the copy starts with the "MV - CPC" signature. That
    // copy must then list and extract the same here and in cpmtools.
    ASSERT_EQ(Shell("dsktrans -otype dsk " + Quote(image) + " " + Quote(copy)), 0);
    EXPECT_EQ(ReadWholeFile(copy).compare(0, 8, "MV - CPC"), 0);
    EXPECT_EQ(OurCatalogue(copy), expected);
    ExpectSameFiles(kind.format, "dsk", copy, expected);
  }
}

TEST(DskPeer, DiscsCpmtoolsFillsReadTheSameHere) {
  // This test also needs dskform to make the blank image.
  if (!HavePeers() || Shell("command -v dskform") != 0) GTEST_SKIP() << "cpmtools or libdsk-utils missing";
  for (const char *format : {"cpcdata", "cpcsys"}) {
    SCOPED_TRACE(format);
    ScratchFolder folder;
    const std::string image = folder.File("theirs.dsk");
    ASSERT_EQ(Shell(std::string("dskform -type edsk -format ") + format + " " + Quote(image)), 0);
    for (const FileSpec &file : kFiles) {
      const std::string host = folder.File("host.bin");
      // A seed of size + 1 gives bytes that differ from the other test's files.
      ASSERT_TRUE(WriteWholeFile(host, Pattern(file.size, unsigned(file.size) + 1)));
      std::string name = file.name;
      const size_t slash = name.find('/');
      // Turns "3/USER3.BAS" into the cpmcp target "3:USER3.BAS" and a plain name into "0:NAME".
      const std::string target = slash == std::string::npos ? "0:" + name : name.substr(0, slash) + ":" + name.substr(slash + 1);
      ASSERT_EQ(Shell(std::string("cpmcp -f ") + format + " -T edsk " + Quote(image) + " " + Quote(host) + " " +
                    Quote(target)),
                0)
          << file.name;
    }
    const Catalogue theirs = PeerCatalogue(format, "edsk", image);
    // One entry per kFiles element is required, including the empty file.
    ASSERT_EQ(theirs.size(), std::size(kFiles));
    EXPECT_EQ(OurCatalogue(image), theirs);
    ExpectSameFiles(format, "edsk", image, theirs);
  }
}

TEST(DskCommand, FailuresWriteNothing) {
  ScratchFolder folder;
  const std::string image = folder.File("disc.dsk");
  ASSERT_EQ(Shell(Tool() + " dsk new " + Quote(image)), 0);
  EXPECT_NE(Shell(Tool() + " dsk new " + Quote(image)), 0) << "an existing image is kept without --force";
  const std::string fresh = ReadWholeFile(image);
  // 194816 = 256 + 40 × 4864, a disc header plus 40 tracks, which fits the "Data/40/SS" format
  // reported further down.
  EXPECT_EQ(fresh.size(), 194816u);
  const std::string big = folder.File("big.bin");
  // 200000 bytes is more than the 182272-byte capacity reported below, so putting this file must
  // fail.
  ASSERT_TRUE(WriteWholeFile(big, Pattern(200000, 1)));
  struct Case {
    const char *what;
    std::string command;
    int status;  // 1 a failure, 2 a command line that cannot be used
  } cases[] = {
      {"a file larger than the disc", "put " + Quote(image) + " " + Quote(big), 1},
      {"a missing host file", "put " + Quote(image) + " " + Quote(folder.File("none")), 1},
      {"a bad user number", "put " + Quote(image) + " " + Quote(big) + " 16/X", 1},
      {"a missing file to remove", "rm " + Quote(image) + " NONE.BIN", 1},
      {"a missing file to get", "get " + Quote(image) + " NONE.BIN " + Quote(folder.File("out")), 1},
      {"an image that is not one", "ls " + Quote(big), 1},
      {"no arguments", "get", 2},
      {"a number that does not parse", "new " + Quote(image) + " --tracks abc --force", 2},
      {"a number out of range", "new " + Quote(image) + " --tracks 81 --force", 2},
      {"an unknown option", "new " + Quote(image) + " --frobnicate --force", 2},
      {"an unknown action", "frobnicate " + Quote(image), 2},
      {"too many arguments", "put " + Quote(image) + " " + Quote(big) + " A.BIN B.BIN", 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Shell(Tool() + " dsk " + c.command), c.status) << c.what;
    // Every failing command must leave the image byte-for-byte as it was.
    EXPECT_TRUE(ReadWholeFile(image) == fresh) << c.what;
  }
  EXPECT_EQ(Shell(Tool() + " frobnicate"), 2);
  // None of the cases above may have left an "out" file behind.
  EXPECT_FALSE(std::ifstream(folder.File("out")).good());

  // Adding, removing and the information lines. A name put in its AMSDOS form is said so; a file of that name
  // is replaced only with --force.
  const std::string small = folder.File("my_game.basic");
  ASSERT_TRUE(WriteWholeFile(small, "10 PRINT"));
  std::string said;
  ASSERT_EQ(Shell(Tool() + " dsk put " + Quote(image) + " " + Quote(small), &said, true), 0);
  // The underscore becomes '-' and the extension is cut to three letters, which is the change the
  // message reports.
  EXPECT_NE(said.find("'my_game.basic' is stored on the disc as 'MY-GAME.BAS'"), std::string::npos) << said;
  // 8 bytes take one 128-byte record.
  EXPECT_EQ(OurCatalogue(image), (Catalogue{{"MY-GAME.BAS", 128}}));
  const std::string once = ReadWholeFile(image);
  ASSERT_TRUE(WriteWholeFile(small, std::string(300, 'x')));
  // A second put of the same disc name fails with status 1 while --force is absent. The image is
  // then compared with the saved copy to show it is unchanged.
  ASSERT_EQ(Shell(Tool() + " dsk put " + Quote(image) + " " + Quote(small), &said, true), 1);
  EXPECT_NE(said.find("'MY-GAME.BAS' is already on"), std::string::npos) << said;
  EXPECT_TRUE(ReadWholeFile(image) == once);
  ASSERT_EQ(Shell(Tool() + " dsk put --force " + Quote(image) + " " + Quote(small) + " MY-GAME.BAS", &said, true), 0);
  EXPECT_EQ(said, "") << "a name already in its disc form needs no word";
  // The 300-byte content rounds up to three records, 384 bytes.
  EXPECT_EQ(OurCatalogue(image), (Catalogue{{"MY-GAME.BAS", 384}}));
  std::string info;
  ASSERT_EQ(Shell(Tool() + " dsk info " + Quote(image), &info), 0);
  EXPECT_NE(info.find("Subtype:\tdsk - ext\nFormat:\tData/40/SS\nCreator:\tTollund\n"), std::string::npos) << info;
  // 182272 − 181248 = 1024, the single block the 384-byte file uses.
  EXPECT_NE(info.find("Capacity:\t182272\nFree:\t181248\n"), std::string::npos) << info;
  // The lower-case name still finds MY-GAME.BAS.
  ASSERT_EQ(Shell(Tool() + " dsk rm " + Quote(image) + " my-game.bas"), 0);
  EXPECT_EQ(OurCatalogue(image), Catalogue{});
  std::string help;
  EXPECT_EQ(Shell(Tool() + " dsk --help", &help), 0);
  EXPECT_NE(help.find("kestrom-tool dsk ls IMAGE"), std::string::npos);
}
