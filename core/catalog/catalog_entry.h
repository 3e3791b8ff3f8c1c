// One product of the catalog (a rail device, busbar, comb, source or appliance) as the built-in list
// and the online service describe it, with its names in the interface languages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel {

// The base language of the catalog: `name` is in it, and a name missing in another language falls
// back to it.
inline constexpr std::string_view kCatalogBaseLanguage = "uk";

struct CatalogOffer {
  std::optional<double> price;  // the service sends null for a product it lists without a price
  std::string currency;
  Json extra;  // further fields of the service's offer (shop, link…), kept as they came
};

struct CatalogEntry {
  std::string kind;  // a device kind, busbar, comb, appliance, or a source kind (station for a power station)
  std::string slug;
  std::string name;  // in the base language
  // Language → name. After loading it always holds the base language (copied from `name` when the
  // source gave none), so a lookup never has to special-case it.
  std::vector<std::pair<std::string, std::string>> names;
  Json spec = Json::object();
  std::vector<CatalogOffer> offers;         // service entries only
  std::optional<std::string> manufacturer;  // service entries only
  Json extra = Json::object();              // fields this version does not know, kept in order

  // The name in `language` when the entry has one (empty names count as none).
  const std::string* nameIn(std::string_view language) const;
  void setName(std::string_view language, std::string text);
};

// The entry's setting under `key`, or null when it has none.
const Json* specField(const CatalogEntry& entry, const char* key);

// The name shown in `language`: the entry's name in that language, else its base-language name.
const std::string& displayName(const CatalogEntry& entry, std::string_view language);

struct CatalogEntryRead {
  bool ok = false;
  CatalogEntry entry;
  std::string error;  // why the value is not an entry (for logs and tests)
};

// Reads one entry. Required: `kind` and `slug` as non-empty strings, `spec` an object when present
// (absent reads as empty). `name` falls back to names.uk, then to the slug, so an entry the service
// sends without a base name still shows something. Names that are not strings are ignored. A rail
// device's settings carry their own `kind`: it is filled in when missing and must match the entry's.
CatalogEntryRead readCatalogEntry(const Json& value);

// The entry as stored: kind, slug, name, names (uk, en, de, pl first), settings, offers and manufacturer
// when present, then the unknown fields.
Json catalogEntryJson(const CatalogEntry& entry);

}  // namespace tarvel
