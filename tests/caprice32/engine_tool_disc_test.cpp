// kestrom-tool engine run with discs: a game starts from its disc, CAT lists what cpmtools lists, a program saved
// on a blank disc loads back, discs come out of zip archives, bad discs are refused, and the window runs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cpc_test_machine.h"
#include "engine_tool_run.h"
#include "png_picture.h"

using test_support::ScratchFolder;

namespace {

using cpc_test::Quote;
using cpc_test::ToolRun;

// Every run goes through the shared runner, so it starts in the scratch folder with dummy video
// and audio drivers; an `environment` such as SDL_VIDEODRIVER=x11 comes later on the command line
// and so takes precedence over the dummy setting.
ToolRun Engine(const std::string &arguments, const ScratchFolder &folder, const std::string &environment = "") {
  return cpc_test::RunEngineTool(arguments, folder, environment);
}

// Full path of a disc image among the shared test media, by file name.
std::string Dsk(const std::string &name) { return test_support::SharedFile("testdata/media/dsk/" + name); }

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

using cpc_test::Picture;
using cpc_test::ReadPng;

// The names cpmtools lists, as CAT shows them: "NAME    .EXT".
std::vector<std::string> CpmNamesAsCat(const std::string &image) {
  std::vector<std::string> names;
  // The image is listed with the cpcdata format; if popen fails the loop never runs, and the empty
  // result stops the catalogue test at its first assertion.
  FILE *pipe = popen(("cpmls -f cpcdata " + Quote(image)).c_str(), "r");
  char line[256];
  while (pipe && fgets(line, sizeof line, pipe)) {
    std::string name(line);
    while (!name.empty() && isspace(uint8_t(name.back()))) name.pop_back();
    if (name.empty() || name.back() == ':') continue;  // the user-area heading
    // Upper-cased because CAT shows names in capitals while cpmls prints them in lower case.
    for (char &c : name) c = char(toupper(uint8_t(c)));
    const size_t dot = name.find('.');
    std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Pads the stem to eight characters before the dot, so romdump.bas becomes "ROMDUMP .BAS"; a
    // stem of eight or more gets no padding, and a name with no dot ends in a bare ".".
    names.push_back(stem + std::string(8 - std::min<size_t>(8, stem.size()), ' ') + "." + extension);
  }
  if (pipe) pclose(pipe);
  return names;
}

TEST(EngineToolDiscTest, GameStartsFromItsDisc) {
  ScratchFolder folder;
  // A run without a disc gives the Ready screen to compare the game's screen with.
  ToolRun ready = Engine("--model 6128 --unthrottled --seconds 20 --screenshot ready.png", folder);
  ASSERT_EQ(ready.status, 0) << ready.err;
  // The path is quoted for the shell, and the checks on game.out read the screen text that --text
  // gives.
  ToolRun game = Engine("--model 6128 --disc-a " + Quote(Dsk("cpcrogue.dsk")) +
                            " --type 'RUN\"CPCROGUE' --unthrottled --seconds 20 --screenshot game.png --text",
                        folder);
  ASSERT_EQ(game.status, 0) << game.err;
  // The game's title screen has drawn and BASIC's screen is gone.
  EXPECT_TRUE(Contains(game.out, "PRESS ENTER TO START")) << game.out;
  EXPECT_FALSE(Contains(game.out, "Ready")) << game.out;
  Picture before = ReadPng(folder.File("ready.png")), after = ReadPng(folder.File("game.png"));
  // Both pictures must be the same size, 768 wide, before their pixels can be told apart.
  ASSERT_EQ(before.width, 768);
  ASSERT_EQ(after.width, 768);
  EXPECT_NE(before.rgb, after.rgb);
}

TEST(EngineToolDiscTest, CatalogueListsTheNamesCpmToolsList) {
  ScratchFolder folder;
  // The expected names come from cpmtools rather than from a list kept in the test.
  const std::vector<std::string> names = CpmNamesAsCat(Dsk("romdump.dsk"));
  ASSERT_FALSE(names.empty());
  // The same disc straight and inside a zip archive.
  ASSERT_EQ(system(("cd " + Quote(folder.Path()) + " && cp " + Quote(Dsk("romdump.dsk")) +
                    " ROMDUMP.DSK && zip -q disc.zip ROMDUMP.DSK && rm ROMDUMP.DSK")
                       .c_str()),
            0);
  // The archive holds the image under another name, ROMDUMP.DSK, so the tool has to find the image
  // inside the zip itself; both runs must show every name.
  for (const std::string &disc : {Dsk("romdump.dsk"), folder.File("disc.zip")}) {
    ToolRun run = Engine("--disc-a " + Quote(disc) + " --type CAT --unthrottled --seconds 8 --text", folder);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string &name : names) EXPECT_TRUE(Contains(run.out, name)) << name << "\n" << run.out;
  }
}

TEST(EngineToolDiscTest, ProgramSavedOnABlankDiscListsAsTyped) {
  ScratchFolder folder;
  // The blank image is made by the tool's own dsk new command, and its bytes are kept to check
  // afterwards that the run leaves the file alone.
  ASSERT_EQ(system((std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool dsk new " + Quote(folder.File("blank.dsk")))
                       .c_str()),
            0);
  const std::string before = test_support::ReadWholeFile(folder.File("blank.dsk"));
  const std::string typed = "10 PRINT \"KESTROM\"\n20 GOTO 10\nSAVE\"T\"\nNEW\nLOAD\"T\"\nLIST";
  // The path is relative because the runner changes into the scratch folder first; the typed lines
  // save, clear, load and list, so the program's lines appear only if both the save and the load
  // worked.
  ToolRun run = Engine("--disc-a blank.dsk --type " + Quote(typed) + " --unthrottled --seconds 30 --text", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // The listing must follow the LIST line directly and end with Ready, so no message came between
  // them.
  EXPECT_TRUE(Contains(run.out, "LIST\n10 PRINT \"KESTROM\"\n20 GOTO 10\nReady")) << run.out;
  EXPECT_EQ(test_support::ReadWholeFile(folder.File("blank.dsk")), before) << "the image file is not written back";
}

TEST(EngineToolDiscTest, BadDiscsAreRefusedWithOneLine) {
  ScratchFolder folder;
  // One file of plain text, one with only a zip signature in front, and one real archive that
  // holds no disc image.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("text.dsk"), "not a disc image"));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("broken.zip"), "PK\x03\x04 not really an archive"));
  ASSERT_EQ(system(("cd " + Quote(folder.Path()) + " && echo text > notes.txt && zip -q notes.zip notes.txt").c_str()),
            0);
  const struct {
    const char *arguments, *message;
    int status;  // 1 a failure, 2 a command line that cannot be used
  } cases[] = {
      {"--disc-a missing.dsk", "disc 'missing.dsk' cannot be opened", 1},
      {"--disc-b text.dsk", "disc 'text.dsk' is not a DSK image", 1},
      {"--disc-a broken.zip", "disc 'broken.zip' is not a zip archive", 1},
      {"--disc-a notes.zip", "disc 'notes.zip' holds no .dsk image", 1},
      {"--disc-a", "--disc-a needs a value", 2},
      {"--window --disc-a text.dsk", "disc 'text.dsk' is not a DSK image", 1},
  };
  for (const auto &test : cases) {
    // Each case asks for a screenshot after two frames; out.png must still read back empty, so a
    // refused disc stops the run before any frame is saved, and standard error must hold the one
    // message line and nothing else.
    ToolRun run = Engine(std::string("--frames 2 --screenshot out.png ") + test.arguments, folder);
    EXPECT_EQ(run.status, test.status) << test.arguments;
    EXPECT_EQ(run.err, std::string("kestrom-tool: ") + test.message + "\n") << test.arguments;
    EXPECT_TRUE(test_support::ReadWholeFile(folder.File("out.png")).empty()) << test.arguments;
  }
}

TEST(EngineToolDiscTest, WindowRunShowsTheReadyScreen) {
  ScratchFolder folder;
  // A headless run of 150 frames gives the reference Ready screen, 540 lines high.
  ToolRun headless = Engine("--frames 150 --unthrottled --screenshot ready.png", folder);
  ASSERT_EQ(headless.status, 0) << headless.err;
  const Picture ready = ReadPng(folder.File("ready.png"));
  ASSERT_EQ(ready.height, 540);
  // The window of the dummy driver, and a real X window when there is a display (windows keep memory until exit).
  std::vector<std::string> environments = {""};
  if (getenv("DISPLAY")) environments.push_back("SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0");
  for (const std::string &environment : environments) {
    // The dummy driver's run traces with an empty label.
    SCOPED_TRACE(environment);
    // The window run also has a disc in drive B, which must not change the Ready screen; its
    // screenshot must equal the headless one pixel for pixel.
    ToolRun run = Engine("--window --frames 150 --screenshot window.png --disc-b " + Quote(Dsk("romdump.dsk")), folder,
                         environment);
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture picture = ReadPng(folder.File("window.png"));
    EXPECT_EQ(picture.width, ready.width);
    EXPECT_EQ(picture.height, ready.height);
    EXPECT_TRUE(picture.rgb == ready.rgb) << "the window shows the Ready screen";
  }
}

}  // namespace
