// Case folding and normalisation of search text (see catalog_search.h).
#include "catalog/catalog_search.h"

#include "json/json.h"

#include <cstdint>

namespace tarvel {
namespace {

// One code point read from UTF-8; `length` 0 means the byte at the position is not the start of a
// valid sequence.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

CodePoint decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return {};
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len};
}

char32_t lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // À…Þ except ×
  if (c == 0x130) return 'i';                     // İ
  if (c >= 0x100 && c <= 0x137) return c | 1;    // Ā…ķ: pairs, capital even (Ą, Ć, Ę…)
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;  // Ĺ…ň: capital odd (Ł, Ń)
  if (c >= 0x14A && c <= 0x177) return c | 1;                // Ŋ…ŷ: capital even (Ś, Š…)
  if (c == 0x178) return 0xFF;                               // Ÿ
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;  // Ź, Ż, Ž
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek capitals
  if (c >= 0x400 && c <= 0x40F) return c + 80;                // Ѐ…Џ (Є, І, Ї)
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // А…Я
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return c | 1;  // Ґ and the rest
  if (c == 0x1E9E) return 0xDF;                                                 // ẞ
  return c;
}

char32_t upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 32;             // à…þ except ÷
  if (c >= 0x100 && c <= 0x137) return c & ~char32_t{1};     // ā…ķ: pairs, small odd (ą, ć, ę…)
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;  // ĺ…ň: small even (ł, ń)
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};     // ŋ…ŷ: small odd (ś, š…)
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;  // ź, ż, ž
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;  // Greek small letters
  if (c >= 0x430 && c <= 0x44F) return c - 32;                // а…я
  if (c >= 0x450 && c <= 0x45F) return c - 80;                // ѐ…џ (є, і, ї)
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return c & ~char32_t{1};  // ґ and the rest
  return c;
}

bool isApostrophe(char32_t c) {
  return c == 0x27 || c == 0x60 || c == 0xB4 || c == 0x2BC || c == 0x2018 || c == 0x2019 || c == 0x2032 ||
         c == 0xFF07;
}

bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x2007 ||
         c == 0x202F || c == 0x2009 || c == 0x200A || c == 0x3000 || c == 0xFEFF;
}

// Every letter through `map`; bytes that are not valid UTF-8 pass unchanged.
template <class Map>
std::string mapLetters(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    CodePoint cp = decode(s, i);
    if (cp.length == 0) {
      out.push_back(s[i++]);
      continue;
    }
    appendUtf8(out, map(cp.value));
    i += cp.length;
  }
  return out;
}

}  // namespace

std::string lowerCaseText(std::string_view s) { return mapLetters(s, lower); }

std::string upperCaseText(std::string_view s) { return mapLetters(s, upper); }


std::string normalizeSearchText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < s.size();) {
    CodePoint cp = decode(s, i);
    if (cp.length == 0) {
      if (pendingSpace && !out.empty()) out.push_back(' ');
      pendingSpace = false;
      out.push_back(s[i++]);
      continue;
    }
    i += cp.length;
    if (isSpace(cp.value)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.empty()) out.push_back(' ');
    pendingSpace = false;
    appendUtf8(out, isApostrophe(cp.value) ? U'\'' : lower(cp.value));
  }
  return out;
}

bool searchTextContains(std::string_view haystack, std::string_view normalizedQuery) {
  if (normalizedQuery.empty()) return true;
  return normalizeSearchText(haystack).find(normalizedQuery) != std::string::npos;
}

}  // namespace tarvel
