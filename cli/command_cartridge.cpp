// kestrom-tool cartridge: wraps program images into a CPC Plus cartridge (CPR) and checks cartridges.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "emu/arnold/cartridge.h"

namespace {

// Printed in full by Run for --help, or on standard error with exit status 2 when no subcommand is
// given.
const char kUsage[] =
    "Usage: kestrom-tool cartridge wrap OUTPUT.cpr PAGE0.bin [PAGE1.bin ...]\n"
    "       kestrom-tool cartridge wrap OUTPUT.cpr N=FILE...\n"
    "       kestrom-tool cartridge info FILE.cpr\n\n"
    "wrap puts each file (at most 16384 bytes, padded with &FF) into a page of a new cartridge: the files in\n"
    "order from page 0, or each into the page N (0-31) given before it. info checks a cartridge and lists the\n"
    "pages it holds.\n";

// Reads at most one byte more than a page, so an oversized file is detected without reading all of
// it. For example, a 16384-byte file gives got 16384 and passes, while a 20000-byte file stops at
// 16385 and is refused. `out` is always trimmed to the bytes read, and `error` is set only on
// failure.
bool ReadSmallFile(const std::string &path, std::vector<uint8_t> *out, std::string *error) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read '" + path + "'";
    return false;
  }
  out->resize(kCartridgePageSize + 1);
  const size_t got = fread(out->data(), 1, out->size(), file);
  const bool failed = ferror(file) != 0;
  fclose(file);
  out->resize(got);
  if (failed) *error = "cannot read '" + path + "'";
  else if (got > kCartridgePageSize) *error = "'" + path + "' is larger than a 16384-byte page";
  return !failed && got <= kCartridgePageSize;
}

int Wrap(int argc, char **argv) {
  if (argc < 4) return cli::Usage("usage: kestrom-tool cartridge wrap OUTPUT.cpr PAGE0.bin [PAGE1.bin ...]");
  std::map<int, std::vector<uint8_t>> pages;
  int next = 0;
  // Page arguments start after "wrap OUTPUT.cpr". A bare file goes into the page after the
  // previous one, so "2=a.bin b.bin" puts b.bin into page 3.
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    int number = next;
    const size_t equals = argument.find('=');
    // A prefix counts as a page number only when it is one or two digits directly before '='. So
    // "5=x.bin" selects page 5, while "abc=x" or "123=x" stay whole file names.
    if (equals != std::string::npos && equals > 0 && equals <= 2 &&
        argument.find_first_not_of("0123456789") == equals) {
      number = std::stoi(argument.substr(0, equals));
      argument.erase(0, equals + 1);
    }
    if (number >= kCartridgePages) return cli::Usage("page " + std::to_string(number) + " is beyond page 31");
    // This check must come before the read, because pages[number] creates the map entry.
    if (pages.count(number)) return cli::Usage("page " + std::to_string(number) + " is given twice");
    std::string error;
    if (!ReadSmallFile(argument, &pages[number], &error)) return cli::Fail(error);
    next = number + 1;
  }
  // Only the pages listed in the map are passed to cartridge_build.
  const std::vector<uint8_t> image = cartridge_build(pages);
  FILE *file = fopen(argv[2], "wb");
  bool written = file && fwrite(image.data(), 1, image.size(), file) == image.size();
  // A failing fclose also counts as a failed write, and the partly written output is then removed.
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    if (file) remove(argv[2]);
    return cli::Fail(std::string("cannot write '") + argv[2] + "'");
  }
  return 0;
}

int Info(int argc, char **argv) {
  if (argc != 3) return cli::Usage("usage: kestrom-tool cartridge info FILE.cpr");
  Cartridge cartridge;
  std::string error;
  if (!cartridge_load(argv[2], &cartridge, &error)) return cli::Fail(std::string("cartridge '") + argv[2] + "' " + error);
  printf("pages:");
  for (int page = 0; page < kCartridgePages; ++page)
    if (cartridge.present & (1u << page)) printf(" %d", page);
  printf("\n");
  return 0;
}

int Run(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    fputs(kUsage, argc < 2 ? stderr : stdout);
    // A missing subcommand is a usage error (exit 2); --help is a success (exit 0).
    return argc < 2 ? 2 : 0;
  }
  if (!strcmp(argv[1], "wrap")) return Wrap(argc, argv);
  if (!strcmp(argv[1], "info")) return Info(argc, argv);
  return cli::Usage(std::string("unknown cartridge command '") + argv[1] + "' (wrap or info)");
}

// A static object whose constructor adds "cartridge" to the command registry when the program
// starts.
const cli::Registration registration({"cartridge", "wrap programs into CPC Plus cartridges and check them", Run});

}  // namespace
