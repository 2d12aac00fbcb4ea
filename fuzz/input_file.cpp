#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

const std::string &input_file(const uint8_t *data, size_t size) {
  static int fd = memfd_create("kestrom-fuzz-input", 0);
  static const std::string path = fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
  static const std::string none;
  if (fd < 0 || ftruncate(fd, 0) != 0) return none;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) return none;
    done += size_t(n);
  }
  return path;
}
