// The catalog for the web client: the built-in list, the service's overlay, the user's own
// appliances, the sidebar's groups, lookups and the records an entry becomes when placed. JSON text
// in, JSON text out (see tarvel-core.d.ts); failures come back as values, nothing throws across.
#include <string>
#include <vector>

#include <emscripten/bind.h>

#include "catalog/catalog.h"
#include "catalog/catalog_records.h"
#include "catalog/catalog_search.h"
#include "catalog/catalog_sidebar.h"
#include "document/read_document.h"
#include "document/record_json.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "views/own_appliances.h"
#include "wasm/page_catalog.h"
#include "wasm/page_messages.h"

namespace {

using namespace tarvel;

// The page holds one catalog at a time: the built-in one until the service's overlay arrives. It
// lives here rather than crossing the boundary on every keystroke of the search box. Its texts
// (labels, meta lines, group titles) come from the page's messages, in the page's language.
struct CatalogState {
  Catalog catalog = builtinCatalog();
  std::vector<CatalogEntry> own;
};

CatalogState& state() {
  static CatalogState s;
  return s;
}

Json parseOr(const std::string& text, Json fallback) {
  JsonParseResult r = parseJson(text);
  return r.ok ? std::move(r.value) : std::move(fallback);
}

// Typed reads of optional fields that never throw, whatever the page sends.
double numberOr(const Json& object, const char* key, double fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}
std::string stringOr(const Json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}
bool boolOr(const Json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string failure(const std::string& error) {
  Json out = Json::object();
  out["ok"] = false;
  out["error"] = error;
  return writeJson(out);
}

Json entriesJson(const std::vector<CatalogEntry>& entries) {
  Json list = Json::array();
  for (const auto& e : entries) list.push_back(catalogEntryJson(e));
  return list;
}

std::string catalogBuiltin() { return writeJson(entriesJson(builtinCatalog().entries())); }

std::string catalogEntries() { return writeJson(entriesJson(state().catalog.entries())); }

std::string catalogApplyOverlay(const std::string& answerText) {
  CatalogOverlay o = overlayCatalog(builtinCatalog(), std::string_view(answerText));
  // An unusable answer leaves the built-in catalog in force, whatever was loaded before.
  state().catalog = std::move(o.catalog);
  Json out = Json::object();
  out["ok"] = o.ok;
  if (!o.ok) out["error"] = o.error;
  out["merged"] = static_cast<double>(o.merged);
  out["replaced"] = static_cast<double>(o.replaced);
  out["added"] = static_cast<double>(o.added);
  out["skipped"] = static_cast<double>(o.skipped);
  out["count"] = static_cast<double>(state().catalog.size());
  return writeJson(out);
}

std::string catalogSetOwnAppliances(const std::string& recordsJson) {
  state().own = ownApplianceEntries(parseOr(recordsJson, Json::array()));
  Json out = Json::object();
  out["count"] = static_cast<double>(state().own.size());
  return writeJson(out);
}

// The user's own appliances whose names contain the search: a group of their own above the catalog's.
Json ownAppliancesMatching(const CatalogState& s, const std::string& search, const i18n::Messages& messages) {
  const std::string normalized = normalizeSearchText(search);
  Json mine = Json::array();
  for (const auto& e : s.own) {
    if (searchTextContains(e.name, normalized)) mine.push_back(catalogListItemJson({&e, 1}, messages));
  }
  return mine;
}

std::string catalogSidebar(const std::string& queryJson) {
  const Json q = parseOr(queryJson, Json::object());
  if (!q.is_object()) return failure("the query must be an object");
  CatalogState& s = state();
  const i18n::Messages& messages = wasm::pageMessages();
  CatalogSidebarQuery query;
  query.search = stringOr(q, "search", "");
  query.category = stringOr(q, "category", "");
  query.expandFamilies = boolOr(q, "expandFamilies", false);

  Json out = Json::object();
  out["ok"] = true;
  out["groups"] = catalogGroupsJson(catalogSidebarGroups(s.catalog, query, messages), messages);
  out["mine"] = ownAppliancesMatching(s, query.search, messages);
  return writeJson(out);
}

// The component palette: {ok, groups, mine} for {search, favorites: [slug], blocks: the session's
// blocks()}; groups in the palette's order (favourites, popular, ready blocks, the catalog's).
std::string catalogPalette(const std::string& queryJson) {
  const Json q = parseOr(queryJson, Json::object());
  if (!q.is_object()) return failure("the query must be an object");
  CatalogState& s = state();
  const i18n::Messages& messages = wasm::pageMessages();
  CatalogPaletteQuery query;
  query.search = stringOr(q, "search", "");
  if (const auto favorites = q.find("favorites"); favorites != q.end() && favorites->is_array()) {
    for (const Json& slug : *favorites) {
      if (slug.is_string()) query.favorites.push_back(slug.get<std::string>());
    }
  }
  if (const auto blocks = q.find("blocks"); blocks != q.end()) query.blocks = paletteBlocksFromJson(*blocks);
  if (const auto own = q.find("ownBlocks"); own != q.end()) query.ownBlocks = paletteBlocksFromJson(*own);

  Json out = Json::object();
  out["ok"] = true;
  out["groups"] = catalogPaletteJson(s.catalog, s.own, query, messages);
  out["mine"] = ownAppliancesMatching(s, query.search, messages);
  return writeJson(out);
}

}  // namespace

namespace tarvel::wasm {
const CatalogEntry* pageCatalogEntry(std::string_view slug) { return findEntry(state().catalog, state().own, slug); }

const Catalog& pageCatalog() { return state().catalog; }
}  // namespace tarvel::wasm

namespace {

std::string catalogEntry(const std::string& slug) {
  const CatalogEntry* e = findEntry(state().catalog, state().own, slug);
  return e ? writeJson(catalogEntryJson(*e)) : std::string("null");
}

std::string catalogSlugWithSpec(const std::string& kind, const std::string& specJson) {
  JsonParseResult spec = parseJson(specJson);
  if (!spec.ok) return "null";
  std::optional<std::string> slug = slugWithSpec(state().catalog, kind, spec.value);
  return slug ? writeJson(Json(*slug)) : std::string("null");
}

std::string catalogOffer(const std::string& slug) {
  const CatalogEntry* e = findEntry(state().catalog, state().own, slug);
  Json out = Json::object();
  const CatalogOffer* offer = e ? entryOffer(*e) : nullptr;
  if (offer) {
    Json o = Json::object();
    o["price"] = offer->price ? Json(*offer->price) : Json(nullptr);
    o["currency"] = offer->currency;
    if (offer->extra.is_object())
      for (const auto& [k, v] : offer->extra.items()) o[k] = v;
    out["offer"] = std::move(o);
  } else {
    out["offer"] = nullptr;
  }
  std::optional<double> price = e ? entryPrice(*e) : std::nullopt;
  out["price"] = price ? Json(*price) : Json(nullptr);
  return writeJson(out);
}

std::optional<Point> pointOf(const Json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end() || !it->is_object()) return std::nullopt;
  auto x = it->find("x");
  auto y = it->find("y");
  if (x == it->end() || y == it->end() || !x->is_number() || !y->is_number()) return std::nullopt;
  Point p;
  p.x = x->get<double>();
  p.y = y->get<double>();
  return p;
}

// The records an entry becomes in a document: options {position} for a rail device, {at} for a
// terminal bar or a source, {fixtureId, intoLight} for an appliance, {teeth: [{conductor,
// terminals}]} for a comb. Placing them (room on the rail, wires) is the commands' business.
std::string catalogNewRecords(const std::string& documentJson, const std::string& slug, const std::string& optionsJson) {
  const CatalogEntry* entry = findEntry(state().catalog, state().own, slug);
  if (!entry) return failure("no catalog entry " + slug);
  ReadResult read = readDocument(std::string_view(documentJson), wasm::readerMessages(wasm::pageMessages().locale()));
  if (!read.ok) return failure(read.error);
  const Document& doc = read.document;
  const Json options = parseOr(optionsJson, Json::object());
  if (!options.is_object()) return failure("the options must be an object");

  Json out = Json::object();
  if (isRailDeviceEntry(*entry)) {
    NewDevice d = newDeviceFromEntry(doc, *entry, numberOr(options, "position", 0));
    if (!d.ok) return failure(d.error);
    out["ok"] = true;
    out["records"] = Json::array({recordToJson(d.device)});
  } else if (entry->kind == "busbar") {
    NewBusbar b = newTerminalBarFromEntry(doc, *entry, pointOf(options, "at"));
    if (!b.ok) return failure(b.error);
    out["ok"] = true;
    out["records"] = Json::array({recordToJson(b.busbar)});
  } else if (entry->kind == "comb") {
    std::vector<CombTeeth> teeth;
    if (auto t = options.find("teeth"); t != options.end() && t->is_array()) {
      for (const auto& group : *t) {
        if (!group.is_object()) continue;
        CombTeeth ct;
        if (auto c = group.find("conductor"); c != group.end() && c->is_string()) ct.conductor = c->get<std::string>();
        if (auto refs = group.find("terminals"); refs != group.end() && refs->is_array()) {
          for (const auto& r : *refs)
            if (r.is_string()) ct.terminals.push_back(r.get<std::string>());
        }
        teeth.push_back(std::move(ct));
      }
    }
    NewCombs c = newCombsFromEntry(doc, *entry, teeth);
    if (!c.ok) return failure(c.error);
    out["ok"] = true;
    Json records = Json::array();
    for (const auto& comb : c.combs) records.push_back(recordToJson(comb));
    out["records"] = std::move(records);
  } else if (entry->kind == "appliance") {
    NewAppliance a = newApplianceFromEntry(doc, *entry, stringOr(options, "fixtureId", ""),
                                           boolOr(options, "intoLight", false));
    if (!a.ok) return failure(a.error);
    out["ok"] = true;
    out["records"] = Json::array({recordToJson(a.appliance)});
  } else {
    NewSource s = newSourceFromEntry(doc, *entry, pointOf(options, "at"));
    if (!s.ok) return failure(s.error);
    out["ok"] = true;
    out["records"] = Json::array({recordToJson(s.source)});
    out["insertAt"] = static_cast<double>(s.insertAt);
  }
  return writeJson(out);
}

// The own-appliance dialog: the catalog appliances to start from, the icons, and a submitted
// form cleaned into the service record ({ok, record} or {ok: false, field, reason}).
std::string catalogOwnApplianceStarters() { return writeJson(views::ownApplianceStarters(state().catalog, wasm::pageMessages())); }
std::string catalogOwnApplianceIcons() { return writeJson(views::ownApplianceIcons(wasm::pageMessages())); }
std::string catalogOwnApplianceRecord(const std::string& formJson) {
  return writeJson(views::ownApplianceRecord(parseOr(formJson, Json::object()), wasm::pageMessages()));
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_catalog) {
  emscripten::function("catalogOwnApplianceStarters", &catalogOwnApplianceStarters);
  emscripten::function("catalogOwnApplianceIcons", &catalogOwnApplianceIcons);
  emscripten::function("catalogOwnApplianceRecord", &catalogOwnApplianceRecord);
  emscripten::function("catalogBuiltin", &catalogBuiltin);
  emscripten::function("catalogEntries", &catalogEntries);
  emscripten::function("catalogApplyOverlay", &catalogApplyOverlay);
  emscripten::function("catalogSetOwnAppliances", &catalogSetOwnAppliances);
  emscripten::function("catalogSidebar", &catalogSidebar);
  emscripten::function("catalogPalette", &catalogPalette);
  emscripten::function("catalogEntry", &catalogEntry);
  emscripten::function("catalogSlugWithSpec", &catalogSlugWithSpec);
  emscripten::function("catalogOffer", &catalogOffer);
  emscripten::function("catalogNewRecords", &catalogNewRecords);
}
