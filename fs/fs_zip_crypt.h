// Traditional PKWARE decryption of zip entries, over the cipher code that minizip publishes in its headers
// (the packaged library is built without it).
#pragma once

#include <cstddef>

extern "C" {

// Keys after the password; then every byte of the 12-byte header and of the data goes through the decoder.
void fs_zip_crypt_start(unsigned long keys[3], const char *password);
void fs_zip_crypt_decode(unsigned long keys[3], unsigned char *buffer, size_t count);

}
