// The interface languages: their records, choosing one from what a browser offers, and the
// language prefix of page paths (/en/app, /de, ...; Ukrainian has none).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::i18n {

struct LocaleInfo {
  std::string_view code;      // uk, en, de, pl
  std::string_view name;      // as shown in the language picker, in its own language
  std::string_view hreflang;  // the page's language attribute
  std::string_view og;        // social-card locale
  std::string_view intl;      // the tag handed to number, date and plural formatting
};

// Ukrainian is the base language: always present, the fallback of every lookup, and the language
// of paths without a prefix. The order is the order of the language picker.
inline constexpr std::string_view kBaseLocale = "uk";
const std::vector<LocaleInfo>& locales();
const LocaleInfo* findLocale(std::string_view code);
bool isLocale(std::string_view code);
std::vector<std::string> localeCodes();

// The locale a list of language tags asks for (e.g. a browser's preferred languages): the first
// tag whose primary subtag is available wins; Russian and Belarusian readers get Ukrainian. With
// no match, Ukrainian when available, else the first available locale ("" when none is).
std::string negotiate(const std::vector<std::string>& tags, const std::vector<std::string>& available);

// `path` moved into `locale`: any language prefix is stripped, Ukrainian gets the bare path and the
// others "/xx" in front ("/" becomes "/de"). Query and fragment stay attached. Strings that are not
// site paths (no leading "/", or a protocol-relative "//host") come back unchanged.
std::string localizePath(std::string_view path, std::string_view locale);

struct LocalePath {
  std::string locale;
  std::string path;
};
// The locale a path's prefix names and the path without it (at least "/"); Ukrainian and the
// path unchanged when it has no prefix of a known non-Ukrainian locale.
LocalePath splitLocalePath(std::string_view path);

// Time zones of Ukraine. An unknown time zone (empty) counts as Ukrainian: the product's home
// market gets its defaults when the browser will not say.
bool isUkrainianTimeZone(std::string_view timeZone);

// What the page knows when it starts: the `lang` query parameter, the remembered preference, the
// browser's languages and time zone.
struct StartLocaleInput {
  std::optional<std::string> queryLang;
  std::optional<std::string> stored;
  std::vector<std::string> browserLanguages;
  std::string timeZone;
  std::vector<std::string> available;  // empty means every locale
};
struct StartLocale {
  std::string locale;
  bool remember = false;  // true only when the query parameter decided it
};
StartLocale chooseStartLocale(const StartLocaleInput& input);

}  // namespace tarvel::i18n
