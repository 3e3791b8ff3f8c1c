// Text cleaning for commands (see text_rules.h).
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Decodes the code point at `i` and its length in bytes; a broken sequence counts as one byte.
char32_t decode(std::string_view s, std::size_t i, std::size_t& length) {
  // Multi-byte example: E2 80 A8 gives (0xE2 & 0x0F) = 2, then 2<<6 | 0 = 0x80, then 0x80<<6 |
  // 0x28 = 0x2028, the line separator, with length 3.
  const auto b0 = static_cast<unsigned char>(s[i]);
  length = 1;
  if (b0 < 0x80) return b0;
  // A lone continuation byte (0x80 to 0xBF) needs no extra bytes, so it becomes U+FFFD.
  const std::size_t extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  if (extra == 0) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    // A sequence cut off by the end of the text also becomes U+FFFD, and `length` stays 1, so
    // callers advance one byte.
    if (i + k >= s.size()) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  length = extra + 1;
  return c;
}

bool isSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string trimText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last non-space byte
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const char32_t c = decode(text, i, n);
    if (!isSpace(c)) {
      if (!any) begin = i;
      any = true;
      end = i + n;
    }
    i += n;
  }
  // Empty or all-space input gives an empty string. `end` is the byte end of the last non-space
  // code point, so multi-byte characters are kept whole.
  return any ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string collapseWhitespace(std::string_view text) {
  std::string out;
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const char32_t c = decode(text, i, n);
    if (isSpace(c)) {
      // Spaces before the first kept character set nothing, and a trailing run is never flushed,
      // so the result is also trimmed.
      pendingSpace = !out.empty();
    } else {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::size_t textLength(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const char32_t c = decode(text, i, n);
    // Code points above 0xFFFF take a surrogate pair. A broken byte counts as one unit.
    units += c > 0xFFFF ? 2 : 1;
    i += n;
  }
  return units;
}

}  // namespace tarvel::editing
