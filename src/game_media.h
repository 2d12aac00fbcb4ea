// Game media preparation: turning a package into at most two native disc images, or one snapshot, in the
// scratch folder, ready to hand to an emulator.
#pragma once

#include <wx/string.h>

#include "src/kestrom_archive.h"

// The two prepared paths, drive A and drive B; either may be empty. After a failed preparation, error says why
// (in English, for logs and the command-line tool).
struct PreparedMedia {
  wxString drive[2];
  wxString error;
};

// A name usable as one file name in the scratch folder: the characters a resource name cannot hold and those
// the host-name cleaning replaces (control characters, DEL) become "_", a name of dots only becomes "_", a
// long name is cut; "" stays "".
wxString ScratchFileName(const wxString &name);

// Prepares an opened package (kinds 0, 1, 2 and 4) into scratch, an existing native folder. name names the
// prepared images ("<name> 1.dsk"...); empty: the package's own name. Disc images copied out may not exceed
// the largest image the DSK reader accepts, and nothing may inflate past the library's inflate limit. On
// failure nothing made by this call is left behind, and media->error says why.
bool PrepareGameMedia(const KestromArchive &package, const wxString &scratch, PreparedMedia *media,
                      const wxString &name = wxString());

// The package of a record of an open collection: the folder (or file) TYPE/<long name or title>.
wxString CollectionGamePackage(CxKestromArchive &collection, unsigned int record, wxString *name);
// Prepares the record's package from an open collection.
bool PrepareCollectionGame(CxKestromArchive &collection, unsigned int record, const wxString &scratch,
                           PreparedMedia *media);

// The short 8.3 forms of the prepared paths, for emulators that are MS-DOS programs: on this platform paths
// have no short form, so they stay as they are.
void ShortPathNames(PreparedMedia *media);
