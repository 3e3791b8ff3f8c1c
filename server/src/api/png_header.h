// What the service checks of an uploaded preview picture before keeping it: that the bytes are a
// PNG (the eight-byte signature, whatever the file was called), that its first chunk is the image
// header with a plausible size, and that the file ends with the closing chunk, so that an upload
// cut short is not kept. Nothing is decoded.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvel::server {

enum class PngCheck {
  Ok,
  NotPng,  // the bytes do not begin with the PNG signature
  Broken,  // they do, but the image header or the closing chunk is missing or wrong
};

struct PngHeader {
  PngCheck check = PngCheck::NotPng;
  int64_t width = 0;  // pixels, from the image header; set only when Ok
  int64_t height = 0;
};

PngHeader readPngHeader(std::string_view bytes);

}  // namespace tarvel::server
