// The "dsk" file-system class: the CP/M files of a DSK image as a file system of the library (default
// extension "dsk", separator "/"). Files of user 0 lie at the root, files of user n in folder "n"; the
// reserved tracks are the file SYSTEMTRACKS. A changed image is written back when the file system closes.
//
// Open by path: with FS_EXISTING the image is read (writable only when FS_WRITE is asked too); otherwise a blank
// image is made, its layout from FS_OPTIONS::format (DSK_OPTION_*). Mount: the image is read from an open file
// and is read-only when that file or a file system holding it is.
#pragma once

#include "fs/fs.h"

extern const FS_CLASS fs_dsk_class;

enum {
  DSK_OPTION_DATA = 0,         // a "Data" image of 40 tracks
  DSK_OPTION_DATA_42 = 2,      // a "Data" image of 42 tracks
  DSK_OPTION_SYSTEM = 3,       // a "System" image of 40 tracks
};

// Builds a disc image at image_path (in the root file system) from the files of an open archive file system:
// a "System" image when the archive holds SYSTEMTRACKS (it fills the reserved tracks), else a "Data" image; every
// other file lands under its 8.3 name, files in folders 1-15 in those user areas. overwrite: a later archive
// entry with the same 8.3 name replaces an earlier one. Gives the open image file system (closing it writes the
// image), or null: then no image file is left behind.
FS_HANDLE *dsk_build_from_archive(FS_LIB *lib, FS_HANDLE *archive, const wchar_t *image_path, int overwrite);

// The same from the program's zip resource of that name (type "ZIP"), such as "CPM", "BENT" or "KESTROM".
// Null when the resource is missing or the image cannot be built.
FS_HANDLE *dsk_build_builtin(FS_LIB *lib, const wchar_t *resource_name, const wchar_t *image_path, int overwrite);

// The loader's drive locations written as a name in angle brackets ("<CPM>"): builds the disc of that resource
// name, upper-cased, as <temporary folder>/<NAME>.dsk, rebuilding an older one, and gives its path in image_path.
// 1 built, 0 when the location is not such a name, -1 when the disc cannot be built (missing resource).
int dsk_build_location(FS_LIB *lib, const wchar_t *location, wchar_t *image_path, size_t size);
