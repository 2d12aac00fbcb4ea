// Writes COUNT extended disc images of 40 tracks with 9 sectors of 512 bytes into FOLDER: a mix of used
// sectors (BASIC-like text and binary data) and unused ones (0xE5), like the discs of a game collection.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The fixed seed makes every run produce the same images. The state carries on from disc to disc,
// so each disc still differs.
uint32_t g_state = 12345;

uint32_t Next() {
  g_state = g_state * 1103515245u + 12345u;
  // Linear congruential step; the low 8 bits are dropped and the upper 24 are returned.
  return g_state >> 8;
}

const char *const kWords[] = {"10 MODE 1", ":INK 0,0", ":BORDER 0", "20 FOR I=1 TO 100", ":NEXT I", "30 PRINT",
                              "\"SCORE\"", "40 GOSUB 1000", "50 IF A$=", "THEN 60", "RUN\"DISC", "CALL &BC00",
                              "LOCATE 1,1", "DATA 255,0,12", "60 END\r\n"};

void FillSector(unsigned char *sector, size_t size) {
  // Four kinds in ten leave the sector unused, three fill it with text and three with binary
  // bytes.
  uint32_t kind = Next() % 10;
  if (kind < 4) {
    memset(sector, 0xE5, size);  // unused
  } else if (kind < 7) {
    size_t at = 0;
    while (at < size) {
      const char *word = kWords[Next() % (sizeof kWords / sizeof kWords[0])];
      // Words are laid end to end, and the last one is cut off at the end of the sector.
      for (size_t i = 0; word[i] && at < size; i++) sector[at++] = static_cast<unsigned char>(word[i]);
    }
  } else {
    // Every third byte takes the low byte of Next unshifted; the others take it shifted right by
    // 5.
    for (size_t i = 0; i < size; i++) sector[i] = static_cast<unsigned char>(Next() >> (i % 3 == 0 ? 0 : 5));
  }
}

std::vector<unsigned char> Disc() {
  // Each track is a 256-byte Track-Info block plus 9 × 512 = 4608 data bytes, 4864 in all, so the
  // image is 256 + 40 × 4864 = 194816 bytes.
  const int kTracks = 40, kSectors = 9, kSectorSize = 512, kTrackSize = 256 + kSectors * kSectorSize;
  std::vector<unsigned char> image(256 + kTracks * kTrackSize, 0);
  memcpy(image.data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\n", 34);
  memcpy(image.data() + 34, "kestrom-bench", 13);
  image[48] = kTracks;
  image[49] = 1;
  for (int track = 0; track < kTracks; track++) {
    // Track sizes are stored in units of 256 bytes: 4864 / 256 = 19.
    image[52 + track] = kTrackSize / 256;
    unsigned char *info = image.data() + 256 + track * kTrackSize;
    memcpy(info, "Track-Info\r\n", 12);
    info[16] = static_cast<unsigned char>(track);
    info[20] = 2;
    info[21] = kSectors;
    info[22] = 0x4E;
    info[23] = 0xE5;
    for (int sector = 0; sector < kSectors; sector++) {
      unsigned char *entry = info + 24 + sector * 8;
      entry[0] = static_cast<unsigned char>(track);
      // Sector IDs run from 0xC1 to 0xC9.
      entry[2] = static_cast<unsigned char>(0xC1 + sector);
      entry[3] = 2;
      // Bytes 6 and 7 hold 512 in little-endian order, the same as kSectorSize.
      entry[6] = 0x00;
      entry[7] = 0x02;
      FillSector(info + 256 + sector * kSectorSize, kSectorSize);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: archive_bench_discs FOLDER COUNT\n");
    return 2;
  }
  // A COUNT that is not a number reads as 0, and nothing is written.
  int count = atoi(argv[2]);
  for (int i = 0; i < count; i++) {
    std::vector<unsigned char> image = Disc();
    std::string path = std::string(argv[1]) + "/GAME" + std::to_string(i / 100) + "/DISC" + std::to_string(i) + ".DSK";
    std::string folder = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + folder + "'";
    // Discs go 100 to a folder (GAME0 for discs 0-99, and so on), so each folder is made once,
    // before the first disc of its group.
    if (i % 100 == 0 && system(command.c_str()) != 0) return 1;
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(image.data(), 1, image.size(), out) != image.size() || fclose(out) != 0) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
