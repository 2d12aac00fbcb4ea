// Zip archives through the file-system library.
#include "fs/fs.h"
#include "fuzz/archive_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return walk_archive(&fs_zip_class, data, size); }
