// Numeric-aware, locale-tailored collation (see collation.h).
//
// Each text becomes three keys compared in turn: the primary key (which letter, digit value or
// symbol), the secondary key (accents) and the tertiary key (case). A letter with an accent shares
// its base letter's primary weight unless the language counts it as a letter of its own (Polish
// ą, ć, ę, ł, ń, ó, ś, ź, ż; Ukrainian ґ, є, і, ї, й), which then follows its base letter.
#include "i18n/collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvel::i18n {
namespace {

char32_t collationCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return b0 < 0x80 ? b0 : 0xFFFD;
  }
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// Weight bands of the primary key, in the order the root collation puts the groups.
constexpr std::uint32_t kSpaceBand = 0x100;
constexpr std::uint32_t kPunctBand = 0x200;
constexpr std::uint32_t kDigitBand = 0x10000;  // + digit count, then one weight per digit
constexpr std::uint32_t kLatinBand = 0x20000;
constexpr std::uint32_t kGreekBand = 0x30000;
constexpr std::uint32_t kCyrillicBand = 0x40000;
// Ukrainian puts its own script first: Cyrillic letters sort before Latin and Greek ones.
constexpr std::uint32_t kCyrillicFirstBand = 0x18000;
constexpr std::uint32_t kOtherBand = 0x100000;

// A Latin letter reduced to its base letter (lower case) with an accent mark number.
struct LatinLetter {
  char base = 0;
  std::uint8_t accent = 0;
  bool upper = false;
};

LatinLetter latinLetter(char32_t c) {
  if (c >= 'a' && c <= 'z') return {static_cast<char>(c), 0, false};
  if (c >= 'A' && c <= 'Z') return {static_cast<char>(c + 32), 0, true};
  // Latin-1 letters À..ÿ: base letters in code point order (× and ÷ are not letters).
  static constexpr std::string_view kLatin1 = "aaaaaaaceeeeiiiidnooooo*ouuuuyts";
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    const bool up = c < 0xE0;
    const std::size_t k = (c - (up ? 0xC0 : 0xE0));
    if (c == 0xDF) return {'s', 9, false};  // ß: ss at the secondary level
    if (c == 0xFF) return {'y', 5, false};
    return {kLatin1[k], static_cast<std::uint8_t>(1 + k % 8), up};
  }
  // Latin Extended-A: capital and small letters in pairs.
  static constexpr std::string_view kExtA =
      "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
  if (c >= 0x100 && c <= 0x17F) {
    const std::size_t k = c - 0x100;
    const char base = k < kExtA.size() ? kExtA[k] : 'z';
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool up = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
    return {base, static_cast<std::uint8_t>(20 + k / 2 % 60), up};
  }
  return {};
}

// Letters some languages treat as letters of their own, each sorted right after its base letter.
bool ownLatinLetter(std::string_view locale, char32_t lowerLetter) {
  // ł, đ and ø are letters of their own everywhere (no decomposition to a base letter).
  if (lowerLetter == 0x142 || lowerLetter == 0x111 || lowerLetter == 0xF8) return true;
  if (locale == "pl") {
    static constexpr std::array<char32_t, 8> kPolish = {0x105, 0x107, 0x119, 0x144, 0xF3, 0x15B, 0x17A, 0x17C};
    return std::find(kPolish.begin(), kPolish.end(), lowerLetter) != kPolish.end();
  }
  return false;
}

char32_t lowerLatin(char32_t c, const LatinLetter& l) {
  if (!l.upper) return c;
  if (c < 0x100) return c + 32;
  const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  return oddUpper ? c + 1 : c + 1;
}

// The Cyrillic alphabet as one order: Ukrainian, with the letters of the neighbouring alphabets
// placed where their own alphabets put them.
constexpr std::u32string_view kCyrillicOrder =
    U"абвгґдђѓеєёжзѕиіїйјклљмнњопрстћќуўфхцчџшщъыьэюя";

struct CyrillicLetter {
  std::uint32_t primary = 0;
  std::uint8_t accent = 0;
  bool upper = false;
  bool found = false;
};

CyrillicLetter cyrillicLetter(std::string_view locale, char32_t c) {
  bool upper = false;
  if (c >= 0x410 && c <= 0x42F) {
    c += 32;
    upper = true;
  } else if (c >= 0x400 && c <= 0x40F) {
    c += 80;
    upper = true;
  } else if (c == 0x490) {
    c = 0x491;
    upper = true;
  }
  std::uint8_t accent = 0;
  // Outside Ukrainian, й, ї and ё are the base letter with a mark, as the root order has them.
  if (locale != "uk") {
    if (c == U'й') c = U'и', accent = 1;
    else if (c == U'ї') c = U'і', accent = 2;
    else if (c == U'ё') c = U'е', accent = 3;
  }
  const auto pos = kCyrillicOrder.find(c);
  if (pos == std::u32string_view::npos) return {};
  const std::uint32_t band = locale == "uk" ? kCyrillicFirstBand : kCyrillicBand;
  return {band + static_cast<std::uint32_t>(pos) * 2, accent, upper, true};
}

struct CollationKeys {
  std::vector<std::uint32_t> primary;
  std::vector<std::uint8_t> secondary;
  std::vector<std::uint8_t> tertiary;
};

CollationKeys collationKeys(std::string_view locale, std::string_view text) {
  CollationKeys keys;
  keys.primary.reserve(text.size() + 4);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = collationCodePoint(text, i);
    if (c >= '0' && c <= '9') {
      // A run of digits weighs by its value: leading zeros drop out, then more digits weigh more.
      std::size_t end = start;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      std::size_t first = start;
      while (first + 1 < end && text[first] == '0') ++first;
      keys.primary.push_back(kDigitBand + static_cast<std::uint32_t>(end - first));
      for (std::size_t k = first; k < end; ++k) keys.primary.push_back(kDigitBand + 0x1000 + (text[k] - '0'));
      keys.secondary.push_back(static_cast<std::uint8_t>(first - start));
      i = end;
      continue;
    }
    if (const LatinLetter l = latinLetter(c); l.base != 0) {
      const char32_t lowerC = lowerLatin(c, l);
      std::uint32_t primary = kLatinBand + static_cast<std::uint32_t>(l.base - 'a') * 64;
      std::uint8_t accent = l.accent;
      if (ownLatinLetter(locale, lowerC)) {
        primary += 1 + (lowerC & 0x1F);
        accent = 0;
      }
      keys.primary.push_back(primary);
      if (c == 0xDF) keys.primary.push_back(primary);  // ß weighs as ss
      keys.secondary.push_back(accent);
      keys.tertiary.push_back(l.upper ? 1 : 0);
      continue;
    }
    if (const CyrillicLetter l = cyrillicLetter(locale, c); l.found) {
      keys.primary.push_back(l.primary);
      keys.secondary.push_back(l.accent);
      keys.tertiary.push_back(l.upper ? 1 : 0);
      continue;
    }
    if (c >= 0x391 && c <= 0x3C9) {
      const bool upper = c <= 0x3A9;
      keys.primary.push_back(kGreekBand + (upper ? c + 32 : c));
      keys.secondary.push_back(0);
      keys.tertiary.push_back(upper ? 1 : 0);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x202F || c == 0x2009) {
      keys.primary.push_back(kSpaceBand);
      continue;
    }
    if (c < 0x80 || (c >= 0x2000 && c <= 0x206F) || (c >= 0xA0 && c < 0xC0) || c == 0xD7 || c == 0xF7) {
      keys.primary.push_back(kPunctBand + c);
      continue;
    }
    keys.primary.push_back(kOtherBand + c);
  }
  return keys;
}

template <class T>
int compareKeys(const std::vector<T>& a, const std::vector<T>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

int collate(std::string_view locale, std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const CollationKeys ka = collationKeys(locale, a);
  const CollationKeys kb = collationKeys(locale, b);
  if (int r = compareKeys(ka.primary, kb.primary)) return r;
  if (int r = compareKeys(ka.secondary, kb.secondary)) return r;
  return compareKeys(ka.tertiary, kb.tertiary);
}

}  // namespace tarvel::i18n
