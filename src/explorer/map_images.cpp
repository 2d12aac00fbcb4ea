/*
 * Gathers a game's map pictures from the maps slot, either inside its archive or on disk.
 * LoadMapImages asks the resources for the game's entry, then reads every page under it if it is a
 * folder, or else the entry alone. Each reader returns an invalid image for anything it cannot
 * decode, and the add step drops those.
 */
#include "src/explorer/map_images.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "src/kestrom_archive.h"

namespace {

// A file of the zip read whole and decoded; an invalid image when it is not a picture.
wxImage ReadZipImage(FS_HANDLE *fs, const wxString &path) {
  wxImage image;
  FS_FILE *file = fs_open_file(fs, path.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  // A file that cannot be opened gives an invalid image.
  if (!file) return image;
  wxMemoryOutputStream bytes;
  char chunk[16384];
  size_t got;
  while ((got = fs_file_read(file, chunk, sizeof chunk)) > 0) bytes.Write(chunk, got);
  fs_file_close(file);
  wxMemoryInputStream input(bytes);
  wxLogNull quiet;  // a page that is not a picture is skipped
  // Empty data and unrecognised formats are skipped without decoding.
  if (input.GetSize() && wxImage::CanRead(input)) image.LoadFile(input);
  return image;
}

wxImage ReadFileImage(const wxString &path) {
  wxLogNull quiet;
  wxImage image;
  if (wxImage::CanRead(path)) image.LoadFile(path);
  return image;
}

}  // namespace

std::vector<MapImage> LoadMapImages(const wxGameResource &resources, const wxString &title, const wxString &shortname) {
  std::vector<MapImage> images;
  wxString entry;
  bool in_zip = false;
  if (!resources.Find(RESOURCE_MAPS, title, shortname, &entry, &in_zip)) return images;
  // Backslashes become slashes so the entry matches archive paths.
  entry.Replace("\\", "/");
  auto add = [&images](const wxString &name, const wxImage &image) {
    if (image.IsOk()) images.push_back({name, image});
  };
  if (in_zip) {
    FS_HANDLE *fs = resources.GetArchive(RESOURCE_MAPS).GetHandle();
    std::vector<wxString> pages;
    // A false result means the entry is not treated as a folder, so the entry itself becomes the
    // only page.
    const bool folder = ForEachArchiveEntry(fs, entry, [&pages, &entry](const FS_FIND &found) {
      pages.push_back(JoinArchivePath(entry, found.name));
      return true;
    });
    if (!folder) pages.push_back(entry);
    for (const wxString &page : pages) add(ArchiveFileName(page), ReadZipImage(fs, page));
    return images;
  }
  const wxString path = resources.SlotFolder(RESOURCE_MAPS) + "/" + entry;
  // A path that is not a directory is read as a single picture.
  if (!wxDirExists(path)) {
    add(wxFileName(path).GetFullName(), ReadFileImage(path));
    return images;
  }
  wxArrayString files;
  wxDir::GetAllFiles(path, &files, wxEmptyString, wxDIR_FILES);
  // Sorting the names fixes the page order on every platform.
  files.Sort();
  for (const wxString &file : files) add(wxFileName(file).GetFullName(), ReadFileImage(file));
  return images;
}
