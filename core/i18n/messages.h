// The message catalogues of the interface languages and the one lookup every text goes through:
// t(key, params) in the current locale, falling back to Ukrainian, then to the key itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/json.h"

namespace tarvel::i18n {

// Why a catalogue was refused; the catalogue in force stays as it was.
struct CatalogueLoad {
  bool ok = false;
  std::string error;  // for logs: what was wrong and where
};

// A message found by a lookup, with the locale whose catalogue held it (its plural rules apply).
struct FoundMessage {
  std::string_view text;
  std::string_view locale;
};

class Messages {
 public:
  Messages() = default;

  // Loads a locale's catalogue from JSON text, replacing what that locale had. The text must be a
  // JSON object whose leaves are all strings, and the locale one of the four; otherwise it is
  // refused and nothing changes. The catalogues come in as text: the core reads no files.
  CatalogueLoad load(std::string_view locale, std::string_view jsonText);
  // Adds the top-level namespaces of `jsonText` to a locale's catalogue (a catalogue may arrive in
  // pieces, the `app` namespace first); namespaces already present are replaced.
  CatalogueLoad merge(std::string_view locale, std::string_view jsonText);
  bool hasCatalogue(std::string_view locale) const;

  // The current locale; an unknown code is refused. Lookups fall back to Ukrainian, so a locale
  // may be current before (or without) its catalogue.
  bool setLocale(std::string_view locale);
  const std::string& locale() const { return current_; }
  std::string intlLocale() const;

  // The message for `key` with its placeholders filled: current locale, then Ukrainian, then the
  // key itself (a missing message shows its key, never fails).
  std::string t(std::string_view key, const Json& params = Json::object()) const;
  // A plural message: the form for count `n` by the plural rules of the message's locale. `{n}` and
  // `{count}` default to n when params do not set them.
  std::string t(std::string_view key, double n, const Json& params = Json::object()) const;

  // The raw message for a key (no placeholders filled, no plural chosen), in the given locale only.
  std::optional<std::string_view> raw(std::string_view locale, std::string_view key) const;
  // Lookup with the fallback chain but without formatting.
  std::optional<FoundMessage> find(std::string_view key) const;
  // Every string under `prefix` in a locale's catalogue, as key (without the prefix) → text.
  std::vector<std::pair<std::string, std::string>> strings(std::string_view locale, std::string_view prefix) const;
  // Every key of a locale's catalogue, in catalogue order.
  std::vector<std::string> keys(std::string_view locale) const;

 private:
  struct Catalogue {
    Json tree;
    std::unordered_map<std::string, std::string> flat;
    std::vector<std::string> order;
  };
  CatalogueLoad install(std::string_view locale, std::string_view jsonText, bool mergeNamespaces);
  const Catalogue* catalogue(std::string_view locale) const;

  std::map<std::string, Catalogue, std::less<>> catalogues_;
  std::string current_ = "uk";
};

// Lookups relative to one namespace, for shared modules that name their keys without it: the
// editing commands and the canvas use `editor` ("commands.noRoomOnRail" is
// "editor.commands.noRoomOnRail").
class ScopedMessages {
 public:
  ScopedMessages(const Messages& messages, std::string scope) : messages_(&messages), scope_(std::move(scope)) {}
  std::string t(std::string_view key, const Json& params = Json::object()) const;
  std::string t(std::string_view key, double n, const Json& params = Json::object()) const;
  std::string fullKey(std::string_view key) const;

 private:
  const Messages* messages_;
  std::string scope_;
};

}  // namespace tarvel::i18n
