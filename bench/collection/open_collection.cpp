// Generates a test collection (in a child process, so that its memory does not count), then opens it as the
// explorer does: classify and mount the container, copy the table into memory, attach it, build the game model
// and read every row's title once (what the list needs to sort and show). Prints the times, the peak memory of
// this process and the ratio of the whole to one second.
//
// Usage: collection_bench_open [GAMES] [--folder] [--packages N]
//        collection_bench_open --open PATH      (an existing collection, nothing generated)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "platform/host_paths.h"
#include "src/collection_generator.h"
#include "src/game_model.h"
#include "src/kestrom_archive.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

bool Generate(const std::string &folder, const CollectionGeneratorOptions &options) {
  const pid_t child = fork();
  if (child == 0) {
    wxInitializer toolkit;
    FS_LIB *lib = fs_lib_create(Wide(folder).c_str());
    std::string error;
    const bool ok = lib && GenerateTestCollection(lib, Wide(folder), options, &error);
    if (!ok) fprintf(stderr, "collection_bench_open: %s\n", error.c_str());
    fs_lib_destroy(lib);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  CollectionGeneratorOptions options;
  options.games = 20000;
  options.zip = true;
  std::string existing;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--folder")) options.zip = false;
    else if (!strcmp(argv[i], "--open") && i + 1 < argc) existing = argv[++i];
    else if (!strcmp(argv[i], "--packages") && i + 1 < argc) options.packages = strtol(argv[++i], nullptr, 10);
    else options.games = strtol(argv[i], nullptr, 10);
  }
  std::string folder = host::SystemTempFolder() + "/collection-bench-XXXXXX";
  if (!existing.empty()) folder.clear();
  else if (!mkdtemp(folder.data())) return 1;
  const auto generation = std::chrono::steady_clock::now();
  if (!folder.empty() && !Generate(folder, options)) {
    host::RemoveTree(folder);
    return 1;
  }
  const double generated = Since(generation);
  const long base_memory = PeakKilobytes();

  wxInitializer toolkit;
  FS_LIB *lib = fs_lib_create(nullptr);
  const auto start = std::chrono::steady_clock::now();
  CxKestromArchive collection;
  const std::string path = !existing.empty() ? existing : folder + (options.zip ? "/collection.zip" : "/collection");
  const bool opened = collection.Open(lib, wxString::FromUTF8(path));
  const double open_ms = Since(start);
  unsigned int rows = 0;
  size_t title_bytes = 0;
  double model_ms = 0;
  if (opened) {
    const auto model_start = std::chrono::steady_clock::now();
    wxGameModel model(&collection.GetTable());
    rows = model.GetRowCount();
    for (unsigned int row = 0; row < rows; row++) {
      wxString title;
      model.GetTextByRow(&title, row, GC_TITLE);
      title_bytes += title.size();
    }
    model_ms = Since(model_start);
  }
  const double total = Since(start);
  const long peak = PeakKilobytes();
  collection.Close();
  fs_lib_destroy(lib);
  if (!folder.empty()) host::RemoveTree(folder);
  if (!existing.empty()) options.games = rows;
  if (!opened || rows != static_cast<unsigned int>(options.games)) {
    fprintf(stderr, "collection_bench_open: the collection did not open whole\n");
    return 1;
  }
  printf("collection of %ld games (%s, packages: %ld), generated in %.0f ms\n", options.games,
         options.zip ? "zip" : "folder", options.packages < 0 ? options.games : options.packages, generated);
  printf("open (mount, table copied to memory, attach): %.1f ms\n", open_ms);
  printf("game model and every title read once:        %.1f ms (%zu characters)\n", model_ms, title_bytes);
  printf("total: %.1f ms = %.3f of one second\n", total, total / 1000.0);
  printf("peak memory: %.1f MB (%.1f MB before opening)\n", peak / 1024.0, base_memory / 1024.0);
  return 0;
}
