/*
 * Tests wxXBMHandler, which writes images as XBM C source and reads that form back. Save passes
 * the file name through the image option and captures the text in a string stream. The tests check
 * exact output bytes, the round trip, identifiers made from file names, rejected files, and the
 * program's own font.
 */
#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/sstream.h>

#include "code/wx/xbm_handler.h"
#include "test_support.h"

// The image is taken by value because SetOption changes it; the identifiers in the output come
// from this file name.
static std::string Save(wxImage image, const wxString &file_name) {
  wxXBMHandler handler;
  image.SetOption(wxIMAGE_OPTION_FILENAME, file_name);
  wxStringOutputStream out;
  EXPECT_TRUE(handler.SaveFile(&image, out));
  return std::string(out.GetString().utf8_str());
}

TEST(XbmHandlerTest, WritesTheCSourceFormAndReadsItBack) {
  wxImage image(10, 2);
  image.SetRGB(wxRect(0, 0, 10, 2), 255, 255, 255);
  image.SetRGB(0, 0, 0, 0, 0);      // dark: first pixel is the lowest bit
  image.SetRGB(9, 0, 20, 20, 20);   // second byte of the row, its second bit
  image.SetRGB(3, 1, 200, 10, 10);  // brightness (30*200+59*10+11*10)/100 = 67: set
  std::string text = Save(image, "/some/folder/my-font.xbm");
  // Each 10-pixel row takes two bytes, lowest bit first. Pixel 0 gives 0x01 and pixel 9 is bit 1
  // of the second byte, 0x02. Row 1 has pixel 3, giving 0x08. The '-' becomes '_', and the
  // extension joins as _xbm.
  EXPECT_EQ(text,
            "#define my_font_xbm_width 10\r\n#define my_font_xbm_height 2\r\n"
            "static const unsigned char my_font_xbm_bits[] = {\r\n0x01, 0x02, 0x08, 0x00\r\n};\r\n");

  wxXBMHandler handler;
  wxMemoryInputStream in(text.data(), text.size());
  EXPECT_TRUE(handler.CanRead(in));
  wxImage loaded;
  ASSERT_TRUE(handler.LoadFile(&loaded, in));
  EXPECT_EQ(loaded.GetSize(), wxSize(10, 2));
  // Set bits load as black (red 0) and clear bits as white (255).
  EXPECT_EQ(loaded.GetRed(0, 0), 0);
  EXPECT_EQ(loaded.GetRed(1, 0), 255);
  EXPECT_EQ(loaded.GetRed(9, 0), 0);
  EXPECT_EQ(loaded.GetRed(3, 1), 0);
}

TEST(XbmHandlerTest, IdentifiersAndBadFiles) {
  // An empty name gives "xbm", a leading digit gets an underscore in front, and any extension is
  // replaced by xbm.
  EXPECT_EQ(wxXBMHandler::Identifier(""), "xbm");
  EXPECT_EQ(wxXBMHandler::Identifier("9 lives.xbm"), "_9_lives_xbm");
  EXPECT_EQ(wxXBMHandler::Identifier("a b.png"), "a_b_xbm");

  const char *bad[] = {
      "#define x_width 16\n#define x_height 2\nstatic char x_bits[] = {0x01};\n",  // too few bytes
      "#define x_width 99999\n#define x_height 2\n{0x00}",                          // side too large
      "#define x_height 2\n{0x00, 0x00}",                                           // no width
  };
  for (const char *text : bad) {
    wxXBMHandler handler;
    wxMemoryInputStream in(text, strlen(text));
    wxImage image;
    EXPECT_FALSE(handler.LoadFile(&image, in)) << text;
  }
}

TEST(XbmHandlerTest, ReadsTheProgramsFont) {
  wxXBMHandler handler;
  std::string font = test_support::ReadWholeFile(std::string(KESTROM_SOURCE_DIR) + "/res/art/cpcfont.xbm");
  wxMemoryInputStream in(font.data(), font.size());
  wxImage image;
  ASSERT_TRUE(handler.LoadFile(&image, in));
  // The font is expected as one strip 768 wide and 8 high.
  EXPECT_EQ(image.GetSize(), wxSize(768, 8));
}
