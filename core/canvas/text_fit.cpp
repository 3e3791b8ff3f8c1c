/*
 * Estimates text width without a renderer. It decodes UTF-8 by hand and gives each code point an
 * advance from the ASCII tables, a short symbol list or a per-script average. The advances add up
 * to a width per unit of font size. fitSize divides the available room by that width. ellipsize
 * and fitLine instead cut by a character count taken with the same decoding.
 */
#include "canvas/text_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvel::canvas {
namespace {

// Advance widths of Liberation Sans (metric-compatible with Arial), in thousandths of an em, for
// the printable ASCII characters from space (32) to tilde (126).
constexpr std::uint16_t kRegular[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space … /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                                // 0 … 9
    278, 278, 584, 584, 584, 556, 1015,                                              // : … @
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                 // A … M
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                 // N … Z
    278, 278, 278, 469, 556, 333,                                                    // [ … `
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                 // a … m
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                 // n … z
    334, 260, 334, 584};                                                             // { … ~
// Same index order as kRegular: entry cp − 32 for each printable ASCII code point.
constexpr std::uint16_t kBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,
    333, 333, 584, 584, 584, 611, 975,
    722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,
    333, 278, 333, 584, 556, 333,
    556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889,
    611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500,
    389, 280, 389, 584};

// Decodes one code point at i (advancing i); malformed bytes count as one character each.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // extra is the number of continuation bytes the lead byte announces: 1 for 110xxxxx, 2 for
  // 1110xxxx and 3 for 11110xxx. A stray continuation byte or another invalid lead gives −1.
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  // ASCII, invalid leads and sequences cut off by the end of the string consume one byte and
  // return that byte's value. So "\x80" measures as the 0.6 fallback.
  if (extra <= 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  // Keeps the payload bits of the lead byte, using masks 0x1F, 0x0F and 0x07 for 1, 2 and 3 extra
  // bytes.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    // A bad continuation byte also consumes only the lead, so the next call starts on the
    // following byte.
    if ((c & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Widths are in ems. Code points not matched below fall back to 0.6, or 0.64 bold, the same
// per-character widths fitLine assumes.
double advance(char32_t cp, bool bold) {
  if (cp >= 32 && cp <= 126) return (bold ? kBold : kRegular)[cp - 32] / 1000.0;
  switch (cp) {
    case 0x00A0: return 0.278;                      // no-break space
    case 0x00B7: return bold ? 0.278 : 0.278;       // middle dot
    case 0x00B2: case 0x00B3: return 0.333;         // ² ³
    case 0x00D7: return 0.584;                      // ×
    case 0x00B0: return 0.4;                        // °
    case 0x2013: return 0.556;                      // en dash
    case 0x2014: return 1.0;                        // em dash
    case 0x2026: return 1.0;                        // …
    case 0x2018: case 0x2019: return 0.222;         // quotes
    case 0x201C: case 0x201D: case 0x201E: return 0.333;
    case 0x00AB: case 0x00BB: return 0.556;         // « »
    case 0x2192: return 1.0;                        // →
    case 0x26A0: return 0.9;                        // ⚠
    case 0x23DA: return 0.8;                        // ⏚
    case 0x0394: return bold ? 0.722 : 0.668;       // Δ
    case 0x03A9: return 0.768;                      // Ω
  }
  // Cyrillic and Latin letters with marks: close to the Latin average of their case.
  if ((cp >= 0x0410 && cp <= 0x042F) || (cp >= 0x00C0 && cp <= 0x00DE)) return bold ? 0.722 : 0.690;
  if ((cp >= 0x0430 && cp <= 0x045F) || (cp >= 0x00DF && cp <= 0x017F)) return bold ? 0.600 : 0.560;
  return bold ? 0.64 : 0.6;
}

}  // namespace

double textWidthPerUnit(std::string_view text, bool bold) {
  double w = 0;
  for (std::size_t i = 0; i < text.size();) w += advance(nextCodePoint(text, i), bold);
  return w;
}

// Empty text has zero width and keeps maxSize, while no room gives 0. Example: "C16" bold measures
// 1.834, so 11 units of room give 11 / 1.834 ≈ 6.0, below 8.5.
double fitSize(std::string_view text, double available, double maxSize, bool bold) {
  double perUnit = textWidthPerUnit(text, bold);
  if (perUnit <= 0 || available <= 0) return available <= 0 ? 0 : maxSize;
  return std::min(maxSize, available / perUnit);
}

std::size_t charCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    nextCodePoint(text, i);
    ++n;
  }
  return n;
}

// "Bath room" with n = 6 has nine characters, so the loop keeps five, "Bath ". The trailing space
// is then trimmed and "…" added. Empty text fits even n = 0 and comes back empty.
std::string ellipsize(std::string_view text, std::size_t n) {
  if (charCount(text) <= n) return std::string(text);
  if (n <= 1) return "…";
  std::size_t i = 0;
  for (std::size_t k = 0; k + 1 < n && i < text.size(); ++k) nextCodePoint(text, i);
  std::string out(text.substr(0, i));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "…";
}

std::string fitLine(std::string_view text, double width, double size, bool bold) {
  // A non-positive size would divide by zero or flip the sign, so the text comes back uncut.
  if (size <= 0) return std::string(text);
  // The cut uses an average width rather than measured widths: at regular size 10, width 65 allows
  // floor(65 / 6) = 10 characters. A negative width gives 0 characters, so "…".
  double n = std::floor(width / (size * (bold ? 0.64 : 0.6)));
  return ellipsize(text, n < 0 ? 0 : static_cast<std::size_t>(n));
}

std::string collapseSpaces(std::string_view text) {
  std::string out;
  bool space = false;
  // A space is written only before the next non-space character, and only once output exists, so
  // leading and trailing runs vanish. Other control characters are copied.
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace tarvel::canvas
