// The two disc-image tools: every file of a disc image into a folder, and a new "Data" disc image from a list
// of files.
#pragma once

#include <wx/string.h>

#include "fs/fs.h"

class ToolSink;

// Copies the files of the image (user areas as folders "1" to "15") into the existing folder. True when all
// were copied.
bool ExtractDiscImage(FS_LIB *lib, const wxString &image, const wxString &folder, ToolSink &sink);
// Writes a new image holding the files, given separated by ";", under their CP/M names. The image is written
// only when every file fits.
bool CreateDiscImage(FS_LIB *lib, const wxString &files, const wxString &image, ToolSink &sink);
