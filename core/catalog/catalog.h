// The catalog: the built-in list of products that ships with the editor, the overlay the online
// service may lay over it, lookups by slug and by settings, and the price offer of an entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_entry.h"
#include "json/json.h"

namespace tarvel {

// A list of entries in catalog order with unique slugs. A value: building one indexes it, and the
// index travels with copies.
class Catalog {
 public:
  Catalog() = default;
  // Keeps the first entry of each slug; later duplicates are dropped (counted in `duplicates`).
  explicit Catalog(std::vector<CatalogEntry> entries);

  const std::vector<CatalogEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::size_t duplicates() const { return duplicates_; }

  // The entry with this slug, or null.
  const CatalogEntry* find(std::string_view slug) const;

 private:
  std::vector<CatalogEntry> entries_;
  std::unordered_map<std::string, std::size_t> bySlug_;
  std::size_t duplicates_ = 0;
};

// The text of the built-in catalog (assets/catalog/builtin.json, compiled into the core).
std::string_view builtinCatalogText();

struct CatalogLoad {
  bool ok = false;
  Catalog catalog;
  std::string error;         // the first problem, when not ok
  std::size_t skipped = 0;   // entries left out because they were not valid entries
};

// Reads a JSON list of entries. Unreadable text or a value that is not a list is a failure; an
// element that is not a valid entry is skipped and counted.
CatalogLoad loadCatalog(std::string_view jsonText);
CatalogLoad catalogFromJson(const Json& list);

// The built-in catalog, read once on first use and shared afterwards.
const Catalog& builtinCatalog();

struct CatalogOverlay {
  bool ok = false;           // false: the answer was unusable and `catalog` is the base unchanged
  Catalog catalog;
  std::string error;
  std::size_t merged = 0;    // base entries changed by the service
  std::size_t replaced = 0;  // base entries replaced whole because the service gives another kind
  std::size_t added = 0;     // entries with new slugs, appended
  std::size_t skipped = 0;   // service entries that could not be used
};

// Lays the service's catalog answer ({"data": [entries]}) over `base`. An entry whose slug the base
// has is merged: a different `kind` replaces it whole; otherwise every field the service sends
// overwrites the base one, except `names` and `spec`, which are merged key by key. Entries with new
// slugs are appended in the service's order. An entry whose settings the document reader would refuse
// once placed is left out (a base entry keeps its own). Anything unusable leaves `base` as it was.
CatalogOverlay overlayCatalog(const Catalog& base, const Json& serviceAnswer);
CatalogOverlay overlayCatalog(const Catalog& base, std::string_view serviceAnswerText);

// The organisation's own appliances (service records {id, name, icon, settings}) as appliance entries
// with the slug "custom." + id. Records without a finite power or power factor are dropped.
std::vector<CatalogEntry> ownApplianceEntries(const Json& records);

// The entry with this slug in the catalog, else among the user's own appliances.
const CatalogEntry* findEntry(const Catalog& catalog, const std::vector<CatalogEntry>& own, std::string_view slug);

// A JSON value as canonical text: object keys sorted at every level, numbers as JavaScript writes
// them, no spaces. Two sets of settings are the same when their canonical texts are.
std::string canonicalJsonText(const Json& value);

// The slug of the first entry of `kind` whose settings equal `spec` (canonical comparison), if any.
// Keeps a device's catalogRef pointing at the entry its edited parameters now match.
std::optional<std::string> slugWithSpec(const Catalog& catalog, std::string_view kind, const Json& spec);

// The currency prices are quoted in.
inline constexpr std::string_view kPriceCurrency = "UAH";

// The offer shown for an entry: its cheapest priced offer in hryvnia, else its first offer, else
// none.
const CatalogOffer* entryOffer(const CatalogEntry& entry);
// The entry's price in hryvnia, when its offer has one.
std::optional<double> entryPrice(const CatalogEntry& entry);

}  // namespace tarvel
