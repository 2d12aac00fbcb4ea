// The engines' screenshot handler: the save-image dialog's choice, the colour reduction of formats with few
// colours and the texts stored with the picture.
#include <wx/wfstream.h>

#include <set>
#include <vector>

#include "code/wx/image_save.h"
#include "loader_harness.h"
#include "src/loader/engine_host.h"

using namespace harness;

namespace {

// A picture of many colours: every pixel differs from its neighbours.
std::vector<uint8_t> Gradient(int width, int height) {
  // Three bytes per pixel, red then green then blue; the size_t casts keep width times height from
  // overflowing int.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
    // Each channel is built from the pixel index with its own step and wraps on the uint8_t cast;
    // for pixel 40, red is 280 mod 256 = 24, green 40/3 = 13 and blue 560 mod 256 = 48.
    rgb[pixel * 3] = uint8_t(pixel * 7);
    rgb[pixel * 3 + 1] = uint8_t(pixel / 3);
    rgb[pixel * 3 + 2] = uint8_t(pixel * 13 + 40);
  }
  return rgb;
}

// Counts distinct colours by packing each pixel's RGB bytes into one 24-bit key in a set; wxImage
// data holds three bytes per pixel with no alpha.
size_t Colours(const wxImage &image) {
  std::set<unsigned> colours;
  const unsigned char *data = image.GetData();
  for (int pixel = 0; pixel < image.GetWidth() * image.GetHeight(); ++pixel)
    colours.insert(unsigned(data[pixel * 3]) << 16 | unsigned(data[pixel * 3 + 1]) << 8 | data[pixel * 3 + 2]);
  return colours.size();
}

class Screenshot : public ::testing::Test {
 protected:
  // The chooser set in Save captures references into that call, so it is cleared after every test.
  void TearDown() override { SetImageFileChooser(nullptr); }

  // Saves through the handler with the dialog answering `name` in `format`.
  bool Save(const std::string &name, ImageSaveFormat format) {
    // The lambda captures name and format by reference, so it is only good while Save runs.
    SetImageFileChooser([&](const wxString &, wxString *path, ImageSaveFormat *chosen) {
      *path = wxString::FromUTF8(m_files.File(name));
      *chosen = format;
      // Returning true accepts the dialog; the cancel case below returns false instead.
      return true;
    });
    const std::vector<uint8_t> rgb = Gradient(64, 48);
    return SaveEngineScreenshot(64, 48, rgb.data(), "screen.png", "Caprice32 Screen Snapshot");
  }

  Files m_files;
};

}  // namespace

TEST_F(Screenshot, FormatsWithFewColoursAreReduced) {
  struct Case {
    const char *name;
    ImageSaveFormat format;
    size_t most_colours;
  } cases[] = {{"shot.gif", IMAGE_GIF, 256}, {"shot.xbm", IMAGE_XBM, 2}, {"shot.bmp", IMAGE_BMP, 64 * 48}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Save(c.name, c.format));
    wxImage saved(wxString::FromUTF8(m_files.File(c.name)));
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(saved.GetSize(), wxSize(64, 48));
    EXPECT_LE(Colours(saved), c.most_colours);
    // At least two colours proves the reduction did not flatten the picture to one colour, even
    // for two-colour XBM.
    EXPECT_GT(Colours(saved), 1u);
  }
}

TEST_F(Screenshot, GifKeepsTheSoftwareAsItsComment) {
  ASSERT_TRUE(Save("shot.gif", IMAGE_GIF));
  wxImage saved(wxString::FromUTF8(m_files.File("shot.gif")));
  EXPECT_EQ(saved.GetOption(wxIMAGE_OPTION_GIF_COMMENT), SoftwareText());
  EXPECT_TRUE(SoftwareText().StartsWith("Kestrom ")) << SoftwareText();
}

TEST_F(Screenshot, CancelledOrUnwritableSavesNothing) {
  SetImageFileChooser([](const wxString &, wxString *, ImageSaveFormat *) { return false; });
  const std::vector<uint8_t> rgb = Gradient(8, 8);
  EXPECT_FALSE(SaveEngineScreenshot(8, 8, rgb.data(), "screen.png", "title"));
  // Saving into a folder that does not exist must fail, and the next line checks the folder was
  // not created.
  EXPECT_FALSE(Save("no such folder/shot.png", IMAGE_PNG));
  EXPECT_FALSE(wxFileName::DirExists(wxString::FromUTF8(m_files.File("no such folder"))));
  // A zero width is refused before any dialog or file.
  EXPECT_FALSE(SaveEngineScreenshot(0, 8, rgb.data(), "screen.png", "title"));
}
