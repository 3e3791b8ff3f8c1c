// Loading the catalog, the service overlay, lookups by slug and by settings, offers.
#include "catalog/catalog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/catalog_records.h"

namespace tarvel {
namespace {

// Builds canonical text recursively: object members sorted by key at every depth, array elements
// in their own order, no spaces, and scalars written by appendJson. For example,
// {"b":1,"a":[2,{"d":3,"c":4}]} becomes {"a":[2,{"c":4,"d":3}],"b":1}.
void appendCanonical(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      // Pointers to the members are sorted, so the values are not copied. Keys within one object
      // are unique, so the order is total; std::string's operator< compares bytes.
      std::vector<const std::pair<const std::string, Json>*> members;
      members.reserve(v.size());
      for (const auto& m : v.get_ref<const Json::object_t&>()) members.push_back(&m);
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
      out.push_back('{');
      bool first = true;
      for (const auto* m : members) {
        if (!first) out.push_back(',');
        first = false;
        appendQuoted(out, m->first);
        out.push_back(':');
        appendCanonical(out, m->second);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        appendCanonical(out, e);
      }
      out.push_back(']');
      return;
    }
    default:
      appendJson(out, v);
  }
}

// Power stations are sources of type power_station but catalog entries of kind station.
std::string_view catalogKindOf(std::string_view kind) { return kind == "power_station" ? "station" : kind; }

// False for a null pointer, a non-number, infinity or NaN, so a missing member and a bad one are
// treated alike.
bool finite(const Json* v) { return v && v->is_number() && std::isfinite(v->get<double>()); }

// The pointer points into `object` and stays usable only while `object` is unchanged. Null means
// the key is absent.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The service's entry laid over an existing one, as the JSON of the merged entry.
Json mergeEntryJson(const CatalogEntry& base, const Json& service) {
  // Starts from the whole base entry, so any field the service omits keeps its built-in value.
  Json merged = catalogEntryJson(base);
  for (const auto& [key, v] : service.items()) {
    if (key == "names" && v.is_object()) {
      Json& names = merged["names"];
      // Names merge per language: a language the service sends overwrites, and the others stay.
      for (const auto& [lang, text] : v.items()) names[lang] = text;
    } else if (key == "spec" && v.is_object()) {
      Json& spec = merged["spec"];
      // Settings merge per field. For example, base spec {"a":1,"b":2} with service spec {"b":3}
      // gives {"a":1,"b":3}.
      for (const auto& [field, value] : v.items()) spec[field] = value;
    } else if (key == "names" || key == "spec") {
      // A service entry without usable names or settings keeps the built-in ones.
      continue;
    } else {
      // Every other member (kind, slug, name, offers, manufacturer, unknown keys) replaces the
      // base value whole, so a service offers list drops all base offers.
      merged[key] = v;
    }
  }
  // A new base-language name renames the entry in the base language too, unless the service also
  // sent names.uk: otherwise the copied names.uk would go on showing the old name.
  const Json* name = member(service, "name");
  const Json* names = member(service, "names");
  bool serviceUk = names && names->is_object() && names->contains(std::string(kCatalogBaseLanguage));
  if (name && name->is_string() && !serviceUk) merged["names"][std::string(kCatalogBaseLanguage)] = *name;
  return merged;
}

}  // namespace

// The index maps each slug to its position in entries_, and the first occurrence wins. For
// example, slugs a, b, a give entries a, b with duplicates_ 1.
Catalog::Catalog(std::vector<CatalogEntry> entries) {
  entries_.reserve(entries.size());
  for (auto& e : entries) {
    if (bySlug_.count(e.slug)) {
      ++duplicates_;
      continue;
    }
    bySlug_.emplace(e.slug, entries_.size());
    entries_.push_back(std::move(e));
  }
}

// The returned pointer points into entries_ and is valid while this Catalog lives unchanged.
const CatalogEntry* Catalog::find(std::string_view slug) const {
  auto it = bySlug_.find(std::string(slug));
  return it == bySlug_.end() ? nullptr : &entries_[it->second];
}

// Only a non-list fails. A bad element is counted in skipped, and `error` keeps the first such
// problem even when ok is true. For example, [valid a, invalid, valid a] gives one entry, skipped
// 2 (one invalid, one duplicate) and ok true.
CatalogLoad catalogFromJson(const Json& list) {
  CatalogLoad result;
  if (!list.is_array()) {
    result.error = "the catalog must be a list of entries";
    return result;
  }
  std::vector<CatalogEntry> entries;
  entries.reserve(list.size());
  for (const auto& value : list) {
    CatalogEntryRead read = readCatalogEntry(value);
    if (!read.ok) {
      if (result.error.empty()) result.error = read.error;
      ++result.skipped;
      continue;
    }
    entries.push_back(std::move(read.entry));
  }
  result.catalog = Catalog(std::move(entries));
  result.skipped += result.catalog.duplicates();
  result.ok = true;
  return result;
}

CatalogLoad loadCatalog(std::string_view jsonText) {
  JsonParseResult parsed = parseJson(jsonText);
  if (!parsed.ok) {
    CatalogLoad result;
    result.error = "the catalog is not JSON: " + parsed.error;
    return result;
  }
  return catalogFromJson(parsed.value);
}

// A function-local static is initialised once, on the first call, and that initialisation is
// thread-safe under C++11. The load's ok and error are discarded here.
const Catalog& builtinCatalog() {
  // Read once: the text is part of the program, and the tests hold it to every entry being valid.
  static const Catalog catalog = loadCatalog(builtinCatalogText()).catalog;
  return catalog;
}

// result.catalog is set to base first, so the early return hands back the base unchanged with ok
// false.
CatalogOverlay overlayCatalog(const Catalog& base, const Json& serviceAnswer) {
  CatalogOverlay result;
  result.catalog = base;
  const Json* data = serviceAnswer.is_object() ? member(serviceAnswer, "data") : nullptr;
  if (!data || !data->is_array()) {
    result.error = "the service's catalog answer holds no list of entries";
    return result;
  }

  // Works on a copy with its own slug index, so `base` is never modified. An appended slug is
  // registered too, so a later service element with the same slug merges into it instead of being
  // appended twice.
  std::vector<CatalogEntry> entries = base.entries();
  std::unordered_map<std::string, std::size_t> bySlug;
  for (std::size_t i = 0; i < entries.size(); ++i) bySlug.emplace(entries[i].slug, i);

  for (const auto& service : *data) {
    const Json* slug = service.is_object() ? member(service, "slug") : nullptr;
    // Counted as skipped: a non-object element, or one whose slug is missing, not a string, or
    // empty.
    if (!slug || !slug->is_string() || slug->get_ref<const std::string&>().empty()) {
      ++result.skipped;
      continue;
    }
    auto at = bySlug.find(slug->get<std::string>());
    if (at == bySlug.end()) {
      CatalogEntryRead read = readCatalogEntry(service);
      // A new slug is appended only if it reads as a valid entry and placementProblem reports
      // nothing.
      if (!read.ok || !placementProblem(read.entry).empty()) {
        ++result.skipped;
        continue;
      }
      bySlug.emplace(read.entry.slug, entries.size());
      entries.push_back(std::move(read.entry));
      ++result.added;
      continue;
    }
    CatalogEntry& existing = entries[at->second];
    const Json* kind = member(service, "kind");
    // A missing or non-string kind merges. For example, base kind "appliance" with service kind
    // "station" is read from the service JSON alone, keeps nothing of the base, and counts as
    // replaced.
    bool otherKind = kind && kind->is_string() && kind->get_ref<const std::string&>() != existing.kind;
    CatalogEntryRead read = readCatalogEntry(otherKind ? service : mergeEntryJson(existing, service));
    // Settings the document reader would refuse must not reach a project: once placed and saved, the
    // project could not be opened again. Such an entry keeps what it was.
    if (!read.ok || !placementProblem(read.entry).empty()) {
      ++result.skipped;
      continue;
    }
    // The `existing` reference stays valid because `entries` is not resized in this branch.
    existing = std::move(read.entry);
    ++(otherKind ? result.replaced : result.merged);
  }
  // Rebuilding re-indexes the list. The slugs are already unique here, so no duplicates are
  // dropped.
  result.catalog = Catalog(std::move(entries));
  result.ok = true;
  return result;
}

// Unparseable text gives ok false, a copy of the base and zero counts.
CatalogOverlay overlayCatalog(const Catalog& base, std::string_view serviceAnswerText) {
  JsonParseResult parsed = parseJson(serviceAnswerText);
  if (!parsed.ok) {
    CatalogOverlay result;
    result.catalog = base;
    result.error = "the service's catalog answer is not JSON";
    return result;
  }
  return overlayCatalog(base, parsed.value);
}

// Records are skipped silently when they are not objects, lack a string or numeric id or an object
// spec, or have a non-finite powerW or powerFactor.
std::vector<CatalogEntry> ownApplianceEntries(const Json& records) {
  std::vector<CatalogEntry> out;
  if (!records.is_array()) return out;
  for (const auto& r : records) {
    if (!r.is_object()) continue;
    const Json* id = member(r, "id");
    const Json* spec = member(r, "spec");
    if (!id || !(id->is_string() || id->is_number()) || !spec || !spec->is_object()) continue;
    const Json* power = member(*spec, "powerW");
    const Json* pf = member(*spec, "powerFactor");
    if (!finite(power) || !finite(pf)) continue;

    CatalogEntry e;
    e.kind = "appliance";
    e.slug = "custom." + (id->is_string() ? id->get<std::string>() : formatNumber(id->get<double>()));
    const Json* name = member(r, "name");
    // A missing or empty name falls back to the slug, and the same text is also stored as the
    // base-language name.
    e.name = name && name->is_string() && !name->get_ref<const std::string&>().empty() ? name->get<std::string>() : e.slug;
    e.setName(kCatalogBaseLanguage, e.name);

    // The spec is built from scratch, so only powerW, powerFactor, inrush, profile, critical and
    // icon are carried. inrush.multiplier defaults to 1 and inrush.ms to 0, each on its own when
    // missing or non-finite. critical is written only when true, and icon defaults to "plug".
    Json s = Json::object();
    s["powerW"] = *power;
    s["powerFactor"] = *pf;
    Json inrush = Json::object();
    const Json* given = member(*spec, "inrush");
    const Json* mult = given && given->is_object() ? member(*given, "multiplier") : nullptr;
    const Json* ms = given && given->is_object() ? member(*given, "ms") : nullptr;
    inrush["multiplier"] = finite(mult) ? *mult : Json(1);
    inrush["ms"] = finite(ms) ? *ms : Json(0);
    s["inrush"] = std::move(inrush);
    if (const Json* profile = member(*spec, "profile"); profile && profile->is_object()) s["profile"] = *profile;
    if (const Json* critical = member(*spec, "critical"); critical && critical->is_boolean() && critical->get<bool>()) {
      s["critical"] = true;
    }
    const Json* icon = member(r, "icon");
    s["icon"] = icon && icon->is_string() && !icon->get_ref<const std::string&>().empty() ? *icon : Json("plug");
    e.spec = std::move(s);
    out.push_back(std::move(e));
  }
  return out;
}

// The catalog wins over an own appliance with the same slug. The own list is searched linearly,
// and the returned pointer points into `own`.
const CatalogEntry* findEntry(const Catalog& catalog, const std::vector<CatalogEntry>& own, std::string_view slug) {
  if (const CatalogEntry* e = catalog.find(slug)) return e;
  for (const auto& e : own) {
    if (e.slug == slug) return &e;
  }
  return nullptr;
}

std::string canonicalJsonText(const Json& value) {
  std::string out;
  appendCanonical(out, value);
  return out;
}

// The requested settings are canonicalised once, and each entry's spec is canonicalised on every
// call; the first match in catalog order wins. Kind "power_station" is searched as "station".
std::optional<std::string> slugWithSpec(const Catalog& catalog, std::string_view kind, const Json& spec) {
  const std::string_view wanted = catalogKindOf(kind);
  const std::string text = canonicalJsonText(spec);
  for (const auto& e : catalog.entries()) {
    if (e.kind == wanted && canonicalJsonText(e.spec) == text) return e.slug;
  }
  return std::nullopt;
}

// Only offers with a price in exactly kPriceCurrency compete, and strict < keeps the earlier of
// equal prices. For example, [{EUR 10},{UAH 500},{UAH 450}] gives the third offer, while [{EUR
// 10}] falls back to the first offer.
const CatalogOffer* entryOffer(const CatalogEntry& entry) {
  const CatalogOffer* best = nullptr;
  for (const auto& o : entry.offers) {
    if (!o.price || o.currency != kPriceCurrency) continue;
    if (!best || *o.price < *best->price) best = &o;
  }
  if (best) return best;
  return entry.offers.empty() ? nullptr : &entry.offers.front();
}

// entryOffer may return a fallback offer in another currency, so the currency is checked again
// here. A fallback offer in the right currency has no price, so the result is nullopt.
std::optional<double> entryPrice(const CatalogEntry& entry) {
  const CatalogOffer* offer = entryOffer(entry);
  if (!offer || offer->currency != kPriceCurrency) return std::nullopt;
  return offer->price;
}

}  // namespace tarvel
