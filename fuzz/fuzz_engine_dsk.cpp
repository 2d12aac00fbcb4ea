// Disc images in the two engines: the first engine's reader, and the second engine's acceptance tests with the
// image it would save back. What the second engine accepts must survive its own save: the saved image is
// accepted again and holds the same sectors.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emu/arnold/arnold_discs.h"
#include "emu/caprice32/disc_image.h"
#include "fuzz/silent_reporter.h"

namespace {

bool SameSectors(const DiscDrive &a, const DiscDrive &b) {
  for (int track = 0; track < kDiscMaxTracks; ++track)
    for (int side = 0; side < 2; ++side) {
      const DiscTrack &x = a.track[track][side], &y = b.track[track][side];
      if (x.sectors != y.sectors) return false;
      for (int s = 0; s < x.sectors; ++s)
        if (x.sector[s].size != y.sector[s].size || memcmp(x.sector[s].id, y.sector[s].id, 4) != 0 ||
            memcmp(x.sector[s].data, y.sector[s].data, x.sector[s].size) != 0)
          return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto first = std::make_unique<DiscDrive>();
  memset(first.get(), 0, sizeof *first);
  const CpcReporter reporter = silent_reporter();
  disc_load_buffer(first.get(), data, size, &reporter);
  disc_eject(first.get());

  auto drive = std::make_unique<DiscDrive>(), again = std::make_unique<DiscDrive>();
  memset(drive.get(), 0, sizeof *drive);
  memset(again.get(), 0, sizeof *again);
  ArnoldDiscSlot slot, reread;
  slot.drive = drive.get();
  reread.drive = again.get();
  std::string reason;
  if (arnold_disc_insert_buffer(&slot, data, size, "fuzz.dsk", &reason)) {
    arnold_disc_turn_over(&slot);
    arnold_disc_turn_over(&slot);
    std::vector<uint8_t> saved;
    if (arnold_disc_build_image(drive.get(), &saved)) {
      if (!arnold_disc_insert_buffer(&reread, saved.data(), saved.size(), "saved.dsk", &reason)) abort();
      if (!SameSectors(*drive, *again)) abort();
    }
  }
  arnold_disc_remove(&reread);
  arnold_disc_remove(&slot);
  return 0;
}
