// Writes COUNT Data discs into FOLDER for the listing and extraction benchmark: each holds a few files of
// mixed sizes (empty ones, partial records, whole blocks, several extents) in user areas 0 to 3.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "cpm/cpm_fs.h"
#include "cpm/stdio_stream.h"

namespace {

bool MakeDisc(const std::string &path, std::mt19937 &random) {
  CPM_FS *fs = cpm_mount(dsk_new(DSK_KIND_DATA, 40, nullptr, nullptr), 0);
  if (!fs) return false;
  const size_t sizes[] = {0, 1, 127, 128, 1000, 1024, 5000, 16384, 17000, 40000};
  const int files = 1 + int(random() % 10);
  for (int i = 0; i < files; i++) {
    const int user = random() % 3 == 0 ? int(random() % 4) : 0;
    const size_t size = sizes[random() % (sizeof(sizes) / sizeof(sizes[0]))];
    char name[32];
    snprintf(name, sizeof(name), "%d/FILE%02d.%s", user, i, (i & 1) ? "BIN" : "BAS");
    std::string data(size, '\0');
    for (char &byte : data) byte = char(random());
    CPM_STREAM *stream = cpm_open(fs, name, CPM_MODE_WRITE | CPM_MODE_CREATE, 0);
    if (!stream) break;
    const size_t written = cpm_write(stream, data.data(), data.size());
    cpm_close(stream);
    if (written != size) {
      cpm_delete(fs, name);  // the disc is full: keep what fits
      break;
    }
  }
  const DBF_IO *io = cpm_stdio_io();
  void *stream = io->open(io->user, path.c_str(), DBF_IO_CREATE | DBF_IO_WRITE);
  const bool saved = stream && dsk_save(cpm_image(fs), stream, io) == 1;
  if (stream) io->close(io->user, stream);
  cpm_unmount(&fs);
  return saved;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "Usage: dsk_bench_discs FOLDER COUNT\n");
    return 2;
  }
  const int count = atoi(argv[2]);
  std::mt19937 random(20261214);
  for (int n = 0; n < count; n++) {
    char name[32];
    snprintf(name, sizeof(name), "/disc%03d.dsk", n);
    if (!MakeDisc(argv[1] + std::string(name), random)) {
      fprintf(stderr, "dsk_bench_discs: cannot write %s%s\n", argv[1], name);
      return 1;
    }
  }
  return 0;
}
