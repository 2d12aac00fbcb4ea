/*
 * Two disc image tools that report through a ToolSink. One copies every file of a disc image into
 * a host folder. The other builds a data-format disc image from a ';'-separated list of host
 * files. It writes to a ".part" file beside the target and renames that file only after every
 * listed file was copied, so a failed run leaves no image.
 */
#include "tools/disc_tools.h"

#include <wx/tokenzr.h>

#include <cstdio>
#include <string>

#include "cpm/dsk_class.h"
#include "src/kestrom_archive.h"
#include "tools/tool_output.h"
#include "tools/tool_sink.h"

bool ExtractDiscImage(FS_LIB *lib, const wxString &image, const wxString &folder, ToolSink &sink) {
  sink.Log(wxString::Format("Extract %s -> %s\n", image, folder));
  FS_HANDLE *disc = fs_open(lib, &fs_dsk_class, nullptr, image.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  // The host folder is opened only when the disc opened, so a null out covers both failures.
  FS_HANDLE *out = disc ? fs_open(lib, &fs_host_class, nullptr, folder.wc_str(), FS_READ | FS_WRITE, nullptr) : nullptr;
  int files = 0;
  const bool ok = out && CopyTreeSorted(out, wxString(), disc, wxString(), FS_TIME_NOW, &files);
  fs_release(out);
  fs_release(disc);
  // Only open failures get an error; a failed copy shows only in the summary line.
  if (!disc) sink.Error(wxString::Format("%s is not a readable disc image", image));
  else if (!out) sink.Error(wxString::Format("Failed to open file %s", folder));
  sink.Log(wxString::Format("%s: %d files extracted\n", ok ? "Done" : "Failed", files));
  return ok;
}

bool CreateDiscImage(FS_LIB *lib, const wxString &files, const wxString &image, ToolSink &sink) {
  sink.Log(wxString::Format("Create %s\n", image));
  const std::string target = image.utf8_string(), partial = target + ".part";
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = DSK_OPTION_DATA;
  const wxString partial_name = wxString::FromUTF8(partial);
  FS_HANDLE *disc = fs_open(lib, &fs_dsk_class, nullptr, partial_name.wc_str(), FS_MODE_CREATE_WRITE, &options);
  bool ok = disc != nullptr;
  if (!ok) sink.Error(wxString::Format("Failed to open file %s", image));
  int count = 0;
  wxStringTokenizer names(files, ";");
  while (ok && names.HasMoreTokens()) {
    // Entries are trimmed and blank ones skipped, so "a.com; ;b.com;" copies two files.
    const wxString path = names.GetNextToken().Trim(true).Trim(false);
    if (path.empty()) continue;
    const wxString name = ArchiveFileName(path).Upper();
    // The first failed copy ends the loop and fails the whole image.
    ok = fs_copy_file(disc, name.wc_str(), fs_lib_root(lib), path.wc_str(), nullptr, nullptr, nullptr) == 0;
    sink.Log(wxString::Format("%s -> %s: %s\n", path, name, ok ? "OK" : "Failed"));
    if (ok) count++;
  }
  fs_release(disc);  // writes the image
  // The rename follows the release because the release writes the image. A list with no usable
  // names leaves count at 0, so it fails and the partial file is removed.
  ok = ok && count > 0 && rename(partial.c_str(), target.c_str()) == 0;
  if (!ok) remove(partial.c_str());
  sink.Log(wxString::Format("%s: %d files\n", ok ? "Done" : "Failed", count));
  return ok;
}
