// Reading and writing catalog entries, and their names by language.
#include "catalog/catalog_entry.h"

#include <array>

#include "catalog/device_kinds.h"

namespace tarvel {
namespace {

// Languages written first, in the order of the interface's language list.
constexpr std::array<std::string_view, 4> kLanguageOrder = {"uk", "en", "de", "pl"};

// A static object, so displayName can return a reference that outlives the call.
const std::string& emptyString() {
  static const std::string empty;
  return empty;
}

bool nonEmptyString(const Json* v) { return v && v->is_string() && !v->get_ref<const std::string&>().empty(); }

const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

// A non-object gives nullopt, and the caller drops it. A number price is kept, a null price is
// dropped, and any other price type goes to extra, as does a non-string currency. For example,
// {"price":"12","shop":"x"} gives no price and extra {"price":"12","shop":"x"}.
std::optional<CatalogOffer> readOffer(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  CatalogOffer offer;
  offer.extra = Json::object();
  for (const auto& [key, v] : value.items()) {
    if (key == "price") {
      if (v.is_number()) offer.price = v.get<double>();
      else if (!v.is_null()) offer.extra[key] = v;
    } else if (key == "currency") {
      if (v.is_string()) offer.currency = v.get<std::string>();
      else offer.extra[key] = v;
    } else {
      offer.extra[key] = v;
    }
  }
  return offer;
}

}  // namespace

// Searches linearly in stored order. An empty text counts as absent, so callers fall back to
// another language.
const std::string* CatalogEntry::nameIn(std::string_view language) const {
  for (const auto& [lang, text] : names) {
    if (lang == language) return text.empty() ? nullptr : &text;
  }
  return nullptr;
}

// An existing language is replaced in place, keeping its position, and a new one is appended, so
// each language occurs once.
void CatalogEntry::setName(std::string_view language, std::string text) {
  for (auto& [lang, existing] : names) {
    if (lang == language) {
      existing = std::move(text);
      return;
    }
  }
  names.emplace_back(std::string(language), std::move(text));
}

const Json* specField(const CatalogEntry& entry, const char* key) {
  auto it = entry.spec.find(key);
  return it == entry.spec.end() ? nullptr : &*it;
}

// Tries the requested language, then the base language, then entry.name. When all are empty the
// result is an empty string, never a dangling reference.
const std::string& displayName(const CatalogEntry& entry, std::string_view language) {
  if (const std::string* n = entry.nameIn(language)) return *n;
  if (const std::string* n = entry.nameIn(kCatalogBaseLanguage)) return *n;
  return entry.name.empty() ? emptyString() : entry.name;
}

// The slug is checked before the kind so the kind error can name it. A wrong-typed name, names,
// offers or manufacturer, and any unknown key, go to extra and are written back by
// catalogEntryJson. Only a non-null, non-object spec is an error.
CatalogEntryRead readCatalogEntry(const Json& value) {
  CatalogEntryRead result;
  if (!value.is_object()) {
    result.error = "an entry must be an object";
    return result;
  }
  const Json* kind = member(value, "kind");
  const Json* slug = member(value, "slug");
  if (!nonEmptyString(slug)) {
    result.error = "an entry needs a slug";
    return result;
  }
  if (!nonEmptyString(kind)) {
    result.error = "entry " + slug->get<std::string>() + " needs a kind";
    return result;
  }
  CatalogEntry& e = result.entry;
  e.kind = kind->get<std::string>();
  e.slug = slug->get<std::string>();
  e.extra = Json::object();

  for (const auto& [key, v] : value.items()) {
    if (key == "kind" || key == "slug") continue;
    if (key == "name") {
      if (v.is_string()) e.name = v.get<std::string>();
      else e.extra[key] = v;
    } else if (key == "names") {
      if (!v.is_object()) {
        e.extra[key] = v;
        continue;
      }
      for (const auto& [lang, text] : v.items()) {
        // Non-string texts and empty language codes are dropped.
        if (text.is_string() && !lang.empty()) e.setName(lang, text.get<std::string>());
      }
    } else if (key == "spec") {
      if (v.is_object()) {
        e.spec = v;
      } else if (!v.is_null()) {
        result.error = "entry " + e.slug + ": its \"spec\" must be an object";
        return result;
      }
    } else if (key == "offers") {
      if (!v.is_array()) {
        e.extra[key] = v;
        continue;
      }
      for (const auto& o : v) {
        if (auto offer = readOffer(o)) e.offers.push_back(std::move(*offer));
      }
    } else if (key == "manufacturer") {
      if (v.is_string()) e.manufacturer = v.get<std::string>();
      else e.extra[key] = v;
    } else {
      e.extra[key] = v;
    }
  }

  // The base-language name and names.uk stand for the same text; whichever is given fills the other.
  if (e.name.empty()) {
    // For example, no name with names {"uk":"Lamp"} gives name "Lamp". With neither, the slug
    // becomes the name, and the next step stores it under the base language as well.
    const std::string* uk = e.nameIn(kCatalogBaseLanguage);
    e.name = uk ? *uk : e.slug;
  }
  if (!e.nameIn(kCatalogBaseLanguage)) e.setName(kCatalogBaseLanguage, e.name);

  // For a device kind, a missing spec.kind is inserted, and a present one must be a string equal
  // to the entry's kind.
  if (isDeviceKind(e.kind)) {
    const Json* specKind = member(e.spec, "kind");
    if (!specKind) {
      // Placed devices carry their kind in the settings; put it first, where every device has it.
      Json spec = Json::object();
      spec["kind"] = e.kind;
      for (const auto& [k, v] : e.spec.items()) spec[k] = v;
      e.spec = std::move(spec);
    } else if (!specKind->is_string() || specKind->get_ref<const std::string&>() != e.kind) {
      result.error = "entry " + e.slug + ": spec.kind differs from the entry's kind";
      return result;
    }
  }
  result.ok = true;
  return result;
}

// Names are written with kLanguageOrder languages first, then the others in stored order, leaving
// out empty texts. Offer extra keys are written after price and currency, so a non-number price
// kept in extra replaces the null written for it. Entry extra never overrides a member already
// written.
Json catalogEntryJson(const CatalogEntry& entry) {
  Json out = Json::object();
  out["kind"] = entry.kind;
  out["slug"] = entry.slug;
  out["name"] = entry.name;
  Json names = Json::object();
  for (std::string_view lang : kLanguageOrder) {
    if (const std::string* n = entry.nameIn(lang)) names[std::string(lang)] = *n;
  }
  for (const auto& [lang, text] : entry.names) {
    if (!names.contains(lang) && !text.empty()) names[lang] = text;
  }
  out["names"] = std::move(names);
  out["spec"] = entry.spec;
  if (!entry.offers.empty()) {
    Json offers = Json::array();
    for (const auto& o : entry.offers) {
      Json offer = Json::object();
      offer["price"] = o.price ? Json(*o.price) : Json(nullptr);
      offer["currency"] = o.currency;
      if (o.extra.is_object()) {
        for (const auto& [k, v] : o.extra.items()) offer[k] = v;
      }
      offers.push_back(std::move(offer));
    }
    out["offers"] = std::move(offers);
  }
  if (entry.manufacturer) out["manufacturer"] = *entry.manufacturer;
  if (entry.extra.is_object()) {
    for (const auto& [k, v] : entry.extra.items()) {
      if (!out.contains(k)) out[k] = v;
    }
  }
  return out;
}

}  // namespace tarvel
