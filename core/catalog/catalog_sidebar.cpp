// Categories, labels, meta lines, search and family collapsing of the catalog sidebar.
#include "catalog/catalog_sidebar.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "catalog/catalog_search.h"
#include "catalog/device_kinds.h"
#include "document/record_json.h"
#include "i18n/message_format.h"
#include "i18n/messages.h"
#include "i18n/number_format.h"

namespace tarvel {
namespace {

// Pairs a sidebar category id with the catalog kinds listed under it. Appliances are not listed
// here; catalogCategory sorts them by heating role.
struct CategoryKinds {
  std::string_view id;
  std::vector<std::string_view> kinds;
};

// Each kind appears in one category only. catalogCategory takes the first category whose list
// holds the kind.
const std::vector<CategoryKinds>& categoryKinds() {
  static const std::vector<CategoryKinds> table = {
      {"protection", {"breaker", "fuse", "rcd", "rcbo", "afdd", "spd"}},
      {"switching", {"changeover", "phase_selector", "isolator", "contactor", "intermediate_relay"}},
      {"monitoring",
       {"voltage_relay", "phase_relay", "current_relay", "time_relay", "meter", "current_transformer", "indicator"}},
      {"outlets", {"socket"}},
      {"automation", {"plc", "power_supply", "thermal_relay"}},
      {"busbars", {"comb", "busbar", "terminal_block", "blank"}},
      {"sources", {"grid", "stabilizer", "station", "generator", "inverter", "battery", "solar", "pv_inverter"}},
  };
  return table;
}

// Heat sources are listed by role: the main heat generators first, then backup heaters, boilers that
// only need electricity for their controls and pumps, distribution, and room heaters last.
constexpr std::array<std::string_view, 8> kHeatingOrder = {
    "electric_boiler", "heat_pump", "backup_heater", "gas_boiler", "solid_fuel_boiler", "circulation_pump",
    "floor_heating", "convector"};

// A catalog text in the messages' language, or its English wording when no catalogue holds the key,
// so that labels stay readable (and searchable) instead of showing message keys.
std::string catalogText(const i18n::Messages& m, const std::string& key, std::string_view english,
                        const Json& params = Json::object()) {
  // When no catalogue holds the key, the English template is formatted with the same parameters.
  // For example, "{n}ph" with n = "3" is filled in the same way the translated text would be.
  return m.find(key) ? m.t(key, params) : i18n::formatMessage(english, params);
}

const std::unordered_map<std::string_view, std::string_view>& englishCategoryTitles() {
  static const std::unordered_map<std::string_view, std::string_view> titles = {
      {"protection", "Protection"},
      {"switching", "Switching"},
      {"monitoring", "Monitoring"},
      {"outlets", "DIN rail sockets"},
      {"automation", "Automation"},
      {"busbars", "Busbars, comb busbars, blanking plates"},
      {"sources", "Sources"},
      {"heating", "Heat sources"},
      {"appliances", "Appliances"},
  };
  return titles;
}

// An id without an English title falls back to the id itself.
std::string categoryTitle(const i18n::Messages& m, std::string_view id) {
  auto it = englishCategoryTitles().find(id);
  return catalogText(m, "catalog.categories." + std::string(id), it == englishCategoryTitles().end() ? id : it->second);
}

// Unlike the placing code, a missing or non-numeric value gives no number, and each caller picks
// its own default.
std::optional<double> specNumber(const CatalogEntry& e, const char* key) {
  const Json* v = specField(e, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::string specString(const CatalogEntry& e, const char* key) {
  const Json* v = specField(e, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool specTrue(const CatalogEntry& e, const char* key) {
  const Json* v = specField(e, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Only appliances have a heating role. For every other kind the role is empty.
std::string heatingKind(const CatalogEntry& e) { return e.kind == "appliance" ? specString(e, "heating") : ""; }

// For example, "heat_pump" ranks 1. An empty or unknown role ranks 8, the table size.
std::size_t heatingRank(const CatalogEntry& e) {
  const std::string h = heatingKind(e);
  auto it = std::find(kHeatingOrder.begin(), kHeatingOrder.end(), h);
  return static_cast<std::size_t>(it - kHeatingOrder.begin());  // unknown roles after the known ones
}

// Kinds not in the table are shown as their ASCII upper case, so a kind "foo_bar" shows "FOO_BAR".
std::string fixedShortLabel(std::string_view kind) {
  static const std::unordered_map<std::string_view, std::string_view> labels = {
      {"breaker", "MCB"},          {"fuse", "FU"},          {"isolator", "QS"},
      {"inverter", "INV"},         {"solar", "PV"},         {"pv_inverter", "MI"},
      {"rcd", "RCD"},              {"rcbo", "RCBO"},        {"afdd", "AFDD"},
      {"changeover", "I-0-II"},    {"intermediate_relay", "KL"}, {"plc", "PLC"},
      {"power_supply", "PSU"},     {"thermal_relay", "KK"}, {"current_relay", "KA"},
      {"time_relay", "KT"},        {"meter", "kWh"},        {"current_transformer", "CT"},
      {"indicator", "HL"},         {"contactor", "KM"},     {"socket", "XS"},
      {"generator", "GEN"},        {"comb", "COMB"},        {"busbar", "BUS"},
      {"grid", "GRID"},            {"station", "ESS"},      {"stabilizer", "AVR"},
      {"appliance", "LOAD"},
  };
  auto it = labels.find(kind);
  if (it != labels.end()) return std::string(it->second);
  std::string upper(kind);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

std::string decimal(const i18n::Messages& m, double v, int digits) { return i18n::formatDecimal(m.locale(), v, digits); }

std::string phasesText(const i18n::Messages& m, int n) {
  Json params = Json::object();
  params["n"] = std::to_string(n);
  return catalogText(m, "catalog.meta.phases", "{n}ph", params);
}

// The number is formatted in the messages' locale with `digits` decimals before it is put into the
// unit template.
std::string unitText(const i18n::Messages& m, const char* unit, std::string_view english, double value, int digits) {
  Json params = Json::object();
  params["v"] = decimal(m, value, digits);
  return catalogText(m, std::string("panel.units.") + unit, english, params);
}

// What stands for the poles in a rail device's meta line.
std::string poleText(const CatalogEntry& e, const i18n::Messages& m) {
  // Some kinds show counts instead of poles, with missing numbers read as 0. For example, a PLC
  // with 8 inputs and 4 outputs shows "8DI/4DO", and a 100/5 transformer shows "100/5 A".
  const std::string& k = e.kind;
  auto num = [&](const char* key) { return formatNumber(specNumber(e, key).value_or(0)); };
  if (k == "plc") return num("inputs") + "DI/" + num("outputs") + "DO";
  if (k == "power_supply") return num("outputV") + "V DC";
  if (k == "thermal_relay") return "3P";
  if (k == "intermediate_relay") return num("contacts") + "CO";
  if (k == "current_transformer") return num("ratedA") + "/" + num("secondaryA") + " A";
  // Three-phase only when phases is exactly 3; a missing value counts as one phase.
  const bool threePhase = specNumber(e, "phases").value_or(1) == 3;
  if ((k == "meter" && threePhase) || k == "phase_relay" || k == "phase_selector") return phasesText(m, 3);
  if (k == "voltage_relay") return phasesText(m, threePhase ? 3 : 1);
  const std::string poles = specString(e, "poles");
  // A 4P surge protector reads as 3P+N. Other devices show their poles, prefixed with "DC " when
  // dc is true, and missing poles show as 2P. For example, a DC breaker with 1P shows "DC 1P".
  if (k == "spd" && poles == "4P") return "3P+N";
  std::string text = specTrue(e, "dc") ? "DC " : "";
  return text + (poles.empty() ? "2P" : poles);
}

// Modules a rail device's settings take (1 when they cannot be read).
double sidebarSpecWidth(const Json& spec) {
  // Width comes from the parsed device settings. Settings that do not parse count as one module,
  // so the meta line still shows something.
  if (auto read = recordFromJson<DeviceSpec>(spec)) return moduleWidth(*read);
  return 1;
}

std::string modulesCountText(double width, const i18n::Messages& m) {
  Json params = Json::object();
  params["n"] = decimal(m, width, 2);
  return catalogText(m, "catalog.meta.modules", "{n} mod", params);
}

std::string modulesText(const CatalogEntry& e, const i18n::Messages& m) { return modulesCountText(sidebarSpecWidth(e.spec), m); }

constexpr std::string_view kDot = " · ";

// The meta lines of sources and appliances, which the sidebar shows in place of poles and width.
std::string otherMetaLine(const CatalogEntry& e, const i18n::Messages& m) {
  if (e.kind == "appliance") {
    const double w = specNumber(e, "powerW").value_or(0);
    // A power of 1000 W or more in absolute value is shown in kW with two decimals: 2200 W becomes
    // 2.2 before formatting. A 750 W load stays in W with no decimals.
    std::string text = std::fabs(w) >= 1000 ? unitText(m, "kw", "{v} kW", w / 1000, 2) : unitText(m, "w", "{v} W", w, 0);
    if (specNumber(e, "phases").value_or(1) == 3) text += std::string(kDot) + phasesText(m, 3);
    return text;
  }
  // The station's capacity is stored in Wh and shown in kWh with one decimal.
  if (e.kind == "station") return unitText(m, "kwh", "{v} kWh", specNumber(e, "capacityWh").value_or(0) / 1000, 1);
  if (e.kind == "stabilizer") {
    Json p = Json::object();
    p["kva"] = decimal(m, specNumber(e, "ratedOutputW").value_or(0) / 1000, 1);
    p["min"] = decimal(m, specNumber(e, "inputMinV").value_or(0), 0);
    p["max"] = decimal(m, specNumber(e, "inputMaxV").value_or(0), 0);
    return catalogText(m, "catalog.meta.stabilizer", "{kva} kVA · {min}–{max} V", p);
  }
  if (e.kind == "generator") {
    Json p = Json::object();
    p["kw"] = decimal(m, specNumber(e, "ratedOutputW").value_or(0) / 1000, 1);
    p["tank"] = decimal(m, specNumber(e, "tankL").value_or(0), 1);
    return catalogText(m, "catalog.meta.generator", "{kw} kW · {tank} L", p);
  }
  return {};
}

// A message that the catalogue really holds (a missing one would come back as its key, and the key
// text must not make every entry match a search for "catalog").
std::string messageIfPresent(const i18n::Messages& m, const std::string& key) {
  return m.find(key) ? m.t(key) : std::string();
}

// The parameters the inspector edits on each collapsible kind; entries that differ only in these
// are one family. A motor-protection breaker's curve is fixed, so only its setting is editable.
std::vector<const char*> editableFields(const CatalogEntry& e) {
  // Any motor field, whatever its value, fixes the curve, so only the rating stays editable.
  if (e.kind == "breaker") {
    if (specField(e, "motor")) return {"ratedA"};
    return {"ratedA", "curve"};
  }
  if (e.kind == "rcbo") return {"ratedA", "curve", "residualMa"};
  if (e.kind == "afdd") return {"ratedA", "curve", "residualMa"};  // residual only when the device has one
  if (e.kind == "fuse") return {"ratedA"};
  if (e.kind == "rcd") return {"ratedA", "residualMa"};
  return {};
}

// The lowest score represents a family. The score is the distance of the rating from 16 A, plus
// 100 for a curve other than C and 1000 for a residual current other than 30 mA; a missing or null
// curve or residual adds nothing. For example, B20 scores 104, while C16 with 30 mA scores 0.
double familyScore(const CatalogEntry& e) {
  double score = std::fabs(specNumber(e, "ratedA").value_or(0) - 16);
  const Json* curve = specField(e, "curve");
  if (curve && !curve->is_null() && !(curve->is_string() && curve->get_ref<const std::string&>() == "C")) score += 100;
  const Json* residual = specField(e, "residualMa");
  if (residual && !residual->is_null() && !(residual->is_number() && residual->get<double>() == 30)) score += 1000;
  return score;
}

}  // namespace

// Kinds in no category and not appliances give an empty id, and catalogSidebarGroups leaves such
// entries out.
std::string_view catalogCategory(const CatalogEntry& entry) {
  for (const auto& c : categoryKinds()) {
    if (std::find(c.kinds.begin(), c.kinds.end(), entry.kind) != c.kinds.end()) return c.id;
  }
  if (entry.kind == "appliance") return heatingKind(entry).empty() ? "appliances" : "heating";
  return {};
}

bool isRailDeviceEntry(const CatalogEntry& entry) { return isDeviceKind(entry.kind); }

std::string catalogShortLabel(const CatalogEntry& entry, const i18n::Messages& messages) {
  // These labels are translated with the interface; the others are the same letters in every
  // language.
  static const std::unordered_map<std::string_view, std::string_view> localised = {
      {"battery", "BAT"}, {"spd", "SPD"}, {"voltage_relay", "VR"}, {"phase_relay", "PMR"},
      {"phase_selector", "PS"}, {"blank", "BLANK"}, {"terminal_block", "TB"}};
  const std::string& k = entry.kind;
  // A terminal block marked as input gets its own label ahead of the general lookup.
  if (k == "terminal_block" && specTrue(entry, "input")) return catalogText(messages, "catalog.short.input", "INPUT");
  if (auto it = localised.find(k); it != localised.end()) return catalogText(messages, "catalog.short." + k, it->second);
  return fixedShortLabel(k);
}

std::string catalogMetaLine(const CatalogEntry& entry, const i18n::Messages& messages) {
  // Sources and appliances get otherMetaLine, which is empty for kinds it does not describe.
  if (!isRailDeviceEntry(entry)) return otherMetaLine(entry, messages);
  const std::string width = modulesText(entry, messages);
  if (entry.kind == "blank") return width;
  // String conductors are joined by spaces, and non-strings are skipped. For example, ["L1","N"]
  // over 2 modules gives "L1 N · 2 mod" in the English fallback.
  if (entry.kind == "terminal_block") {
    std::string conductors;
    if (const Json* list = specField(entry, "conductors"); list && list->is_array()) {
      for (const auto& c : *list) {
        if (!c.is_string()) continue;
        if (!conductors.empty()) conductors += ' ';
        conductors += c.get<std::string>();
      }
    }
    return conductors + std::string(kDot) + width;
  }
  return poleText(entry, messages) + std::string(kDot) + width;
}

// `query` must already be normalised, since only the entry's texts are normalised here. An entry
// matches on its name in the interface language, slug, short label, manufacturer, kind keywords,
// or, for heating appliances, the heating title and keywords.
bool catalogEntryMatches(const CatalogEntry& entry, std::string_view query, const i18n::Messages& messages) {
  if (query.empty()) return true;
  if (searchTextContains(displayName(entry, messages.locale()), query)) return true;
  if (searchTextContains(entry.slug, query)) return true;
  if (searchTextContains(catalogShortLabel(entry, messages), query)) return true;
  if (entry.manufacturer && searchTextContains(*entry.manufacturer, query)) return true;
  if (searchTextContains(messageIfPresent(messages, "catalog.keywords." + entry.kind), query)) return true;
  if (!heatingKind(entry).empty()) {
    const std::string heating =
        categoryTitle(messages, "heating") + ' ' + messageIfPresent(messages, "catalog.keywords.heating");
    if (searchTextContains(heating, query)) return true;
  }
  return false;
}

// The key is the kind, then the editable fields present, then the canonical text of all other
// settings. For example, a C16 and a B20 breaker with otherwise equal settings share
// "breaker|ratedA,curve|…". A breaker without a curve gets "breaker|ratedA,|…" and stays apart.
std::optional<std::string> catalogFamilyKey(const CatalogEntry& entry) {
  const std::vector<const char*> fields = editableFields(entry);
  if (fields.empty() || !entry.spec.is_object()) return std::nullopt;
  // Which editable fields are present is part of the family: an AFDD with a residual-current
  // function is not a plain AFDD with a different setting.
  std::string key = entry.kind + '|';
  // A copy, so erasing the editable fields leaves the entry's settings intact.
  Json rest = entry.spec;
  for (const char* f : fields) {
    if (rest.contains(f)) {
      key += f;
      key += ',';
      rest.erase(f);
    }
  }
  key += '|';
  key += canonicalJsonText(rest);
  return key;
}

// Each family keeps the position of its first entry. Its shown entry is the lowest-scoring member,
// and familySize counts its members. Entries without a family key stand alone, and their score of
// 0 is never compared.
std::vector<CatalogListItem> collapseCatalogFamilies(const std::vector<const CatalogEntry*>& entries) {
  std::vector<CatalogListItem> items;
  std::unordered_map<std::string, std::size_t> familyAt;  // family key → index of its item
  std::vector<double> scores;
  for (const CatalogEntry* e : entries) {
    std::optional<std::string> key = catalogFamilyKey(*e);
    if (!key) {
      items.push_back({e, 1});
      scores.push_back(0);
      continue;
    }
    auto it = familyAt.find(*key);
    if (it == familyAt.end()) {
      familyAt.emplace(std::move(*key), items.size());
      items.push_back({e, 1});
      scores.push_back(familyScore(*e));
      continue;
    }
    CatalogListItem& item = items[it->second];
    ++item.familySize;
    const double score = familyScore(*e);
    if (score < scores[it->second]) {  // strictly smaller: the first of equal scores stays
      item.entry = e;
      scores[it->second] = score;
    }
  }
  return items;
}

std::vector<CatalogGroup> catalogSidebarGroups(const Catalog& catalog, const CatalogSidebarQuery& query,
                                               const i18n::Messages& messages) {
  // The search is normalised once here, and each match test then reuses it.
  const std::string q = normalizeSearchText(query.search);
  // Buckets are indexed in the order of kCatalogCategories, so groups appear in that order rather
  // than catalog order.
  std::vector<std::vector<const CatalogEntry*>> buckets(kCatalogCategories.size());
  for (const auto& e : catalog.entries()) {
    const std::string_view category = catalogCategory(e);
    if (category.empty() || (!query.category.empty() && category != query.category)) continue;
    if (!catalogEntryMatches(e, q, messages)) continue;
    auto at = std::find(kCatalogCategories.begin(), kCatalogCategories.end(), category);
    buckets[static_cast<std::size_t>(at - kCatalogCategories.begin())].push_back(&e);
  }

  std::vector<CatalogGroup> groups;
  for (std::size_t i = 0; i < kCatalogCategories.size(); ++i) {
    auto& bucket = buckets[i];
    if (bucket.empty()) continue;
    // Heating entries are sorted by role rank, then by rising power. The stable sort keeps catalog
    // order among equals.
    if (kCatalogCategories[i] == "heating") {
      std::stable_sort(bucket.begin(), bucket.end(), [](const CatalogEntry* a, const CatalogEntry* b) {
        const std::size_t ra = heatingRank(*a), rb = heatingRank(*b);
        if (ra != rb) return ra < rb;
        return specNumber(*a, "powerW").value_or(0) < specNumber(*b, "powerW").value_or(0);
      });
    }
    CatalogGroup group;
    group.id = std::string(kCatalogCategories[i]);
    group.title = categoryTitle(messages, group.id);
    // Families collapse only when there is no search and expansion was not asked for. Search
    // results list every entry.
    if (q.empty() && !query.expandFamilies) {
      group.items = collapseCatalogFamilies(bucket);
    } else {
      for (const CatalogEntry* e : bucket) group.items.push_back({e, 1});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Rail devices get a family hint when the item stands for several entries. A missing message gives
// an empty hint.
std::string catalogItemHint(const CatalogListItem& item, const i18n::Messages& messages) {
  const CatalogEntry& e = *item.entry;
  const char* key = nullptr;
  if (isRailDeviceEntry(e)) key = item.familySize > 1 ? "catalog.hints.family" : "catalog.hints.rail";
  else if (e.kind == "appliance") key = "catalog.hints.appliance";
  else if (e.kind == "comb") key = "catalog.hints.comb";
  else if (e.kind == "busbar" || isSourceEntryKind(e.kind)) key = "catalog.hints.canvas";
  return key ? messageIfPresent(messages, key) : std::string();
}

Json catalogListItemJson(const CatalogListItem& item, const i18n::Messages& messages) {
  const CatalogEntry& e = *item.entry;
  Json out = Json::object();
  out["slug"] = e.slug;
  out["kind"] = e.kind;
  out["name"] = displayName(e, messages.locale());
  out["short"] = catalogShortLabel(e, messages);
  out["meta"] = catalogMetaLine(e, messages);
  out["rail"] = isRailDeviceEntry(e);
  out["hint"] = catalogItemHint(item, messages);
  // The family count is written only when the item stands for more than one entry.
  if (item.familySize > 1) out["family"] = static_cast<double>(item.familySize);
  return out;
}

Json catalogGroupsJson(const std::vector<CatalogGroup>& groups, const i18n::Messages& messages) {
  Json out = Json::array();
  for (const auto& g : groups) {
    Json group = Json::object();
    group["id"] = g.id;
    group["title"] = g.title;
    Json items = Json::array();
    for (const auto& item : g.items) items.push_back(catalogListItemJson(item, messages));
    group["items"] = std::move(items);
    out.push_back(std::move(group));
  }
  return out;
}

// Skips any block that is not an object, lacks an id or name, has no parts, or has a part that is
// not a string. Wires are only counted. Each settings element yields its spec, or null when there
// is none, so index i still pairs with parts[i].
std::vector<PaletteBlock> paletteBlocksFromJson(const Json& list) {
  std::vector<PaletteBlock> blocks;
  if (!list.is_array()) return blocks;
  auto text = [](const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  for (const Json& b : list) {
    if (!b.is_object()) continue;
    PaletteBlock block;
    block.id = text(b, "id");
    block.name = text(b, "name");
    block.description = text(b, "description");
    const auto parts = b.find("parts");
    if (block.id.empty() || block.name.empty() || parts == b.end() || !parts->is_array() || parts->empty()) continue;
    bool partsOk = true;
    for (const Json& p : *parts) {
      if (!p.is_string()) partsOk = false;
      else block.parts.push_back(p.get<std::string>());
    }
    if (!partsOk) continue;
    if (const auto wires = b.find("wires"); wires != b.end() && wires->is_array()) block.wireCount = wires->size();
    if (const auto settings = b.find("settings"); settings != b.end() && settings->is_array()) {
      for (const Json& one : *settings) {
        const auto spec = one.is_object() ? one.find("spec") : one.end();
        block.specs.push_back(one.is_object() && spec != one.end() ? *spec : Json());
      }
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

namespace {

Json paletteGroupJson(std::string_view id, const i18n::Messages& m, Json items) {
  Json group = Json::object();
  group["id"] = std::string(id);
  group["title"] = catalogText(m, "catalog.categories." + std::string(id), id);
  group["items"] = std::move(items);
  return group;
}

// Like paletteGroupJson, but the title key is given rather than derived from the id.
Json paletteTitledGroupJson(std::string_view id, const std::string& titleKey, const i18n::Messages& m, Json items) {
  Json group = Json::object();
  group["id"] = std::string(id);
  group["title"] = catalogText(m, titleKey, id);
  group["items"] = std::move(items);
  return group;
}

// A block's item, or none when one of its parts is not a rail device of the catalog (it could not
// be placed).
std::optional<Json> paletteBlockJson(const Catalog& catalog, const PaletteBlock& block, const i18n::Messages& m) {
  // Adds up each part's modules, using the block's own settings for that part when they are an
  // object and the catalog's otherwise. One unknown or non-rail part drops the whole block.
  double width = 0;
  for (std::size_t i = 0; i < block.parts.size(); ++i) {
    const CatalogEntry* e = catalog.find(block.parts[i]);
    if (!e || !isRailDeviceEntry(*e)) return std::nullopt;
    const bool ownSpec = i < block.specs.size() && block.specs[i].is_object();
    width += sidebarSpecWidth(ownSpec ? block.specs[i] : e->spec);
  }
  Json out = Json::object();
  // The prefix keeps block slugs apart from catalog slugs. rail is false because a block is placed
  // as a whole, not as one rail device.
  out["slug"] = "block:" + block.id;
  out["kind"] = "block";
  out["name"] = block.name;
  out["description"] = block.description;
  out["short"] = "";
  out["meta"] = modulesCountText(width, m);
  out["modules"] = width;
  out["parts"] = block.parts;
  out["rail"] = false;
  out["hint"] = messageIfPresent(m, "catalog.hints.block");
  return out;
}

}  // namespace

Json catalogPaletteJson(const Catalog& catalog, const std::vector<CatalogEntry>& own, const CatalogPaletteQuery& query,
                        const i18n::Messages& messages) {
  const std::string q = normalizeSearchText(query.search);
  Json groups = Json::array();

  std::vector<std::string_view> starred;
  Json favorites = Json::array();
  // Favorites are deduplicated. The slugs seen are also kept out of the popular group.
  for (const std::string& slug : query.favorites) {
    if (std::find(starred.begin(), starred.end(), slug) != starred.end()) continue;
    starred.push_back(slug);
    const CatalogEntry* e = findEntry(catalog, own, slug);  // one that left the catalog is not shown
    if (e && catalogEntryMatches(*e, q, messages)) favorites.push_back(catalogListItemJson({e, 1}, messages));
  }
  if (!favorites.empty()) groups.push_back(paletteGroupJson("favorites", messages, std::move(favorites)));

  if (q.empty()) {
    Json popular = Json::array();
    for (std::string_view slug : kPopularSlugs) {
      if (std::find(starred.begin(), starred.end(), slug) != starred.end()) continue;
      if (const CatalogEntry* e = catalog.find(slug)) popular.push_back(catalogListItemJson({e, 1}, messages));
    }
    if (!popular.empty()) groups.push_back(paletteGroupJson("popular", messages, std::move(popular)));
  }

  Json mine = Json::array();
  for (const CatalogEntry& e : own) {
    // The user's own entries are matched on their name only.
    if (!searchTextContains(e.name, q)) continue;
    Json item = catalogListItemJson({&e, 1}, messages);
    item["own"] = true;
    mine.push_back(std::move(item));
  }
  // Inserted at the front, so the user's own entries come before favorites.
  if (!mine.empty()) groups.insert(groups.begin(), paletteTitledGroupJson("mine", "catalog.mine.title", messages, std::move(mine)));

  Json myBlocks = Json::array();
  for (const PaletteBlock& b : query.ownBlocks) {
    if (!searchTextContains(b.name, q)) continue;
    PaletteBlock counted = b;
    // The stored description is replaced by a count of devices and, when there are any, of wires.
    counted.description = messages.t("catalog.myBlocks.dialog.devices", static_cast<double>(b.parts.size()));
    if (b.wireCount > 0) {
      counted.description += " · " + messages.t("catalog.myBlocks.dialog.wires", static_cast<double>(b.wireCount));
    }
    if (auto item = paletteBlockJson(catalog, counted, messages)) {
      (*item)["own"] = true;
      myBlocks.push_back(std::move(*item));
    }
  }
  // Without a search the group is shown even when empty, flagged for saving. With a search it
  // appears only when something matched. It is called exactly once: before the built-in blocks
  // when the user has blocks of their own, after them otherwise.
  auto addMyBlocks = [&] {
    if (myBlocks.empty() && !q.empty()) return;
    Json group = paletteTitledGroupJson("myBlocks", "catalog.myBlocks.title", messages, std::move(myBlocks));
    if (q.empty()) group["save"] = true;
    groups.push_back(std::move(group));
  };
  if (!query.ownBlocks.empty()) addMyBlocks();

  Json blocks = Json::array();
  for (const PaletteBlock& b : query.blocks) {
    if (!searchTextContains(b.name, q) && !searchTextContains(b.description, q)) continue;
    if (auto item = paletteBlockJson(catalog, b, messages)) blocks.push_back(std::move(*item));
  }
  if (!blocks.empty()) groups.push_back(paletteGroupJson("blocks", messages, std::move(blocks)));
  if (query.ownBlocks.empty()) addMyBlocks();

  // Only the search is carried over, so the sidebar groups come after everything else.
  CatalogSidebarQuery sidebar;
  sidebar.search = query.search;
  for (Json& g : catalogGroupsJson(catalogSidebarGroups(catalog, sidebar, messages), messages)) groups.push_back(std::move(g));
  return groups;
}

}  // namespace tarvel
