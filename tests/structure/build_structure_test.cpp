// Reads the compile commands the build exported and checks how each of the program's sources is compiled:
// the C-level libraries never see the toolkit's headers or definitions, so one that includes the toolkit
// fails to build; and the debug and release builds turn every warning into an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct CompileCommand {
  std::string file, command;
};

// The JSON string that starts at `pos` (at its opening quote), unescaped.
std::string JsonString(const std::string &text, size_t pos) {
  std::string out;
  for (size_t i = pos + 1; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string ValueOf(const std::string &entry, const std::string &key) {
  size_t at = entry.find("\"" + key + "\"");
  if (at == std::string::npos) return std::string();
  size_t open = entry.find('"', entry.find(':', at));
  return open == std::string::npos ? std::string() : JsonString(entry, open);
}

std::vector<CompileCommand> ReadCompileCommands() {
  std::string text = test_support::ReadWholeFile(std::string(KESTROM_BINARY_DIR) + "/compile_commands.json");
  std::vector<CompileCommand> commands;
  // Each entry is one object; its strings hold no unescaped braces.
  size_t open = 0;
  while ((open = text.find("{\n", open)) != std::string::npos) {
    size_t close = text.find("\n}", open);
    if (close == std::string::npos) break;
    std::string entry = text.substr(open, close - open);
    commands.push_back({ValueOf(entry, "file"), ValueOf(entry, "command")});
    open = close;
  }
  return commands;
}

// The source's folder relative to the checkout ("fs", "fs/wx", "emu/caprice32"), or "" for generated files.
std::string SourceFolder(const std::string &file) {
  const std::string top = std::string(KESTROM_SOURCE_DIR) + "/";
  if (file.rfind(top, 0) != 0 || file.rfind(std::string(KESTROM_BINARY_DIR) + "/", 0) == 0) return std::string();
  std::string relative = file.substr(top.size());
  size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

bool StartsWithFolder(const std::string &folder, const std::string &root) {
  return folder == root || folder.rfind(root + "/", 0) == 0;
}

bool IsCLevel(const std::string &folder) {
  for (const char *root : {"platform", "fs", "dbf", "cpm", "basic", "emu"}) {
    if (StartsWithFolder(folder, root) && folder.find("/wx") == std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(BuildStructureTest, CLevelLibrariesAreBuiltWithoutTheToolkit) {
  std::vector<CompileCommand> commands = ReadCompileCommands();
  ASSERT_FALSE(commands.empty()) << "no compile commands exported";
  int checked = 0;
  for (const CompileCommand &command : commands) {
    if (!IsCLevel(SourceFolder(command.file))) continue;
    ++checked;
    EXPECT_EQ(command.command.find("/wx-3."), std::string::npos) << command.file << " sees the toolkit's headers";
    EXPECT_EQ(command.command.find("__WXGTK__"), std::string::npos) << command.file << " gets the toolkit's definitions";
  }
  EXPECT_GT(checked, 0);
}

TEST(BuildStructureTest, WarningsAreErrorsInTheDebugAndReleaseBuilds) {
  const std::string type = KESTROM_BUILD_TYPE;
  if (type != "Debug" && type != "Release") GTEST_SKIP() << "a " << type << " build";
  for (const CompileCommand &command : ReadCompileCommands()) {
    const std::string folder = SourceFolder(command.file);
    if (folder.empty() || command.file.ends_with(".S")) continue;
    EXPECT_NE(command.command.find("-Werror"), std::string::npos) << command.file;
  }
}
