// Reading a JPEG's frame header (see jpeg_header.h).
#include "api/jpeg_header.h"

#include <cstddef>

namespace tarvel::server {
namespace {

unsigned jpegByte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

unsigned jpegWord(std::string_view bytes, std::size_t at) {
  return (jpegByte(bytes, at) << 8) | jpegByte(bytes, at + 1);
}

// SOF0 to SOF15 carry the frame's size; C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// coding conditioning) share the range but are tables.
bool isFrameHeader(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool isStandaloneMarker(unsigned marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

JpegHeader brokenJpeg() {
  JpegHeader out;
  out.check = JpegCheck::Broken;
  return out;
}

}  // namespace

JpegHeader readJpegHeader(std::string_view bytes) {
  if (bytes.size() < 3 || jpegByte(bytes, 0) != 0xFF || jpegByte(bytes, 1) != 0xD8 ||
      jpegByte(bytes, 2) != 0xFF) {
    return {};
  }
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (jpegByte(bytes, at) != 0xFF) return brokenJpeg();  // segments follow each other exactly
    while (at < bytes.size() && jpegByte(bytes, at) == 0xFF) ++at;  // fill bytes
    if (at == bytes.size()) break;
    unsigned marker = jpegByte(bytes, at++);
    if (isStandaloneMarker(marker)) continue;
    // A second start of image, the end of image or the scan data before any frame header: the
    // size is nowhere to be read.
    if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) break;
    if (at + 2 > bytes.size()) break;
    std::size_t length = jpegWord(bytes, at);  // counts its own two bytes
    if (length < 2 || at + length > bytes.size()) break;
    if (isFrameHeader(marker)) {
      // length (2), sample precision (1), height (2), width (2), component count (1)
      if (length < 8) break;
      JpegHeader out;
      out.height = static_cast<int>(jpegWord(bytes, at + 3));
      out.width = static_cast<int>(jpegWord(bytes, at + 5));
      // A height of 0 defers to a DNL marker after the first scan; no browser-made photo does
      // that, and a card cannot be laid out without it.
      if (out.width == 0 || out.height == 0) break;
      out.check = JpegCheck::Ok;
      return out;
    }
    at += length;
  }
  return brokenJpeg();
}

}  // namespace tarvel::server
