// Reading a PNG's image header (see png_header.h).
#include "api/png_header.h"

#include <cstddef>

namespace tarvel::server {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Length 0, type IEND and the CRC of an empty IEND chunk: every complete PNG ends with these.
constexpr std::string_view kPngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
// The PNG format's own bound on either side of the image.
constexpr int64_t kPngMaxSide = 0x7FFFFFFF;

int64_t pngWord(std::string_view bytes, std::size_t at) {
  int64_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

PngHeader readPngHeader(std::string_view bytes) {
  PngHeader out;
  if (bytes.substr(0, kPngSignature.size()) != kPngSignature) return out;
  out.check = PngCheck::Broken;
  // Signature (8), then the IHDR chunk: length 13, type, width, height, five bytes, CRC.
  constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4;
  if (bytes.size() < kHeaderEnd + kPngEnd.size()) return out;
  if (pngWord(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return out;
  int64_t width = pngWord(bytes, 16);
  int64_t height = pngWord(bytes, 20);
  if (width <= 0 || height <= 0 || width > kPngMaxSide || height > kPngMaxSide) return out;
  if (bytes.substr(bytes.size() - kPngEnd.size()) != kPngEnd) return out;
  out.check = PngCheck::Ok;
  out.width = width;
  out.height = height;
  return out;
}

}  // namespace tarvel::server
