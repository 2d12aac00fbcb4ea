/*
 * Copies each NVG map package whose description gives a usable title and whose root holds a
 * decodable image into a folder of the output named after that title. Input files are visited in
 * name order; each is opened as a zip, its file_id.diz is loaded, and the first root file that
 * decodes as an image decides that the package qualifies. Qualifying packages are copied whole
 * into the ToolOutput target, which is committed only for an uncancelled run that converted
 * something. Per-file outcomes and progress go to the sink.
 */
#include "tools/convert_maps.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "src/file_diz.h"
#include "src/kestrom_archive.h"
#include "tools/collection_text.h"
#include "tools/tool_output.h"
#include "tools/tool_sink.h"

namespace {

// Image files larger than this are not tried.
constexpr int64_t kMaxImageBytes = 64 << 20;

// Reads the whole file into memory and lets wxImage try each registered handler; empty files and
// files over 64 MiB are refused before opening. A short read counts as no image, and wxLogNull
// silences the messages that failed decodes would log.
bool LoadsAsImage(FS_HANDLE *fs, const wxString &name, int64_t size) {
  if (size <= 0 || size > kMaxImageBytes) return false;
  FS_FILE *file = fs_open_file(fs, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!file) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  const bool read = fs_file_read(file, bytes.data(), bytes.size()) == bytes.size();
  fs_file_close(file);
  if (!read) return false;
  wxLogNull quiet;
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  return image.LoadFile(stream) && image.IsOk();
}

// The first file of the package's root, in name order, that loads as an image; "" when none does.
wxString FindImage(FS_HANDLE *package) {
  std::vector<FS_FIND> entries;
  ForEachArchiveEntry(package, wxString(), [&](const FS_FIND &entry) {
    if (!(entry.attributes & FS_ATTR_FOLDER)) entries.push_back(entry);
    return true;
  });
  // wcscmp compares code units, so "B.png" sorts before "a.png"; sorting makes the reported image
  // independent of the order in which the archive lists its entries.
  std::sort(entries.begin(), entries.end(),
            [](const FS_FIND &a, const FS_FIND &b) { return wcscmp(a.name, b.name) < 0; });
  for (const FS_FIND &entry : entries)
    if (LoadsAsImage(package, entry.name, entry.size)) return entry.name;
  return wxString();
}

}  // namespace

wxString MapFolderName(const wxString &title) {
  // Only the position is taken from the upper-cased copy. For "Space Rocks (Map 1)", " (MAP" is
  // found at 11, and Left(11) gives "Space Rocks".
  const int map = title.Upper().Find(" (MAP");
  wxString name = map == wxNOT_FOUND ? title : title.Left(static_cast<size_t>(map));
  return name.Trim(true).Trim(false);
}

ConvertMapsReport ConvertNvgMaps(FS_LIB *lib, const wxString &input, const wxString &output, ToolSink &sink) {
  ConvertMapsReport report;
  // A missing PNG handler means no handlers are registered yet; registering them all lets
  // LoadsAsImage recognise every supported format.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  FS_HANDLE *in = fs_open(lib, &fs_host_class, nullptr, input.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  ToolOutput target(lib, output, input, true);
  wxString why;
  // Begin is skipped when the input could not be opened, so that case produces the same "Failed"
  // error and no output.
  FS_HANDLE *out = in ? target.Begin(&why) : nullptr;
  if (!out) {
    fs_release(in);
    sink.Error("Failed" + (why.empty() ? wxString() : ": " + why));
    return report;
  }
  std::vector<FS_FIND> entries;
  ForEachArchiveEntry(in, wxString(), [&](const FS_FIND &entry) {
    if (!(entry.attributes & (FS_ATTR_FOLDER | FS_ATTR_LINK))) entries.push_back(entry);
    return true;
  });
  std::sort(entries.begin(), entries.end(),
            [](const FS_FIND &a, const FS_FIND &b) { return wcscmp(a.name, b.name) < 0; });
  bool ok = true;
  // Cancelling sets ok to false, which later stops the output from being committed.
  for (size_t i = 0; i < entries.size() && ok; i++) {
    if (sink.Cancelled()) {
      ok = false;
      break;
    }
    const wxString name(entries[i].name);
    report.packages++;
    FS_HANDLE *package = fs_open(lib, &fs_zip_class, in, name.wc_str(), FS_MODE_READ_EXISTING, nullptr);
    CFileDiz description;
    wxString image, folder;
    if (package && description.Load(package)) {
      // An empty folder name skips the image search, so the package is logged as having no image.
      folder = PackageFolderName(MapFolderName(description.Get(DIZ_TITLE)), 128);
      if (!folder.empty()) image = FindImage(package);
    }
    if (!image.empty()) {
      // The folder is created only when absent, so two packages with the same title both copy into
      // one folder.
      if (fs_stat(out, folder.wc_str(), nullptr) != 0) fs_make_folder(out, folder.wc_str(), FS_TIME_NOW);
      if (CopyTreeSorted(out, folder, package, wxString(), FS_TIME_NOW, nullptr)) {
        report.converted++;
        sink.Log(wxString::Format("Found image: %s\n", image));
      } else {
        sink.Log(wxString::Format("File %s: cannot copy\n", name));
      }
    } else {
      sink.Log(wxString::Format("File %s: Image not found\n", name));
    }
    fs_release(package);
    sink.Progress(static_cast<long>(i + 1), static_cast<long>(entries.size()));
  }
  fs_release(in);
  // For a full run that converted nothing, done is still true even though no archive is written.
  report.done = target.Commit(ok && report.converted > 0, time(nullptr)) || (ok && report.converted == 0);
  return report;
}
