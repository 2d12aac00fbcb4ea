// CP/M names: display names of directory entries, 8.3 normalisation of host names, user prefixes, and the
// AMSDOS header check.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "cpm/cpm_internal.h"

namespace {

// Characters a CP/M name cannot hold; they would read as wildcards or separators, or set attribute bits.
bool Unfit(unsigned char c) {
  return c <= ' ' || c >= 0x7F || strchr("\\/_*?\"<>|:;,=[]", c) != nullptr;
}

bool Trailing(char c) { return c == ' ' || c == '.' || (unsigned char)c < 0x20; }

}  // namespace

// Bit 7 of every byte is masked off so attribute bits never show in the name. Padding is trimmed
// from the base, a dot is added, and the end is trimmed again, so a blank extension also loses the
// dot: "FOO     " with "   " gives "FOO." and then "FOO". At most 8 + 1 + 3 characters and the
// NUL, hence 13 bytes.
void cpm_display_name(const uint8_t *entry, char *out) {
  size_t length = 0;
  for (int i = 0; i < 8; i++) out[length++] = char(entry[CPM_NAME + i] & 0x7F);
  while (length > 0 && Trailing(out[length - 1])) length--;
  out[length++] = '.';
  for (int i = 0; i < 3; i++) out[length++] = char(entry[CPM_EXTENSION + i] & 0x7F);
  while (length > 0 && Trailing(out[length - 1])) length--;
  out[length] = 0;
}

int cpm_is_system_tracks(const char *name) { return strcasecmp(name, CPM_SYSTEM_TRACKS) == 0; }

// The first dot that has something after it starts the extension; any later dot, and a dot at the
// very end, is dropped. Example with upper set: "my.file.txt" gives base "MY" and extension "FIL",
// and "TXT" is ignored because the extension is full, so the result is "MY.FIL". Each output
// character comes from one input character, so the result is never longer than the input it
// overwrites.
void cpm_normalize_name(char *name, int upper) {
  if (!name || cpm_is_system_tracks(name)) return;
  char base[9] = {}, extension[4] = {};
  size_t base_length = 0, extension_length = 0;
  bool in_extension = false;
  for (const char *p = name; *p; p++) {
    if (*p == '.') {
      if (!in_extension && p[1]) in_extension = true;
      continue;
    }
    char c = Unfit(*p) ? '-' : *p;
    if (upper) c = char(toupper((unsigned char)c));
    if (in_extension && extension_length < 3) extension[extension_length++] = c;
    else if (!in_extension && base_length < 8) base[base_length++] = c;
  }
  strcpy(name, base);
  if (extension_length) {
    strcat(name, ".");
    strcat(name, extension);
  }
}

// Only the first separator counts, and it must follow one or two digits. "07/X" gives user 7.
// "/X", "123/X", "a/X" and "16/X" all return 0. A path with no separator is user 0 and the whole
// path is the name.
int cpm_split_user(const char *path, int *user, const char **name) {
  const char *separator = strpbrk(path, "/\\");
  *user = 0;
  *name = path;
  if (!separator) return 1;
  if (separator == path || separator - path > 2) return 0;
  int number = 0;
  for (const char *p = path; p < separator; p++) {
    if (*p < '0' || *p > '9') return 0;
    number = number * 10 + (*p - '0');
  }
  if (number > 15) return 0;
  *user = number;
  *name = separator + 1;
  return 1;
}

// The 11 bytes are padded with spaces, and longer parts are cut to 8 and 3. Read-only goes into
// bit 7 of the first extension byte (T1'), and hidden/system into bit 7 of the second (T2').
void cpm_directory_name(const char *normalised, int attributes, uint8_t *out) {
  memset(out, ' ', 11);
  const char *dot = strchr(normalised, '.');
  const size_t base_length = dot ? size_t(dot - normalised) : strlen(normalised);
  memcpy(out, normalised, base_length < 8 ? base_length : 8);
  if (dot) {
    const size_t extension_length = strlen(dot + 1);
    memcpy(out + 8, dot + 1, extension_length < 3 ? extension_length : 3);
  }
  if (attributes & CPM_ATTR_READ_ONLY) out[8] |= 0x80;
  if (attributes & CPM_ATTR_HIDDEN_SYSTEM) out[9] |= 0x80;
}

// Only T1' and T2' are read, so the result is always 0, 1, 6 or 7.
int cpm_attributes_of(const uint8_t *entry) {
  return ((entry[CPM_EXTENSION] & 0x80) ? CPM_ATTR_READ_ONLY : 0) |
         ((entry[CPM_EXTENSION + 1] & 0x80) ? CPM_ATTR_HIDDEN_SYSTEM : 0);
}

// Either bit 1 or bit 2 sets both bits: 2 becomes 6, and 5 becomes 7.
int cpm_widen_attributes(int attributes) {
  return (attributes & CPM_ATTR_READ_ONLY) | ((attributes & CPM_ATTR_HIDDEN_SYSTEM) ? CPM_ATTR_HIDDEN_SYSTEM : 0);
}

// The stored checksum is the 16-bit little-endian sum of bytes 0-66; their largest sum, 67 × 255 =
// 17085, fits without wrapping. A zero length or a zero checksum is refused, so a block of zero
// bytes never counts as a header.
int amsdos_header_type(const void *data, size_t count) {
  enum { HEADER = 128, TYPE = 18, LENGTH = 64, CHECKSUM = 67 };
  if (!data || count < HEADER) return -1;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  const unsigned length = bytes[LENGTH] | (bytes[LENGTH + 1] << 8);
  const unsigned stored = bytes[CHECKSUM] | (bytes[CHECKSUM + 1] << 8);
  unsigned sum = 0;
  for (int i = 0; i < CHECKSUM; i++) sum += bytes[i];
  if (length == 0 || stored == 0 || stored != sum) return -1;
  return bytes[TYPE];
}
