// How stored versions keep their documents: brotli-compressed, because a history of full
// documents is mostly the same text over and over (a 200 kB board shrinks about tenfold). Rows
// written before compression keep their plain text and stay readable as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::server {

// The `encoding` column's values.
inline constexpr const char* kPlainEncoding = "";
inline constexpr const char* kBrotliEncoding = "br";

std::string compressDocument(std::string_view text);
// None when the bytes are not a brotli stream (a damaged row).
std::optional<std::string> decompressDocument(std::string_view bytes);

}  // namespace tarvel::server
