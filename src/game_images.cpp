/*
 * Loads a game's screenshots and map pages as named images, either from loose files or from an
 * archive. Both loaders ask the resource object where the game's entry lives and normalise its
 * separators. They then read the entry through the archive's file system or from the slot folder.
 * Screenshots may be cut into equal horizontal strips, and a map may be one picture or a folder
 * whose pages are all read. Unreadable pictures produce no image rather than an error.
 */
#include "src/game_images.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "src/kestrom_archive.h"

namespace {

// No screenshot or map page comes near this; a larger entry is not read into memory.
const wxFileOffset kLargestPicture = 64 << 20;

wxImage ReadFileImage(const wxString &path) {
  // wxLogNull silences the messages wxImage would log for a bad file.
  wxLogNull quiet;
  wxImage image;
  // CanRead checks the format first, so a non-picture is skipped without a load attempt.
  if (wxImage::CanRead(path)) image.LoadFile(path);
  return image;
}

}  // namespace

wxImage ReadArchiveImage(FS_HANDLE *fs, const wxString &path) {
  wxImage image;
  FS_FILE *file = fs_open_file(fs, path.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!file) return image;
  wxMemoryOutputStream bytes;
  char chunk[16384];
  size_t got;
  // Reading stops once the buffer grows past kLargestPicture, and the check below then discards
  // the entry, so an oversized file is never decoded.
  while ((got = fs_file_read(file, chunk, sizeof chunk)) > 0 && bytes.GetLength() <= kLargestPicture)
    bytes.Write(chunk, got);
  fs_file_close(file);
  if (bytes.GetLength() > kLargestPicture) return image;
  wxMemoryInputStream input(bytes);
  wxLogNull quiet;  // a page that is not a picture is skipped
  // An empty entry gives an invalid image.
  if (input.GetSize() && wxImage::CanRead(input)) image.LoadFile(input);
  return image;
}

std::vector<GameImage> SplitGameImage(const wxImage &picture, int count, const wxString &name) {
  std::vector<GameImage> images;
  if (!picture.IsOk()) return images;
  // Example: a 300-row picture with count 3 gives three strips of 100 rows. A count of 1 or less,
  // or a picture with fewer rows than count, gives height 0 and returns the whole picture as one
  // image; rows left over by the division are dropped.
  const int height = count > 1 ? picture.GetHeight() / count : 0;
  if (height < 1) {
    images.push_back({name, picture});
    return images;
  }
  for (int strip = 0; strip < count; strip++)
    images.push_back({name, picture.GetSubImage(wxRect(0, strip * height, picture.GetWidth(), height))});
  return images;
}

std::vector<GameImage> LoadScreenshotImages(const wxGameResource &resources, const wxString &longname,
                                            const wxString &shortname, int split) {
  wxString entry;
  bool in_zip = false;
  if (!resources.Find(RESOURCE_SCREENSHOTS, longname, shortname, &entry, &in_zip)) return {};
  // Backslashes become forward slashes so the entry works both as an archive path and joined to a
  // folder.
  entry.Replace("\\", "/");
  if (in_zip) {
    const wxImage picture = ReadArchiveImage(resources.GetArchive(RESOURCE_SCREENSHOTS).GetHandle(), entry);
    // Every strip is named after the entry's file name, not its full path.
    return SplitGameImage(picture, split, ArchiveFileName(entry));
  }
  const wxString path = resources.SlotFolder(RESOURCE_SCREENSHOTS) + "/" + entry;
  return SplitGameImage(ReadFileImage(path), split, wxFileName(path).GetFullName());
}

std::vector<GameImage> LoadMapImages(const wxGameResource &resources, const wxString &title, const wxString &shortname) {
  std::vector<GameImage> images;
  wxString entry;
  bool in_zip = false;
  if (!resources.Find(RESOURCE_MAPS, title, shortname, &entry, &in_zip)) return images;
  entry.Replace("\\", "/");
  auto add = [&images](const wxString &name, const wxImage &image) {
    if (image.IsOk()) images.push_back({name, image});
  };
  if (in_zip) {
    FS_HANDLE *fs = resources.GetArchive(RESOURCE_MAPS).GetHandle();
    std::vector<wxString> pages;
    // When ForEachArchiveEntry returns false, the entry itself is read as the only page; otherwise
    // each name it reports becomes a page, joined under the entry.
    const bool folder = ForEachArchiveEntry(fs, entry, [&pages, &entry](const FS_FIND &found) {
      pages.push_back(JoinArchivePath(entry, found.name));
      return true;
    });
    if (!folder) pages.push_back(entry);
    // Pages that do not decode as pictures are left out by add.
    for (const wxString &page : pages) add(ArchiveFileName(page), ReadArchiveImage(fs, page));
    return images;
  }
  const wxString path = resources.SlotFolder(RESOURCE_MAPS) + "/" + entry;
  // A path that is not a folder is read as a single picture.
  if (!wxDirExists(path)) {
    add(wxFileName(path).GetFullName(), ReadFileImage(path));
    return images;
  }
  wxArrayString files;
  wxDir::GetAllFiles(path, &files, wxEmptyString, wxDIR_FILES);
  // Only files directly inside the folder are taken, and sorting by path puts the pages in name
  // order.
  files.Sort();
  for (const wxString &file : files) add(wxFileName(file).GetFullName(), ReadFileImage(file));
  return images;
}
