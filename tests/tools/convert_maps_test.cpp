// Converting NVG map packages into the maps archive of a collection.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include "collection/collection_test_util.h"
#include "tools/convert_maps.h"
#include "tools/nvg_generator.h"
#include "recording_sink.h"

using namespace collection_test;

namespace {

// A 4 by 3 image saved as PNG in memory, so no image file is needed; the handlers must be
// registered before SaveFile can write PNG.
std::string Png() {
  wxInitAllImageHandlers();
  wxImage image(4, 3);
  wxMemoryOutputStream stream;
  image.SaveFile(stream, wxBITMAP_TYPE_PNG);
  std::string bytes(stream.GetSize(), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Only the header line and a TITLE line, with CRLF endings.
std::string MapDiz(const std::string &title) { return "NVG CPC Software Archive - File_id.diz 3.10\r\nTITLE: " + title + "\r\n"; }

}  // namespace

TEST(ConvertMaps, FolderNames) {
  // A trailing bracket beginning with map, in any case, unclosed or as part of Mapper, is dropped
  // and spaces trimmed; Mapless has no bracket and stays.
  const std::pair<const char *, const char *> cases[] = {
      {"Space Rocks (map 1)", "Space Rocks"}, {"Zap (MAP)", "Zap"}, {"  Plain  ", "Plain"}, {"A (Mapper)", "A"},
      {"No (map", "No"}, {"Mapless", "Mapless"}};
  for (const auto &[title, folder] : cases) EXPECT_EQ(MapFolderName(title), folder) << title;
}

TEST(ConvertMaps, PackagesWithImagesGoIntoTheArchive) {
  Library library;
  FS_LIB *lib = library.lib();
  test_support::ScratchFolder folder;
  const std::string in = folder.File("maps");
  MakeFolders(in);
  const std::string png = Png();
  ASSERT_TRUE(nvg_test::WriteZip(lib, in + "/rocks1.zip", {{"file_id.diz", MapDiz("Space Rocks (map 1)")}, {"level1.png", png}}));
  // Titles differing only in the map bracket share one folder in the archive.
  ASSERT_TRUE(nvg_test::WriteZip(lib, in + "/rocks2.zip", {{"file_id.diz", MapDiz("Space Rocks (Map 2)")}, {"level2.png", png}}));
  ASSERT_TRUE(nvg_test::WriteZip(lib, in + "/text.zip", {{"file_id.diz", MapDiz("Words")}, {"notes.txt", "no image"}}));
  // The plain file and the zip without an image are both logged as Image not found, in name order
  // among the images found.
  ASSERT_TRUE(test_support::WriteWholeFile(in + "/plain.txt", "not a zip"));
  RecordingSink sink;
  const std::string out = folder.File("maps.zip");
  const ConvertMapsReport report = ConvertNvgMaps(lib, wxString::FromUTF8(in), wxString::FromUTF8(out), sink);
  EXPECT_TRUE(report.done) << sink.errors;
  EXPECT_EQ(report.converted, 2);
  EXPECT_EQ(sink.log, "File plain.txt: Image not found\nFound image: level1.png\nFound image: level2.png\n"
                      "File text.zip: Image not found\n");
  EXPECT_EQ(fs_test::Run("unzip -tq '" + out + "' >/dev/null"), 0);
  // Exactly one folder entry, one description and both images, with the second package's
  // description not added again.
  EXPECT_EQ(fs_test::Run("unzip -Z1 '" + out + "' | sort | tr '\\n' ' ' | grep -qx "
                         "'Space Rocks/ Space Rocks/file_id.diz Space Rocks/level1.png Space Rocks/level2.png '"),
            0);

  // Nothing with a map: no archive at all.
  const std::string none = folder.File("none.zip");
  // The path goes through maps/.. to a folder that does not exist; no archive is created.
  ConvertNvgMaps(lib, wxString::FromUTF8(folder.File("maps/../maps/none")), wxString::FromUTF8(none), sink);
  EXPECT_NE(fs_test::Run("test -e '" + none + "'"), 0);
  MakeFolders(folder.File("empty"));
  // An empty folder is a finished run even though nothing is written.
  EXPECT_TRUE(ConvertNvgMaps(lib, wxString::FromUTF8(folder.File("empty")), wxString::FromUTF8(none), sink).done);
  EXPECT_NE(fs_test::Run("test -e '" + none + "'"), 0);
}
