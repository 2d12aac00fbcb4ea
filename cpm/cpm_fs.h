// The CP/M 2.2 directory layer of CPC discs (AMSDOS and CP/M Plus share it) over one DSK image: listing
// files with their user areas, reading, writing, creating and deleting them, attributes, capacity, free space
// and integrity. Files are stored and returned byte for byte; an AMSDOS header is ordinary data here and is
// only recognised by amsdos_header_type.
//
// Names: a file of user 0 is "NAME.EXT"; a file of user n (1-15) is "n/NAME.EXT". When the image has reserved
// tracks, the pseudo-file SYSTEMTRACKS heads the list: its bytes are the reserved tracks, read and written in
// place.
//
// Nothing here throws or reads outside the image: directory entries whose block numbers lie past the disc are
// skipped when reading and never written through, and blocks that two entries claim are never written.
//
// Errors: a failing operation leaves a code and an English text in the file system, set in one place
// (cpm_last_error and cpm_last_error_text read them); a stream also remembers that a read or write of it
// failed (cpm_stream_error).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpm/dsk_image.h"

struct CPM_FS;
struct CPM_FILE;
struct CPM_STREAM;

#define CPM_SYSTEM_TRACKS "SYSTEMTRACKS"

enum {
  CPM_ATTR_READ_ONLY = 1,       // T1'
  CPM_ATTR_HIDDEN_SYSTEM = 6,   // T2': hidden and system together
};

enum {
  CPM_INTEGRITY_UNEVEN_TRACKS = 1,
  CPM_INTEGRITY_BAD_NAMES = 2,       // "_" in a name, or a device name such as COM1 or LPT2
  CPM_INTEGRITY_LARGE_FILES = 4,     // a file larger than 76799 bytes
  CPM_INTEGRITY_BAD_BLOCKS = 8,      // block numbers past the disc, or claimed twice
  CPM_INTEGRITY_MISSING_DATA = 16,   // a file's data lies on tracks or sectors the image does not hold
  CPM_INTEGRITY_TRUNCATED = 32,      // the image file ends before the tracks its header declares
  // The flags that mean the image is damaged rather than unusual.
  CPM_INTEGRITY_DAMAGED = CPM_INTEGRITY_BAD_BLOCKS | CPM_INTEGRITY_MISSING_DATA | CPM_INTEGRITY_TRUNCATED,
};

enum {
  CPM_OK = 0,
  CPM_ERROR_NOT_FOUND = 1,
  CPM_ERROR_BAD_NAME = 2,        // not a name a disc can hold, or an unknown user number
  CPM_ERROR_READ_ONLY = 3,
  CPM_ERROR_DIRECTORY_FULL = 4,
  CPM_ERROR_DISC_FULL = 5,
  CPM_ERROR_MISSING_DATA = 6,    // a block of the file lies on a track or sector the image does not hold
  CPM_ERROR_BAD_BLOCK = 7,       // a block outside the data area or claimed twice cannot be written
  CPM_ERROR_NO_MEMORY = 8,
  CPM_ERROR_NO_FILE_SYSTEM = 9,  // the image's format has no directory
};

enum {
  CPM_MODE_READ = 1,
  CPM_MODE_WRITE = 2,
  CPM_MODE_EXISTING = 4,
  CPM_MODE_CREATE = 8,   // create or truncate
};

enum { CPM_NAME_SIZE = 16 };  // "15/NAME.EXT" and its NUL

// What a listing shows of one file.
struct CPM_FIND {
  int attributes;            // 0, 1, 6 or 7
  int user;                  // 0-15 (0 for SYSTEMTRACKS)
  int64_t size;              // bytes: whole records as stored, less the unused bytes of the last record
                             // when CP/M Plus recorded them (S1 of the last extent)
  int64_t time;              // seconds since 1970: the image's time
  char name[CPM_NAME_SIZE];  // display name, preceded by "user/" when the user is not 0
};

// Reads the directory and builds the allocation map. On success the file system owns the image; on failure
// (null) the image stays the caller's. time stamps the files (the image file's modification time).
CPM_FS *cpm_mount(DSK_IMAGE *image, int64_t time);
// Frees everything, the image included, and clears the pointer. Every stream must be closed first. Gives back
// the image's stream for the caller to close.
void *cpm_unmount(CPM_FS **fs);

DSK_IMAGE *cpm_image(CPM_FS *fs);
void cpm_set_read_only(CPM_FS *fs, int read_only);
int cpm_read_only(const CPM_FS *fs);
int cpm_changed(const CPM_FS *fs);  // 1 after any write, delete or attribute change
// The last failure: a CPM_ERROR_* code (CPM_OK when none) and its text ("" when none).
int cpm_last_error(const CPM_FS *fs);
const char *cpm_last_error_text(const CPM_FS *fs);

// Files in list order.
const CPM_FILE *cpm_first_file(const CPM_FS *fs);
const CPM_FILE *cpm_next_file(const CPM_FILE *file);
void cpm_file_find(const CPM_FILE *file, CPM_FIND *find);
int cpm_file_count(const CPM_FS *fs);  // SYSTEMTRACKS included

// Opens a file by name ("NAME.EXT", "3/NAME.EXT" or SYSTEMTRACKS) with CPM_MODE_* bits; attributes apply to
// a created file. Null when missing (without CPM_MODE_CREATE), when the directory is full, or when writing is
// asked of a read-only file system.
CPM_STREAM *cpm_open(CPM_FS *fs, const char *name, int mode, int attributes);
void cpm_close(CPM_STREAM *stream);
// Stops early (with the error CPM_ERROR_MISSING_DATA) where the file's data is not on the image.
size_t cpm_read(CPM_STREAM *stream, void *buffer, size_t count);
// Stops at a full disc or directory; what was written before stays. Returns the bytes written.
size_t cpm_write(CPM_STREAM *stream, const void *data, size_t count);
// 1 once a read or write of the stream has failed.
int cpm_stream_error(const CPM_STREAM *stream);
int cpm_seek(CPM_STREAM *stream, int64_t offset, int origin);  // 0 or -1; origin 0 start, 1 current, 2 end
int64_t cpm_tell(const CPM_STREAM *stream);
int64_t cpm_size(const CPM_STREAM *stream);
int cpm_eof(const CPM_STREAM *stream);
void cpm_stream_find(const CPM_STREAM *stream, CPM_FIND *find);
// Attribute value 0-7: bit 0 read-only, bits 1 and 2 both hidden and system. 0, or -1 on a read-only image.
int cpm_set_attributes(CPM_STREAM *stream, int attributes);

// 0, or -1 when the file is missing, is SYSTEMTRACKS, or the file system is read-only.
int cpm_delete(CPM_FS *fs, const char *name);

// Capacity (the data area less the directory) and free bytes.
void cpm_free_space(const CPM_FS *fs, int64_t *capacity, int64_t *free_bytes);
int cpm_integrity(const CPM_FS *fs);  // CPM_INTEGRITY_* flags
// The flags in words ("uneven tracks, missing data"), "" for none. Written into out, which it returns.
const char *cpm_integrity_text(int flags, char *out, size_t size);
// Up to three lines "Subtype:\tdsk - ext", "Format:\tData/40/SS", "Creator:\t...", then null. One malloc'd
// block: the caller frees it with free().
char **cpm_info(const CPM_FS *fs);

// Turns a host name into its 8.3 CP/M form, in place: base up to 8 characters, extension up to 3, extra dots
// dropped; characters CP/M cannot hold become "-". upper: upper-case too. SYSTEMTRACKS is left alone.
void cpm_normalize_name(char *name, int upper);

// The type byte of a valid 128-byte AMSDOS header at the start of data, or -1 when there is none.
int amsdos_header_type(const void *data, size_t count);
