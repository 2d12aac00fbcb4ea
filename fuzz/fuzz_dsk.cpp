// DSK disc images and the CP/M file system on them: parse, list, read every file, check the directory's
// integrity, and write the image back out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cpm/cpm_fs.h"
#include "cpm/dsk_image.h"
#include "fuzz/memory_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The parser gets its own heap copy, allocated with at least one byte so malloc never sees zero.
  auto *buffer = static_cast<uint8_t *>(std::malloc(size ? size : 1));
  if (size) std::memcpy(buffer, data, size);
  DSK_OPEN_ERROR error;
  DSK_IMAGE *image = dsk_parse(buffer, size, &error);
  if (!image) {
    std::free(buffer);
    return 0;
  }
  DSK_GEOMETRY geometry;
  dsk_geometry(image, &geometry);
  uint8_t block[8192];
  // The first eight blocks are read directly from the image, whether or not it mounts.
  for (uint32_t b = 0; b < 8; b++) dsk_read_block(image, b, block, sizeof block);

  CPM_FS *fs = cpm_mount(image, 0);
  if (fs) {
    cpm_set_read_only(fs, 1);
    cpm_integrity(fs);
    int64_t capacity, free_bytes;
    cpm_free_space(fs, &capacity, &free_bytes);
    // cpm_info's result is heap memory the caller frees.
    std::free(cpm_info(fs));
    for (const CPM_FILE *file = cpm_first_file(fs); file; file = cpm_next_file(file)) {
      CPM_FIND find;
      cpm_file_find(file, &find);
      if (CPM_STREAM *stream = cpm_open(fs, find.name, CPM_MODE_READ, 0)) {
        char chunk[4096];
        // A short read ends the loop at end of file or on an error.
        while (cpm_read(stream, chunk, sizeof chunk) == sizeof chunk) {
        }
        cpm_close(stream);
      }
    }
    MemoryStream out;
    // When mounted, the image is saved through the file system and released by cpm_unmount;
    // otherwise dsk_close releases it directly.
    dsk_save(cpm_image(fs), &out, &memory_io);
    cpm_unmount(&fs);
  } else {
    MemoryStream out;
    dsk_save(image, &out, &memory_io);
    dsk_close(&image);
  }
  return 0;
}
