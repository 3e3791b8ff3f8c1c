// Locale records, negotiation and localised paths (see locale.h).
#include "i18n/locale.h"

#include <algorithm>
#include <cctype>

namespace tarvel::i18n {
namespace {

// Casting to unsigned char before std::tolower keeps bytes above 0x7F valid arguments.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// This is the text before the first '-' or '_', lower-cased: "en-GB" gives "en" and "PT_br" gives
// "pt". A tag that is empty or starts with '-' gives "".
std::string primarySubtag(std::string_view tag) {
  const auto cut = tag.find_first_of("-_");
  return lower(tag.substr(0, cut));
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Splits "/a/b?x#y" into the path and the query-and-fragment tail.
std::pair<std::string_view, std::string_view> splitTail(std::string_view path) {
  // The path is cut at the first '?' or '#', whichever comes first, so "/a#x?y" splits at '#'.
  const auto cut = path.find_first_of("?#");
  if (cut == std::string_view::npos) return {path, {}};
  return {path.substr(0, cut), path.substr(cut)};
}

// The locale of a "/xx" prefix (xx a known locale other than Ukrainian, followed by "/" or the end
// of the path part), or nothing.
const LocaleInfo* prefixLocale(std::string_view pathPart) {
  // Only "/xx" and "/xx/..." qualify, so "/english" fails because its fourth character is not '/'.
  // A "/uk" prefix is rejected and stays an ordinary path.
  if (pathPart.size() < 3 || pathPart[0] != '/') return nullptr;
  if (pathPart.size() > 3 && pathPart[3] != '/') return nullptr;
  const LocaleInfo* info = findLocale(pathPart.substr(1, 2));
  if (info == nullptr || info->code == kBaseLocale) return nullptr;
  return info;
}

}  // namespace

const std::vector<LocaleInfo>& locales() {
  static const std::vector<LocaleInfo> table = {
      {"uk", "Українська", "uk", "uk_UA", "uk-UA"},
      {"en", "English", "en", "en_GB", "en-GB"},
      {"de", "Deutsch", "de", "de_DE", "de-DE"},
      {"pl", "Polski", "pl", "pl_PL", "pl-PL"},
  };
  return table;
}

// A linear scan returns a pointer into the function-local static table, so the pointer stays valid
// for the rest of the program.
const LocaleInfo* findLocale(std::string_view code) {
  for (const auto& l : locales()) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

bool isLocale(std::string_view code) { return findLocale(code) != nullptr; }

std::vector<std::string> localeCodes() {
  std::vector<std::string> out;
  for (const auto& l : locales()) out.emplace_back(l.code);
  return out;
}

// Tags are tried in order. A tag whose primary subtag is unavailable, and is not ru/be with
// Ukrainian available, falls through to the next tag.
std::string negotiate(const std::vector<std::string>& tags, const std::vector<std::string>& available) {
  const bool hasBase = contains(available, kBaseLocale);
  for (const auto& tag : tags) {
    const std::string primary = primarySubtag(tag);
    if (primary.empty()) continue;
    if (contains(available, primary)) return primary;
    if ((primary == "ru" || primary == "be") && hasBase) return std::string(kBaseLocale);
  }
  if (hasBase) return std::string(kBaseLocale);
  return available.empty() ? std::string() : available.front();
}

std::string localizePath(std::string_view path, std::string_view locale) {
  // A protocol-relative "//host" is returned unchanged as well.
  if (path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return std::string(path);
  auto [part, tail] = splitTail(path);
  std::string bare(part);
  // Any known prefix is stripped first: "/de" becomes "/" and "/de/x" becomes "/x".
  if (prefixLocale(part) != nullptr) {
    bare = part.size() > 3 ? std::string(part.substr(3)) : std::string("/");
  }
  // An unknown target locale gets the bare path. For example, ("/de/app?x", "pl") gives
  // "/pl/app?x" and ("/", "en") gives "/en".
  if (locale == kBaseLocale || !isLocale(locale)) return bare + std::string(tail);
  std::string out = "/" + std::string(locale);
  if (bare != "/") out += bare;
  return out + std::string(tail);
}

LocalePath splitLocalePath(std::string_view path) {
  auto [part, tail] = splitTail(path);
  const LocaleInfo* info = prefixLocale(part);
  // Without a prefix, the whole input, query and fragment included, comes back with the base
  // locale.
  if (info == nullptr) return {std::string(kBaseLocale), std::string(path)};
  std::string rest = part.size() > 3 ? std::string(part.substr(3)) : std::string("/");
  return {std::string(info->code), rest + std::string(tail)};
}

bool isUkrainianTimeZone(std::string_view timeZone) {
  if (timeZone.empty()) return true;
  static constexpr std::string_view kZones[] = {"Europe/Kyiv", "Europe/Kiev", "Europe/Uzhgorod",
                                                "Europe/Zaporozhye"};
  for (auto z : kZones) {
    if (z == timeZone) return true;
  }
  return false;
}

StartLocale chooseStartLocale(const StartLocaleInput& input) {
  const std::vector<std::string> available = input.available.empty() ? localeCodes() : input.available;
  std::string derived = negotiate(input.browserLanguages, available);
  // This records whether any browser tag's primary subtag is available, whatever negotiate() then
  // chose.
  bool browserMatched = false;
  for (const auto& tag : input.browserLanguages) {
    if (contains(available, primarySubtag(tag))) {
      browserMatched = true;
      break;
    }
  }
  // The time zone only overrides a guess that says little: English is what many browsers in
  // Ukraine and Poland report although their users read the local language.
  if (!input.timeZone.empty() && isUkrainianTimeZone(input.timeZone) && derived == "en" &&
      contains(available, "uk")) {
    derived = "uk";
  }
  // A browser with no match falls back to Ukrainian in negotiate(). For example, browser ["fr"] in
  // Europe/Warsaw gives "uk", browserMatched is false, and so the result becomes "pl".
  if (input.timeZone == "Europe/Warsaw" && (derived == "en" || !browserMatched) && contains(available, "pl")) {
    derived = "pl";
  }
  // The priority is query parameter, then stored preference, then the derived guess; negotiate()
  // takes the first one available.
  std::vector<std::string> tags;
  if (input.queryLang) tags.push_back(*input.queryLang);
  if (input.stored) tags.push_back(*input.stored);
  tags.push_back(derived);
  StartLocale result;
  result.locale = negotiate(tags, available);
  // For example, lang=ru negotiates to Ukrainian, but remember stays false because "ru" itself is
  // not available.
  result.remember = input.queryLang.has_value() && contains(available, primarySubtag(*input.queryLang)) &&
                    primarySubtag(*input.queryLang) == result.locale;
  return result;
}

}  // namespace tarvel::i18n
