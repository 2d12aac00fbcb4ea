/*
 * Exercise the INI reader and writer the drivers use to edit emulator settings files, through
 * strict and lenient syntax and through the IniFile object. A write replaces or adds one key and
 * leaves every other byte of the file as it was. The tests also show that the new contents are
 * written to a temporary file named by IniTemporaryPath and renamed over the old one. A hook run
 * just before the rename lets forked children die at either side of it. A size limit forces a
 * failed write, and a read-only file, a value holding a line break, a key holding = and a section
 * holding ] are all refused.
 */
#include "emu/drivers/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

using emu::IniFile;
using emu::IniSyntax;
using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

namespace {

// One write case: the file before (or none), the key written, and the exact bytes expected after.
struct WriteCase {
  const char *name;
  const char *before;  // nullptr: no file
  const char *section;
  const char *key;
  const char *value;
  const char *after;
};

// Lines other than the one written keep their bytes, line endings included.
const WriteCase kWriteCases[] = {
    {"missing file", nullptr, "Drives", "Drive(0)", "/d/a.dsk", "[Drives]\r\nDrive(0)=/d/a.dsk\r\n"},
    {"missing section", "[Other]\r\nx=1\r\n", "Drives", "Drive(0)", "v",
     "[Other]\r\nx=1\r\n\r\n[Drives]\r\nDrive(0)=v\r\n"},
    {"missing section, no final line end", "[Other]\nx=1", "Drives", "Drive(0)", "v",
     "[Other]\nx=1\r\n\r\n[Drives]\r\nDrive(0)=v\r\n"},
    {"key replaced in place", "[A]\r\nk=1\r\n[Drives]\r\nUnknown=\x01\xff\r\nDRIVE(0)=old\r\nz=2\r\n[B]\nDrive(0)=b\n",
     "drives", "Drive(0)", "new",
     "[A]\r\nk=1\r\n[Drives]\r\nUnknown=\x01\xff\r\nDrive(0)=new\r\nz=2\r\n[B]\nDrive(0)=b\n"},
    {"key added after the section's last line", "[Drives]\nDrive(1)=b\n\n[Next]\nDrive(0)=n\n", "Drives", "Drive(0)",
     "a", "[Drives]\nDrive(1)=b\nDrive(0)=a\r\n\n[Next]\nDrive(0)=n\n"},
    {"value holding =", "[S]\r\nk=a=b\r\n", "S", "k", "c=d", "[S]\r\nk=c=d\r\n"},
    {"header without its bracket is an ordinary line", "[Drives\r\nDrive(0)=x\r\n", "Drives", "Drive(0)", "y",
     "[Drives\r\nDrive(0)=x\r\n\r\n[Drives]\r\nDrive(0)=y\r\n"},
    {"key must be followed directly by =", "[S]\r\nk = 1\r\nkey=2\r\n", "S", "k", "3", "[S]\r\nk = 1\r\nkey=2\r\nk=3\r\n"},
};

// The cases show that section names match without regard to case, that a matched key is rewritten
// with the given spelling, and that new lines always end in CRLF whatever the file uses. A missing
// section is appended after a blank line, and a new key goes after the section's last non-blank
// line. Each case reads its value back after writing it.
TEST(IniFile, WritesChangeOnlyTheirKey) {
  for (const WriteCase &c : kWriteCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::string path = folder.File("emu.ini");
    if (c.before) {
      ASSERT_TRUE(WriteWholeFile(path, c.before));
    }
    ASSERT_TRUE(emu::IniWrite(path, c.section, c.key, c.value, IniSyntax::Strict));
    EXPECT_EQ(ReadWholeFile(path), c.after);
    // After a write that succeeds, no temporary file may remain next to the target.
    EXPECT_NE(access(emu::IniTemporaryPath(path).c_str(), F_OK), 0) << "temporary file left behind";
    std::string read;
    ASSERT_TRUE(emu::IniRead(path, c.section, c.key, IniSyntax::Strict, &read));
    EXPECT_EQ(read, c.value);
  }
}

// A 10000-byte value is read back whole, and a line holding NUL and high bytes survives the
// rewrite byte for byte. Since k was absent, k=v with CRLF is appended at the end.
TEST(IniFile, LongLinesAndBinaryBytesSurviveARewrite) {
  ScratchFolder folder;
  std::string path = folder.File("long.ini");
  std::string long_value(10000, 'x');
  std::string binary("bin=\x00\x01\x80\xfe", 8);
  std::string before = "[S]\r\nlong=" + long_value + "\r\n" + binary + "\r\n";
  ASSERT_TRUE(WriteWholeFile(path, before));
  std::string read;
  ASSERT_TRUE(emu::IniRead(path, "S", "long", IniSyntax::Strict, &read));
  EXPECT_EQ(read, long_value);
  ASSERT_TRUE(emu::IniWrite(path, "S", "k", "v", IniSyntax::Strict));
  EXPECT_EQ(ReadWholeFile(path), before + "k=v\r\n");
}

// Each of these would add a line or a section when read back: a CRLF in the value, = in the key, ]
// and a newline in the section. All three are refused and the file is left unchanged.
TEST(IniFile, RefusesTextThatWouldReadBackAsOtherLines) {
  ScratchFolder folder;
  std::string path = folder.File("x.ini");
  ASSERT_TRUE(WriteWholeFile(path, "[S]\r\n"));
  EXPECT_FALSE(emu::IniWrite(path, "S", "k", "a\r\n[Evil]", IniSyntax::Strict));
  EXPECT_FALSE(emu::IniWrite(path, "S", "k=x", "1", IniSyntax::Strict));
  EXPECT_FALSE(emu::IniWrite(path, "S]\n", "k", "1", IniSyntax::Strict));
  EXPECT_EQ(ReadWholeFile(path), "[S]\r\n");
}

// The folder stays writable, so a rename could still replace the file; the write must fail because
// the file itself is read-only.
TEST(IniFile, ReadOnlyFileIsNotReplaced) {
  ScratchFolder folder;
  std::string path = folder.File("ro.ini");
  ASSERT_TRUE(WriteWholeFile(path, "[S]\r\nk=1\r\n"));
  chmod(path.c_str(), 0444);
  EXPECT_FALSE(emu::IniWrite(path, "S", "k", "2", IniSyntax::Strict));
  EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=1\r\n");
}

// ProfileString skips comment lines, trims spaces around headers, keys and values, drops
// surrounding quotes and ignores case. Strict reading does not find the spaced key.
// WriteProfileString rewrites that one line as plain key=value and leaves the header line as it
// was.
TEST(IniFile, LenientReadingIgnoresSpacesAndQuotes) {
  ScratchFolder folder;
  std::string path = folder.File("cpce.ini");
  ASSERT_TRUE(WriteWholeFile(path, "; comment\n  [ CPCE ]  \n ROM_PATH = \"roms dir\" \nIMAGE_DOUBLE=1\n"));
  EXPECT_EQ(emu::ProfileString(path, "CPCE", "ROM_PATH", "?"), "roms dir");
  EXPECT_EQ(emu::ProfileString(path, "cpce", "image_double", "?"), "1");
  EXPECT_EQ(emu::ProfileString(path, "CPCE", "missing", "dflt"), "dflt");
  std::string strict;
  EXPECT_FALSE(emu::IniRead(path, "CPCE", "ROM_PATH", IniSyntax::Strict, &strict));
  ASSERT_TRUE(emu::WriteProfileString(path, "CPCE", "ROM_PATH", "r"));
  EXPECT_EQ(ReadWholeFile(path), "; comment\n  [ CPCE ]  \nROM_PATH=r\nIMAGE_DOUBLE=1\n");
}

// Opening a missing file without create gives null. A writer's getters store the default when the
// key is absent: GetText returns 12, the length of "<amsdos.rom>", while an empty default returns
// 0 and writes nothing, as the file contents show. A reader writes no defaults but still accepts
// SetInteger.
TEST(IniFile, ObjectOpensExistingFilesOrWritesDefaults) {
  ScratchFolder folder;
  std::string path = folder.File("cap32.cfg");
  EXPECT_EQ(IniFile::Open(path, "rom", false), nullptr);
  auto writer = IniFile::Open(path, "rom", true);
  ASSERT_NE(writer, nullptr);
  std::string value;
  EXPECT_EQ(writer->GetText("slot07", &value, "<amsdos.rom>"), 12u);
  EXPECT_EQ(writer->GetText("absent", &value, ""), 0u);
  writer->SetSection("video");
  EXPECT_EQ(writer->GetInteger("scr_style", 1), 1);
  EXPECT_EQ(ReadWholeFile(path), "[rom]\r\nslot07=<amsdos.rom>\r\n\r\n[video]\r\nscr_style=1\r\n");

  auto reader = IniFile::Open(path, "video", false);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetText("scr_window", &value, "0"), 0u) << "a reader writes no defaults";
  EXPECT_TRUE(reader->SetInteger("scr_window", -3));
  EXPECT_EQ(reader->GetInteger("scr_window", 0), -3);
}

// Set only in the forked child, so the parent's own writes never meet the hook's kill.
std::string g_interrupt_mode;

// Runs just before the temporary file is renamed over the target; in "before" mode it kills the
// process at that point.
void KillBeforeRename(const std::string &) {
  if (g_interrupt_mode == "before") raise(SIGKILL);
}

// Runs one write in a child process that dies at the given point, and returns the file afterwards.
std::string WriteAndDie(const std::string &path, const char *mode) {
  // The child never returns: it dies either in the hook or at the raise after IniWrite, so the
  // parent always expects WIFSIGNALED and then reads whatever the file holds.
  pid_t child = fork();
  if (child == 0) {
    g_interrupt_mode = mode;
    emu::IniSetBeforeRenameHook(KillBeforeRename);
    emu::IniWrite(path, "Drives", "Drive(0)", std::string(50000, 'n'), IniSyntax::Strict);
    raise(SIGKILL);  // after the rename
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  return ReadWholeFile(path);
}

// With a 50000-byte new value a partial file would differ from both contents, so the file must
// equal the old one exactly when killed before the rename and the new one when killed after it.
TEST(IniFile, InterruptedWriteLeavesTheOldFileOrTheNewOne) {
  ScratchFolder folder;
  std::string path = folder.File("winape.ini");
  std::string old_content = "[Drives]\r\nDrive(0)=old\r\n[Other]\r\nx=1\r\n";
  std::string new_content = "[Drives]\r\nDrive(0)=" + std::string(50000, 'n') + "\r\n[Other]\r\nx=1\r\n";
  ASSERT_TRUE(WriteWholeFile(path, old_content));
  EXPECT_EQ(WriteAndDie(path, "before"), old_content);
  EXPECT_EQ(WriteAndDie(path, "after"), new_content);
}

// A write that fails (a full disc, a quota) leaves the old file and says why.
TEST(IniFile, FailedWriteLeavesTheOldFileAndSaysWhy) {
  ScratchFolder folder;
  std::string path = folder.File("winape.ini");
  std::string old_content = "[Drives]\r\nDrive(0)=old\r\n";
  ASSERT_TRUE(WriteWholeFile(path, old_content));
  // 16384 bytes is room for the old file but not for the 50000-byte value, so writing the
  // temporary file fails. The child answers 0 only if IniWrite returned false with "File too
  // large" in its error. The folder must then hold the target alone, without the temporary file.
  int result = test_support::RunWithFileSizeLimit(16384, [&] {
    std::string error;
    bool written = emu::IniWrite(path, "Drives", "Drive(0)", std::string(50000, 'n'), IniSyntax::Strict, &error);
    return !written && error.find("File too large") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadWholeFile(path), old_content);
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"winape.ini"});
}

}  // namespace
