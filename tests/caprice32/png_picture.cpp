/*
 * Decodes a PNG file through libpng's simplified API into tightly packed 8-bit RGB; a file that
 * cannot be opened or decoded gives a Picture of width 0.
 */
#include "png_picture.h"

#include <png.h>

namespace cpc_test {

Picture ReadPng(const std::string &path) {
  Picture picture;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return picture;
  png.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) return Picture{};
  picture.width = int(png.width);
  picture.height = int(png.height);
  return picture;
}

}  // namespace cpc_test
