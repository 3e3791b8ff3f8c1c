// One entry of a generated embedded-asset table: an absolute URL path and the file's brotli bytes.
#pragma once

#include <cstddef>
#include <span>

namespace tarvel::host::assets {

struct EmbeddedAsset {
  const char* path;             // absolute URL path, "/index.html"
  const unsigned char* data;    // brotli (RFC 7932) stream
  std::size_t compressedSize;
  std::size_t size;             // bytes after decompression
};

// The table built from the web client's build folder (or the fallback page when there is none).
std::span<const EmbeddedAsset> productAssets();

}  // namespace tarvel::host::assets
