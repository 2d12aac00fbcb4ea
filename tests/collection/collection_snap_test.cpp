// kestrom-tool collection snap from outside: generated collections of real discs and of programs that draw get
// a picture of their screen each, in the letter folders of the screenshot archive where the explorer finds them;
// bad games give "no picture" without stopping the run; an interrupted run leaves a whole archive and the next
// run goes on.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../caprice32/png_picture.h"
#include "collection_test_util.h"
#include "src/collection_generator.h"
#include "src/game_resource.h"

extern char **environ;

using namespace collection_test;

namespace {

const std::string kTool = std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool";
// Short runs: the test programs draw at once, the real discs show their screens within seconds.
const std::string kTiming = " --seconds 10 --settle 6 --jobs 2";

struct Result {
  int status;
  std::string out;
};

Result Tool(const std::string &arguments) {
  Result result{-1, {}};
  FILE *pipe = popen((kTool + " " + arguments + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  const int status = pipe ? pclose(pipe) : -1;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Q(const std::string &text) { return "'" + text + "'"; }

// The picture of an entry of the archive, read back through Info-ZIP.
cpc_test::Picture Entry(const std::string &zip, const std::string &entry, const std::string &scratch) {
  const std::string file = scratch + "/entry.png";
  remove(file.c_str());
  if (fs_test::Run("unzip -p " + Q(zip) + " " + Q(entry) + " > " + Q(file)) != 0) return {};
  return cpc_test::ReadPng(file);
}

// The pixels of the lower screen (the one at the chosen moment) where one channel stands well above the others:
// 0 red, 1 green, 2 blue.
int PixelsOf(const cpc_test::Picture &picture, int channel) {
  int count = 0;
  for (int y = picture.height / 2; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t rgb = picture.At(x, y);
      const int parts[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
      if (parts[channel] > 128 && parts[(channel + 1) % 3] < 64 && parts[(channel + 2) % 3] < 64) ++count;
    }
  return count;
}

// The lower screen's pixels that differ from its most common colour.
int DrawnPixels(const cpc_test::Picture &picture) {
  std::map<uint32_t, int> counts;
  for (int y = picture.height / 2; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) ++counts[picture.At(x, y)];
  int most = 0;
  for (const auto &[colour, count] : counts) most = std::max(most, count);
  return picture.width * picture.height / 2 - most;
}

bool Generate(const std::string &folder, const std::string &arguments) {
  MakeFolders(folder);
  return Tool("collection generate " + Q(folder) + " " + arguments).status == 0;
}

}  // namespace

TEST(CollectionSnap, EveryGameGetsAPictureOfItsScreenWhereTheExplorerLooksAndASecondRunMakesNothing) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen"), zip = gen + "/snap.zip";
  const std::string discs = test_support::SharedFile("testdata/media/dsk/");
  ASSERT_TRUE(Generate(gen, "5 --drawing --disc " + Q(discs + "cpcrogue.dsk") + " --disc " + Q(discs + "romdump.dsk")));
  // The generated archive holds a placeholder for games 0, 2 and 4; --force replaces them.
  Result run = Tool("collection snap " + Q(gen + "/collection") + kTiming + " --force");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("snap: 5 screenshots made, 0 games gave no picture"), std::string::npos) << run.out;
  EXPECT_EQ(fs_test::Run("unzip -tq " + Q(zip) + " >/dev/null"), 0);
  EXPECT_NE(access((gen + "/.snap.zip.pending").c_str(), F_OK), 0);

  // Games 0 and 1 are the real discs: a screen with something on it. The others drew their box.
  const char *const entries[] = {"a-c/Alien 0.png", "a-c/Bomb Jack 1.png", "a-c/Cauldron 2.png", "d-f/Druid 3.png",
                                 "d-f/Elite 4.png"};
  for (long game = 0; game < 5; ++game) {
    const cpc_test::Picture picture = Entry(zip, entries[game], scratch.Path());
    ASSERT_EQ(picture.width, 384) << entries[game];
    ASSERT_EQ(picture.height, 544) << entries[game];
    if (game < 2) {
      EXPECT_GT(DrawnPixels(picture), 1000) << entries[game];
    } else {
      const int colour = GeneratedDrawingColour(game);
      EXPECT_GT(PixelsOf(picture, colour), 15000) << entries[game];
      EXPECT_EQ(PixelsOf(picture, (colour + 1) % 3), 0) << entries[game];
    }
  }
  // The explorer's lookup finds each one by its long name.
  {
    Library library;
    FolderOption option{wxString::FromUTF8(gen), true};
    wxGameResource resources;
    resources.SetOption(RESOURCE_SCREENSHOTS, &option);
    resources.OpenArchives(library.lib());
    for (long game = 0; game < 5; ++game) {
      wxString entry;
      bool in_zip = false;
      EXPECT_TRUE(resources.Find(RESOURCE_SCREENSHOTS, GeneratedTitle(game), GeneratedShortName(game), &entry, &in_zip));
      EXPECT_TRUE(in_zip);
      EXPECT_EQ(std::string(entry.utf8_str()), std::string(entries[game]).replace(3, 1, "\\"));
    }
  }

  const std::string before = test_support::ReadWholeFile(zip);
  run = Tool("collection snap " + Q(gen + "/collection") + kTiming);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "snap: no game without a screenshot (5 with one)\n");
  EXPECT_TRUE(test_support::ReadWholeFile(zip) == before);
}

TEST(CollectionSnap, BadGamesGiveNoPictureAndTheRunGoesOn) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen");
  ASSERT_TRUE(Generate(gen, "4 --drawing"));
  remove((gen + "/snap.zip").c_str());  // no archive yet: the run makes one
  // Game 0: a disc that is no disc. Game 1: a program that never draws (the prompt stays). Game 3: a gzip
  // package cut short. Game 2 draws.
  const std::string packages = gen + "/collection/Arcade/";
  ASSERT_TRUE(test_support::WriteWholeFile(packages + "Alien 0/G000000.dsk", "MV - CPC not really a disc"));
  ASSERT_TRUE(test_support::WriteWholeFile(packages + "Bomb Jack 1/disk1/GAME.BAS", "10 GOTO 10\r\n"));
  const std::string gzip = test_support::ReadWholeFile(packages + "Druid 3/G000003.dsk.gz");
  ASSERT_TRUE(test_support::WriteWholeFile(packages + "Druid 3/G000003.dsk.gz", gzip.substr(0, gzip.size() / 2)));

  Result run = Tool("collection snap " + Q(gen + "/collection") + kTiming);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("snap: 1 screenshots made, 3 games gave no picture"), std::string::npos) << run.out;
  for (const char *game : {"Alien 0", "Bomb Jack 1", "Druid 3"})
    EXPECT_NE(run.out.find(std::string("no picture: ") + game + ": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("no picture: Bomb Jack 1: the screen stayed blank or at the prompt"), std::string::npos);
  EXPECT_EQ(fs_test::Run("unzip -l " + Q(gen + "/snap.zip") + " | grep -q 'c/Cauldron 2.png'"), 0);

  // A game that takes longer than its time limit is stopped and the run ends normally.
  run = Tool("collection snap " + Q(gen + "/collection") + " --games cauldron --force --seconds 3000 --time-limit 1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("no picture: Cauldron 2: the game ran past the time limit"), std::string::npos) << run.out;

  for (const char *arguments : {"", "--jobs 0", "--keys space,banana", "--seconds 0", "--bogus 1"}) {
    run = Tool(std::string("collection snap ") + (*arguments ? Q(gen + "/collection") + " " : "") + arguments);
    EXPECT_EQ(run.status, 2) << arguments << ": " << run.out;
  }
  run = Tool("collection snap " + Q(scratch.File("missing")));
  EXPECT_EQ(run.status, 1) << run.out;
}

TEST(CollectionSnap, AnInterruptedRunKeepsAWholeArchiveAndTheNextRunGoesOn) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen"), zip = gen + "/snap.zip";
  ASSERT_TRUE(Generate(gen, "6 --drawing"));
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  const std::string collection = gen + "/collection";
  std::vector<std::string> arguments = {kTool, "collection", "snap", collection, "--force", "--jobs", "1",
                                        "--seconds", "10", "--settle", "6", "--progress-lines"};
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  // Stopped once the first game is done, as Ctrl+C would.
  FILE *output = fdopen(pipe_ends[0], "r");
  char line[512];
  std::string lines;
  while (fgets(line, sizeof line, output)) {
    lines += line;
    if (lines.find("progress 1 6") != std::string::npos) break;
  }
  kill(pid, SIGINT);
  while (fgets(line, sizeof line, output)) lines += line;
  fclose(output);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << lines;
  EXPECT_NE(lines.find("progress 1 6"), std::string::npos) << lines;
  EXPECT_EQ(fs_test::Run("unzip -tq " + Q(zip) + " >/dev/null"), 0);
  // Game 0's picture replaced its placeholder; games 1, 3 and 5 have none yet.
  EXPECT_GT(PixelsOf(Entry(zip, "a-c/Alien 0.png", scratch.Path()), 0), 15000);
  EXPECT_NE(fs_test::Run("unzip -l " + Q(zip) + " | grep -q 'Druid 3'"), 0);

  const Result run = Tool("collection snap " + Q(collection) + kTiming);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(fs_test::Run("unzip -l " + Q(zip) + " | grep -q 'd-f/Druid 3.png'"), 0);
  EXPECT_NE(run.out.find(", 0 games gave no picture"), std::string::npos) << run.out;
}
