// What the service checks of an uploaded photo before keeping it: that the bytes are a JPEG (the
// start-of-image marker FF D8 FF, whatever the file was called) and the pixel size written in its
// frame header, which the photo records carry so that the client can lay out the card before the
// image has loaded. Nothing is decoded.
#pragma once

#include <string_view>

namespace tarvel::server {

enum class JpegCheck {
  Ok,
  NotJpeg,  // the bytes do not begin with a JPEG start of image
  Broken,   // they do, but no usable frame header comes before the image data or the end
};

struct JpegHeader {
  JpegCheck check = JpegCheck::NotJpeg;
  int width = 0;   // pixels, from the frame header; set only when Ok
  int height = 0;
};

// Walks the marker segments from the start of image to the first frame header (SOF0 to SOF15
// but for the table markers DHT, JPG and DAC among them).
JpegHeader readJpegHeader(std::string_view bytes);

}  // namespace tarvel::server
