// Archives through the file-system library: the input becomes a memory file, the class mounts it, and every
// entry is listed and read to its end (folders walked to a small depth).
#pragma once

#include <cstddef>
#include <cstdint>

struct FS_CLASS;

int walk_archive(const FS_CLASS *cls, const uint8_t *data, size_t size);
