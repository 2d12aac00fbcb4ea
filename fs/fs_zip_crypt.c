/* The cipher of minizip's crypt.h, with its CRC table in the width that header expects. */
#include <stddef.h>
#include <zlib.h>

#include <minizip/crypt.h>

static const unsigned long *CrcTable(void) {
  static unsigned long table[256];
  static int ready = 0;
  if (!ready) {
    const z_crc_t *source = get_crc_table();
    for (int i = 0; i < 256; i++) table[i] = source[i];
    ready = 1;
  }
  return table;
}

void fs_zip_crypt_start(unsigned long keys[3], const char *password) { init_keys(password, keys, CrcTable()); }

void fs_zip_crypt_decode(unsigned long keys[3], unsigned char *buffer, size_t count) {
  const unsigned long *table = CrcTable();
  for (size_t i = 0; i < count; i++) {
    int c = buffer[i];
    zdecode(keys, table, c);
    buffer[i] = (unsigned char)c;
  }
}
