// Generates an NVG folder of game packages (zips of one to three discs, folder packages, bare and compressed
// images), then converts it with extraction and compression as the tools page does. Prints the time, the
// packages per second and their ratio to the target of 200 per second.
//
// Usage: convert_bench [PACKAGES] [--no-extract] [--zip] [--generate FOLDER]
// --generate only writes the packages into FOLDER (for timing kestrom-tool on them).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "tools/convert_games.h"
#include "tools/nvg_generator.h"
#include "tools/tool_sink.h"

namespace {

class QuietSink : public ToolSink {
 public:
  void Log(const wxString &) override {}
  void Error(const wxString &text) override { fprintf(stderr, "%s\n", text.utf8_str().data()); }
};

}  // namespace

int main(int argc, char **argv) {
  int packages = 2000;
  bool extract = true, zip = false;
  const char *generate = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--generate") && i + 1 < argc) generate = argv[++i];
    else if (!strcmp(argv[i], "--no-extract")) extract = false;
    else if (!strcmp(argv[i], "--zip")) zip = true;
    else packages = atoi(argv[i]);
  }
  wxInitializer toolkit;
  if (generate) {
    FS_LIB *lib = fs_lib_create(nullptr);
    const bool written = lib && nvg_test::WriteNvgFolder(lib, generate, packages);
    fs_lib_destroy(lib);
    return written ? 0 : 1;
  }
  char pattern[] = "/tmp/convert-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  FS_LIB *lib = fs_lib_create(nullptr);
  if (!lib || !nvg_test::WriteNvgFolder(lib, folder + "/nvg", packages)) {
    fprintf(stderr, "convert_bench: cannot generate the packages\n");
    return 1;
  }
  ConvertGamesOptions options;
  options.input = wxString::FromUTF8(folder + "/nvg");
  options.output = wxString::FromUTF8(folder + (zip ? "/out.zip" : "/out"));
  options.extract = extract;
  QuietSink sink;
  const auto start = std::chrono::steady_clock::now();
  const ConvertGamesReport report = ConvertNvgGames(lib, options, sink);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs_lib_destroy(lib);
  system(("rm -rf '" + folder + "'").c_str());
  if (!report.done) return 1;
  const double rate = report.packages / seconds;
  printf("converted %ld packages (%ld in the program's form) in %.2f s: %.0f packages/s, %.2fx the target of 200/s\n",
         report.packages, report.converted, seconds, rate, rate / 200.0);
  return 0;
}
