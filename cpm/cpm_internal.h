// Layouts shared by the files of the CP/M layer.
#pragma once

#include "cpm/cpm_fs.h"

enum {
  CPM_ENTRY_SIZE = 32,
  CPM_FREE = 0xE5,        // user byte of a free entry
  CPM_RECORD = 128,
  CPM_EXTENT_RECORDS = 128,  // records one extent number covers (16 KB)
  // Offsets in a directory entry
  CPM_USER = 0, CPM_NAME = 1, CPM_EXTENSION = 9, CPM_EX = 12, CPM_S1 = 13, CPM_S2 = 14, CPM_RC = 15,
  CPM_BLOCKS = 16,
};

struct CPM_FILE {
  char name[13];          // display name
  int user;
  int attributes;
  int64_t size;
  int system_tracks;      // the SYSTEMTRACKS pseudo-file
  int deleted;            // dropped from the list; streams still open on it can no longer write
  int first_entry;        // directory index of its first entry, -1 none; later ones follow next_entry
  int last_entry;
  int entry_count;
  CPM_FILE *next;         // list order
  CPM_FS *fs;
};

struct CPM_FS {
  // Image
  DSK_IMAGE *image;
  DSK_GEOMETRY geometry;
  // Directory: pointers into the image's sectors, in order
  uint8_t **entry;
  int *next_entry;        // the next entry of the same file, -1 none
  int entry_count;
  // Files
  CPM_FILE *files;        // list head
  CPM_FILE *deleted;      // deleted records, kept until unmount so that open streams stay safe
  // Allocation
  uint8_t *map;           // one bit per data-area block, set = in use
  uint8_t *conflict;      // set = claimed by two entries (or by an entry and the directory)
  int map_blocks;
  int bad_blocks;         // an entry names a block outside the data area
  int wide_numbers;       // 16-bit block numbers
  int numbers_per_entry;  // 16 or 8
  int extent_mask;        // extents one entry holds, less 1
  // State
  int64_t time;
  int read_only;
  int changed;
  int last_error;
  char last_error_text[160];
};

struct CPM_STREAM {
  CPM_FS *fs;
  CPM_FILE *file;
  int64_t position;
  int64_t length;
  int writable;
  int64_t held;           // file block in buffer, -1 none
  size_t held_bytes;      // bytes the load delivered
  uint8_t *buffer;        // one block
  int error;              // a read or write failed
};

// cpm_fs.cpp
// Records a failure in the file system: the code and a text formatted like printf. Returns -1.
int cpm_fail(CPM_FS *fs, int code, const char *format, ...) __attribute__((format(printf, 3, 4)));
int cpm_claim_entry(CPM_FS *fs);                          // first free entry, or -1
// Disc block holding block k of a file, or -1. Entries count in directory order, and within each entry its
// block numbers in order; numbers outside the data area are skipped.
int64_t cpm_file_block(const CPM_FILE *file, int64_t k);
void cpm_link_entry(CPM_FILE *file, int index);
void cpm_release_entries(CPM_FILE *file);                 // frees the entries and their blocks
int cpm_allocate_block(CPM_FS *fs);                       // lowest free block (marked), or -1
int cpm_block_writable(const CPM_FS *fs, unsigned block); // inside the data area, not the directory, not shared
unsigned cpm_entry_block(const CPM_FS *fs, const uint8_t *entry, int slot);
void cpm_set_entry_block(CPM_FS *fs, uint8_t *entry, int slot, unsigned block);
int cpm_entry_records(const CPM_FS *fs, const uint8_t *entry);
void cpm_set_entry_records(CPM_FS *fs, uint8_t *entry, int index, int records);
enum { CPM_LOOKUP_SIZE = 261 };
// Finds a file by "user/name" (the listed name, or its normalised form). user gets the user number (-1 when
// the path is malformed) and normalised the normalised name (CPM_LOOKUP_SIZE bytes).
CPM_FILE *cpm_lookup(CPM_FS *fs, const char *path, int *user, char *normalised);
CPM_FILE *cpm_add_file(CPM_FS *fs, const char *display_name, int user, int attributes);
void cpm_drop_file(CPM_FILE *file);                       // unlinks it from the list (kept until unmount)

// cpm_name.cpp
void cpm_display_name(const uint8_t *entry, char *out);  // out holds 13 bytes
// Splits "user/name": 1 with the user number and the name's start, 0 when the user part is not 0-15.
int cpm_split_user(const char *path, int *user, const char **name);
// The 11 name bytes of a normalised name, with the attribute bits.
void cpm_directory_name(const char *normalised, int attributes, uint8_t *out);
int cpm_is_system_tracks(const char *name);
int cpm_attributes_of(const uint8_t *entry);
int cpm_widen_attributes(int attributes);
