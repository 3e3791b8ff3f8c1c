// The sidebar's view of the catalog: groups and their order, search, family collapsing, short
// labels and meta lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "catalog/catalog_search.h"
#include "catalog/catalog_sidebar.h"
#include "i18n/messages.h"

namespace tarvel {
namespace {

// Reads the whole file in binary mode. A path that cannot be opened leaves the stream empty, so
// the result is an empty string, and the EXPECT on the load result below is what reports it.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// English messages from the shipped catalogue; other languages fall back to Ukrainian or the key.
const i18n::Messages& english() {
  // A function-local static, so the English catalogue is read and parsed once per test process and
  // shared by every test. The EXPECT inside reports a load failure in whichever test first calls
  // english().
  static const i18n::Messages m = [] {
    i18n::Messages messages;
    // TARVEL_SOURCE_ROOT comes from the build, so the test reads the locale file shipped with the
    // source tree rather than one next to the test binary.
    auto load = messages.load("en", readFile(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/en.json"));
    EXPECT_TRUE(load.ok) << load.error;
    messages.setLocale("en");
    return messages;
  }();
  return m;
}

// Returns a copy of the English-loaded messages with the locale switched. Every test can then pick
// a language without changing the shared static returned by english().
i18n::Messages inLanguage(const char* lang) {
  i18n::Messages m = english();
  m.setLocale(lang);
  return m;
}

// Runs the sidebar over the built-in catalog with only search and category set. Every other query
// field, including expandFamilies, keeps its default, which is why an empty search here yields
// collapsed families.
std::vector<CatalogGroup> groups(const std::string& search, const i18n::Messages& m = english(),
                                 const std::string& category = "") {
  CatalogSidebarQuery q;
  q.search = search;
  q.category = category;
  return catalogSidebarGroups(builtinCatalog(), q, m);
}

// Flattens the groups into slugs in group order, then item order, so tests can compare whole
// listings or search them with std::find.
std::vector<std::string> slugs(const std::vector<CatalogGroup>& gs) {
  std::vector<std::string> out;
  for (const auto& g : gs)
    for (const auto& item : g.items) out.push_back(item.entry->slug);
  return out;
}

// Returns a pointer into gs, valid only while that vector lives, or nullptr when no group has the
// id. Callers assert before dereferencing.
const CatalogGroup* group(const std::vector<CatalogGroup>& gs, std::string_view id) {
  for (const auto& g : gs)
    if (g.id == id) return &g;
  return nullptr;
}

// Same lookup inside one group, by entry slug. It returns nullptr when the slug is absent or is
// hidden behind a collapsed family's representative.
const CatalogListItem* item(const CatalogGroup& g, std::string_view slug) {
  for (const auto& i : g.items)
    if (i.entry->slug == slug) return &i;
  return nullptr;
}

TEST(CatalogSidebar, EveryBuiltinEntryHasACategoryAndGroupsComeInOrder) {
  CatalogSidebarQuery all;
  // With families expanded, every catalog entry gets its own item. The summed item count is
  // therefore the size of the built-in catalog, pinned to 350 below.
  all.expandFamilies = true;
  auto gs = catalogSidebarGroups(builtinCatalog(), all, english());
  std::vector<std::string> ids;
  std::size_t count = 0;
  for (const auto& g : gs) {
    ids.push_back(g.id);
    count += g.items.size();
  }
  // The group order is fixed and does not depend on which entries come first in the catalog.
  EXPECT_EQ(ids, (std::vector<std::string>{"protection", "switching", "monitoring", "outlets", "automation", "busbars",
                                           "sources", "heating", "appliances"}));
  EXPECT_EQ(count, 350u);
  EXPECT_EQ(gs[0].title, "Protection");
  EXPECT_EQ(group(gs, "heating")->items.size(), 15u);  // the heating.* entries, the gas boiler and the convector heater
}

TEST(CatalogSidebar, EmptySearchCollapsesFamiliesToTheirC16Member) {
  auto gs = groups("");
  const CatalogGroup* protection = group(gs, "protection");
  ASSERT_TRUE(protection);
  // The whole single-pole, one-module B/C/D family is one C16 breaker standing first.
  ASSERT_EQ(protection->items[0].entry->slug, "breaker.c16.1p");
  // familySize counts every member hidden behind the representative, the representative included.
  EXPECT_EQ(protection->items[0].familySize, 24u);
  const std::vector<std::string> listed = slugs(gs);
  // A collapsed member is absent from the listing altogether, not just moved behind its
  // representative.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "breaker.b16.1p"), listed.end());
  // One RCD per pole count and width, nearest 16 A 30 mA.
  const CatalogListItem* rcd2 = item(*protection, "rcd.16a.30ma");
  const CatalogListItem* rcd4 = item(*protection, "rcd.4p.25a.30ma");
  ASSERT_TRUE(rcd2 && rcd4);
  // RCDs collapse into more than one family, split by pole count and width: 9 members for the one
  // represented by rcd.16a.30ma, 6 for the 4P one.
  EXPECT_EQ(rcd2->familySize, 9u);
  EXPECT_EQ(rcd4->familySize, 6u);
  // Motor-protection breakers differ in their range, which the inspector cannot change: no family.
  EXPECT_EQ(item(*protection, "breaker.motor.9-14a")->familySize, 1u);
  // A plain AFDD and an AFDD with RCBO are different devices.
  EXPECT_TRUE(item(*protection, "afdd.c16.1pn") && item(*protection, "afdd.rcbo.c16.30ma"));
  // Other kinds are never collapsed.
  const CatalogGroup* switching = group(gs, "switching");
  // The switching group keeps all 41 of its items because none of its kinds is folded into
  // families.
  EXPECT_EQ(switching->items.size(), 16u + 4u + 10u + 8u + 3u);
}

TEST(CatalogSidebar, CollapsedFamilyCountsAddUpToTheCatalog) {
  std::size_t represented = 0, lines = 0;
  for (const auto& g : groups(""))
    for (const auto& i : g.items) {
      // Each entry is counted exactly once through the familySize of the item that represents it.
      // The total must come back to 350, while the number of listed lines must be strictly
      // smaller, which shows collapsing took place.
      represented += i.familySize;
      ++lines;
    }
  EXPECT_EQ(represented, 350u);
  EXPECT_LT(lines, 350u);
}

TEST(CatalogSidebar, SearchListsEveryMemberOfEveryFamily) {
  // Any non-empty search lists every matching family member on its own line instead of the
  // representative.
  auto found = slugs(groups("C25"));
  std::set<std::string> expected = {"breaker.c25.1p",  "breaker.c25.1pn",  "breaker.c25.1pn.1m", "breaker.c25.2p",
                                    "breaker.c25.3p",  "breaker.c25.4p",   "rcbo.c25.30ma",      "rcbo.c25.30ma.1m",
                                    "rcbo.em.c25.30ma", "rcbo.4p.c25.30ma"};
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
  // The set comparison alone would hide a slug listed twice, so the size check guards against
  // duplicates.
  EXPECT_EQ(found.size(), expected.size());
}

// One search case: the query, the locale it runs in, and a slug that must appear among the
// results. Other results are allowed.
struct SearchCase {
  const char* query;
  const char* lang;
  const char* mustFind;
};

TEST(CatalogSidebar, SearchMatchesNamesSlugsLabelsAndKeywords) {
  const SearchCase cases[] = {
      {"  Комп'ютер ", "uk", "appliance.pc"},   // apostrophe variants and case are one
      {"КОМПʼЮТЕР", "uk", "appliance.pc"},
      {"ls 1p b6", "de", "breaker.b6.1p"},       // the display name in the language asked for
      {"rcbo", "en", "afdd.rcbo.b16.30ma"},      // slug
      {"kwh", "en", "meter.3p.ct"},              // short label
      {"surge", "en", "spd.t1t2.3pn.50ka"},      // keywords of the kind
      {"heat sources", "en", "heating.circulation-pump"},  // heating title
      {"wyłącznik różnicowoprądowy 4p", "pl", "rcd.4p.100a.300ma"},
      {"WYŁĄCZNIK RÓŻNICOWOPRĄDOWY 4P", "pl", "rcd.4p.100a.300ma"},
  };
  for (const auto& c : cases) {
    // Each case gets its own Messages copy in the requested language, because display names and
    // titles are matched in that language.
    auto found = slugs(groups(c.query, inLanguage(c.lang)));
    EXPECT_NE(std::find(found.begin(), found.end(), c.mustFind), found.end()) << c.query;
  }
}

TEST(CatalogSidebar, ManufacturerFromTheServiceIsSearched) {
  CatalogOverlay o = overlayCatalog(builtinCatalog(),
                                    std::string_view(R"({"data":[{"slug":"rcd.40a.30ma","manufacturer":"Schneider Electric"}]})"));
  CatalogSidebarQuery q;
  q.search = "schneider";
  auto gs = catalogSidebarGroups(o.catalog, q, english());
  // Only the overlaid entry matches, so the manufacturer field is searched even though no built-in
  // text contains the word.
  EXPECT_EQ(slugs(gs), std::vector<std::string>{"rcd.40a.30ma"});
}

TEST(CatalogSidebar, MissingMessagesDoNotMakeEverythingMatch) {
  // Without catalogues a lookup returns its key; the key text must be neither searched nor shown.
  i18n::Messages none;
  // Both words occur only inside message keys, and an empty Messages returns keys for lookups. The
  // empty result shows that key text is not searched.
  EXPECT_TRUE(groups("catalog", none).empty());
  EXPECT_TRUE(groups("keywords", none).empty());
  auto gs = groups("", none);
  // The group title still reads "Protection" without any catalogue, so titles do not come from the
  // key text.
  EXPECT_EQ(gs[0].title, "Protection");
  // Short labels and meta lines also come out readable without catalogues.
  EXPECT_EQ(catalogShortLabel(*builtinCatalog().find("spd.t2.1pn.40ka"), none), "SPD");
  EXPECT_EQ(catalogMetaLine(*builtinCatalog().find("meter.3p.ct"), none), "3ph · 4 mod");
}

TEST(CatalogSidebar, HeatSourcesAreOrderedByRoleThenPower) {
  // "heat" matches the heating group's own title and keywords, so the whole group is returned and
  // its order can be checked.
  const auto gs = groups("heat");
  const CatalogGroup* heating = group(gs, "heating");
  ASSERT_TRUE(heating);
  std::vector<std::string> order;
  for (const auto& i : heating->items) order.push_back(i.entry->slug);
  // Electric boilers, heat pumps and backup heaters are each ordered by rising power. The gas and
  // solid-fuel boilers, pump, floor heating and heater follow in a fixed order.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "heating.electric-boiler.3kw.1p", "heating.electric-boiler.6kw.1p",
                       "heating.electric-boiler.9kw.3p", "heating.electric-boiler.12kw.3p",
                       "heating.electric-boiler.18kw.3p", "heating.electric-boiler.24kw.3p",
                       "heating.heat-pump.8kw.1p", "heating.heat-pump.16kw.3p", "heating.backup-heater.3kw.1p",
                       "heating.backup-heater.9kw.3p", "appliance.gas-boiler", "heating.solid-fuel-boiler",
                       "heating.circulation-pump", "heating.floor-heating.1500", "appliance.heater"}));
}

TEST(CatalogSidebar, CategoryFilterAndUnknownKinds) {
  // A category filter keeps only the named group.
  auto sources = groups("", english(), "sources");
  ASSERT_EQ(sources.size(), 1u);
  // The sum spells out the expected 36 items group by group, so a change in one part of the count
  // is easy to trace.
  EXPECT_EQ(sources[0].items.size(), 1u + 6u + 4u + 3u + 7u + 10u + 3u + 2u);
  // An entry of a kind this version does not know is kept in the catalog but listed nowhere.
  CatalogOverlay o = overlayCatalog(builtinCatalog(),
                                    std::string_view(R"({"data":[{"kind":"hologram","slug":"hologram.x","name":"H"}]})"));
  // The unknown entry is still readable through the catalog's find.
  ASSERT_TRUE(o.catalog.find("hologram.x"));
  CatalogSidebarQuery q;
  q.search = "hologram";
  // The unknown entry is never listed, even when the search names it directly.
  EXPECT_TRUE(catalogSidebarGroups(o.catalog, q, english()).empty());
}

// Builds a minimal entry from JSON whose name equals its slug and whose spec comes from specJson.
// It is used to drive family collapsing and labels without the built-in catalog.
CatalogEntry synthetic(const std::string& slug, const std::string& specJson, const std::string& kind = "breaker") {
  Json value = Json::object();
  value["kind"] = kind;
  value["slug"] = slug;
  value["name"] = slug;
  value["spec"] = parseJson(specJson).value;
  return readCatalogEntry(value).entry;
}

TEST(CatalogFamilies, RepresentativeIsNearestC16And30mAFirstOnTies) {
  std::vector<CatalogEntry> es = {
      synthetic("b20", R"({"poles":"1P","curve":"B","ratedA":20})"),  // 4 + 100
      synthetic("rcd", R"({"ratedA":16,"residualMa":30})", "rcd"),
      synthetic("c10", R"({"poles":"1P","curve":"C","ratedA":10})"),  // 6
      synthetic("c22", R"({"poles":"1P","curve":"C","ratedA":22})"),  // 6, later: not chosen
      synthetic("c16.2p", R"({"poles":"2P","curve":"C","ratedA":16})"),
  };
  std::vector<const CatalogEntry*> ptrs;
  for (const auto& e : es) ptrs.push_back(&e);
  // b20, c10 and c22 share kind, poles and family, so they collapse into one item with c10 as
  // representative. The RCD and the 2P breaker form singleton items.
  auto items = collapseCatalogFamilies(ptrs);
  ASSERT_EQ(items.size(), 3u);
  // The collapsed item takes the position of the family's first input member, b20 at index 0, not
  // the position of c10.
  EXPECT_EQ(items[0].entry->slug, "c10");  // where the family's first member (b20) stood
  EXPECT_EQ(items[0].familySize, 3u);
  EXPECT_EQ(items[1].entry->slug, "rcd");
  EXPECT_EQ(items[2].entry->slug, "c16.2p");
}

TEST(CatalogFamilies, ResidualAwayFrom30mAWeighsMoreThanCurveOrRating) {
  std::vector<CatalogEntry> es = {
      synthetic("c16.100ma", R"({"curve":"C","ratedA":16,"residualMa":100})", "rcbo"),  // 1000
      synthetic("b63.30ma", R"({"curve":"B","ratedA":63,"residualMa":30})", "rcbo"),    // 47 + 100
  };
  auto items = collapseCatalogFamilies({&es[0], &es[1]});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].entry->slug, "b63.30ma");
}

// One expected pair: a slug's short label and its meta line as shown in English.
struct LabelCase {
  const char* slug;
  const char* shortLabel;
  const char* meta;
};

TEST(CatalogLabels, ShortLabelsAndMetaLines) {
  // Meta lines combine the poles or phases with the width in modules. Kinds without a rail width
  // show their rating instead, or nothing: combs, busbars, grid and battery have an empty meta.
  const LabelCase cases[] = {
      {"breaker.c16.1p", "MCB", "1P · 1 mod"},
      {"breaker.c80.1p", "MCB", "1P · 1.5 mod"},
      {"breaker.dc.c63.2p", "MCB", "DC 2P · 2 mod"},
      {"fuse.dc.16a", "FU", "DC 1P · 1 mod"},
      {"rcbo.em.c16.30ma", "RCBO", "1P+N · 3.5 mod"},
      {"spd.t2.3pn.40ka", "SPD", "3P+N · 4 mod"},
      {"spd.t2.1pn.40ka", "SPD", "1P+N · 2 mod"},
      {"changeover.ats.4p.63a", "I-0-II", "4P · 5 mod"},
      {"contactor.3p.25a", "KM", "3P · 4 mod"},        // width from the kind's rule: coil + poles
      {"relay.intermediate.4co", "KL", "4CO · 5 mod"},
      {"selector.phase.63a", "PS", "3ph · 6 mod"},
      {"relay.voltage.40a", "VR", "1ph · 3 mod"},
      {"relay.voltage.3f.contact", "VR", "3ph · 3 mod"},
      {"relay.phase.contact", "PMR", "3ph · 2 mod"},
      {"meter.1p.63a", "kWh", "2P · 2 mod"},
      {"meter.3p.ct", "kWh", "3ph · 4 mod"},
      {"ct.200-5", "CT", "200/5 A · 2 mod"},
      {"socket.din.16a.compact", "XS", "2P · 2.5 mod"},
      {"terminal.3ph.4", "TB", "L1 L2 L3 N PE · 2 mod"},
      {"terminal.input.lnpe.16", "INPUT", "L N PE · 2 mod"},
      {"terminal.dist.6", "TB", "L · 2 mod"},
      {"blank.1m", "BLANK", "1 mod"},
      {"plc.24di.16do", "PLC", "24DI/16DO · 8 mod"},
      {"psu.24v.100w", "PSU", "24V DC · 4 mod"},
      {"thermal.9-13a", "KK", "3P · 3 mod"},
      {"comb.3p.54", "COMB", ""},
      {"busbar.pe.12", "BUS", ""},
      {"grid.230v", "GRID", ""},
      {"battery.lfp.48v.200ah", "BAT", ""},
      {"station.example-3_6kwh", "ESS", "3.6 kWh"},
      {"stabilizer.triac.15kva.3p", "AVR", "15 kVA · 125–275 V"},
      {"generator.petrol-3kw", "GEN", "2.8 kW · 15 L"},
      {"appliance.kettle", "LOAD", "2 kW"},
      {"appliance.router", "LOAD", "15 W"},
      {"appliance.borehole-pump.3p.2.2kw", "LOAD", "2.2 kW · 3ph"},
  };
  for (const auto& c : cases) {
    const CatalogEntry* e = builtinCatalog().find(c.slug);
    ASSERT_TRUE(e) << c.slug;
    EXPECT_EQ(catalogShortLabel(*e, english()), c.shortLabel) << c.slug;
    EXPECT_EQ(catalogMetaLine(*e, english()), c.meta) << c.slug;
  }
  // A kind with no short label of its own falls back to the kind string in upper case.
  EXPECT_EQ(catalogShortLabel(synthetic("x", "{}", "hologram"), english()), "HOLOGRAM");
}

TEST(CatalogLabels, ItemJsonCarriesWhatTheSidebarShows) {
  auto gs = groups("", inLanguage("de"));
  // The JSON for the first item uses the German display name and carries the family size of the
  // collapsed C16 breaker.
  Json first = catalogListItemJson(gs[0].items[0], inLanguage("de"));
  EXPECT_EQ(first["slug"], "breaker.c16.1p");
  EXPECT_EQ(first["name"], "LS 1P C16");
  EXPECT_EQ(first["family"], 24);
  const CatalogEntry* b6 = builtinCatalog().find("breaker.b6.1p");
  // A member hidden by collapsing still has its own localized display name.
  EXPECT_EQ(displayName(*b6, "de"), "LS 1P B6");
}

// ---- the component palette ----

Json palette(const std::string& search, std::vector<std::string> favorites = {}, std::vector<PaletteBlock> blocks = {}) {
  // Passes no own appliances; favourites and ready blocks come from the arguments, with search
  // applied to all groups.
  CatalogPaletteQuery q;
  q.search = search;
  q.favorites = std::move(favorites);
  q.blocks = std::move(blocks);
  return catalogPaletteJson(builtinCatalog(), {}, q, english());
}

// Collects group ids in output order. It assumes every group object has a string "id".
std::vector<std::string> paletteGroupIds(const Json& gs) {
  std::vector<std::string> ids;
  for (const Json& g : gs) ids.push_back(g["id"].get<std::string>());
  return ids;
}

// Gathers slugs from every group with the given id. It returns empty when the group is missing,
// which lets tests assert a group's absence through its items.
std::vector<std::string> paletteSlugs(const Json& gs, const std::string& id) {
  std::vector<std::string> out;
  for (const Json& g : gs) {
    if (g["id"] != id) continue;
    for (const Json& i : g["items"]) out.push_back(i["slug"].get<std::string>());
  }
  return out;
}

PaletteBlock twoBreakers() {
  // A ready block of a 1P and a 2P breaker. Its description contains "sockets", which later
  // searches rely on. The final braces leave the remaining field empty.
  return {"pair", "Two breakers", "Lighting and sockets", {"breaker.c16.1p", "breaker.c40.2p"}, {}};
}

TEST(CatalogPalette, GroupOrderFavouritesPopularBlocksThenCatalog) {
  const Json gs = palette("", {"rcd.40a.30ma", "breaker.c10.1p"}, {twoBreakers()});
  const std::vector<std::string> ids = paletteGroupIds(gs);
  ASSERT_GE(ids.size(), 5U);
  // Without own blocks, their group (only the entry that saves one) follows the ready blocks.
  EXPECT_EQ((std::vector<std::string>(ids.begin(), ids.begin() + 5)),
            (std::vector<std::string>{"favorites", "popular", "blocks", "myBlocks", "protection"}));
  EXPECT_EQ(gs[0]["title"], "Favourites");
  // Favourites keep the order given, not catalog order.
  EXPECT_EQ(paletteSlugs(gs, "favorites"), (std::vector<std::string>{"rcd.40a.30ma", "breaker.c10.1p"}));
  // Popular in its fixed order, without what is already a favourite.
  const std::vector<std::string> popular = paletteSlugs(gs, "popular");
  // Popular drops exactly one entry, rcd.40a.30ma, because it is already a favourite.
  EXPECT_EQ(popular.size(), kPopularSlugs.size() - 1);
  EXPECT_EQ(std::count(popular.begin(), popular.end(), "rcd.40a.30ma"), 0);
  EXPECT_EQ(popular.front(), "breaker.b16.1p");
}

TEST(CatalogPalette, OwnAppliancesLeadAndOwnBlocksStandBeforeTheReadyOnes) {
  // Own appliances become entries with slugs of the form custom.<id> and are listed in input
  // order.
  const std::vector<CatalogEntry> own = ownApplianceEntries(parseJson(R"([
    {"id": 3, "name": "Garden pump", "icon": "pump", "spec": {"powerW": 750, "powerFactor": 0.8}},
    {"id": 4, "name": "Sauna", "spec": {"powerW": 6000, "powerFactor": 1}}])").value);
  PaletteBlock mine = twoBreakers();
  mine.id = "my.9";
  mine.name = "Feed pair";
  // wireCount feeds the item's description: 2 parts and 1 wire give "2 devices · 1 wire", with
  // non-breaking spaces.
  mine.wireCount = 1;
  CatalogPaletteQuery q;
  q.favorites = {"custom.4"};
  q.blocks = {twoBreakers()};
  q.ownBlocks = {mine};
  const Json gs = catalogPaletteJson(builtinCatalog(), own, q, english());
  const std::vector<std::string> ids = paletteGroupIds(gs);
  ASSERT_GE(ids.size(), 6U);
  // Own appliances come first. Once own blocks exist, myBlocks moves ahead of the ready blocks.
  EXPECT_EQ((std::vector<std::string>(ids.begin(), ids.begin() + 6)),
            (std::vector<std::string>{"mine", "favorites", "popular", "myBlocks", "blocks", "protection"}));
  EXPECT_EQ(gs[0]["title"], "My appliances");
  EXPECT_EQ(paletteSlugs(gs, "mine"), (std::vector<std::string>{"custom.3", "custom.4"}));
  EXPECT_EQ(gs[0]["items"][0]["own"], true);
  // An own appliance may be a favourite; its custom slug resolves like a catalog slug.
  EXPECT_EQ(paletteSlugs(gs, "favorites"), std::vector<std::string>{"custom.4"});
  // Index 3 relies on the group order asserted just above.
  const Json& myBlocks = gs[3];
  // save marks the group offering to store a new block. Its first item is still the own block.
  EXPECT_EQ(myBlocks["save"], true);
  EXPECT_EQ(myBlocks["items"][0]["slug"], "block:my.9");
  EXPECT_EQ(myBlocks["items"][0]["own"], true);
  EXPECT_EQ(myBlocks["items"][0]["description"], "2\u00A0devices · 1\u00A0wire");

  // Searching: own appliances and blocks by name; no save entry, and no group when nothing matches.
  q.search = "pump";
  const Json pump = catalogPaletteJson(builtinCatalog(), own, q, english());
  // Searching matches own appliances by name: only Garden pump contains "pump".
  EXPECT_EQ(paletteSlugs(pump, "mine"), std::vector<std::string>{"custom.3"});
  const std::vector<std::string> pumpIds = paletteGroupIds(pump);
  // No own block matches "pump", so myBlocks is left out entirely instead of showing only its save
  // entry.
  EXPECT_EQ(std::count(pumpIds.begin(), pumpIds.end(), "myBlocks"), 0);
  q.search = "feed";
  const Json feed = catalogPaletteJson(builtinCatalog(), own, q, english());
  EXPECT_EQ(paletteSlugs(feed, "myBlocks"), std::vector<std::string>{"block:my.9"});
  for (const Json& g : feed) {
    // While searching, the save entry is dropped from myBlocks.
    if (g["id"] == "myBlocks") EXPECT_FALSE(g.contains("save"));
  }
}

TEST(CatalogPalette, FavouritesThatLeftTheCatalogOrRepeatAreNotShown) {
  // Unknown slugs are skipped and repeats are listed once, keeping the first occurrence.
  const Json gs = palette("", {"breaker.gone", "breaker.c10.1p", "breaker.c10.1p"});
  EXPECT_EQ(paletteSlugs(gs, "favorites"), std::vector<std::string>{"breaker.c10.1p"});
  const Json none = palette("", {"breaker.gone"});
  // When no favourite survives, the favourites group is omitted and popular comes first.
  EXPECT_EQ(paletteGroupIds(none).front(), "popular");
}

TEST(CatalogPalette, SearchHidesPopularAndFiltersFavouritesAndBlocks) {
  const Json gs = palette("C25", {"breaker.c10.1p", "breaker.c25.1p"}, {twoBreakers()});
  const std::vector<std::string> ids = paletteGroupIds(gs);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "popular"), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "blocks"), 0);
  // Favourites are filtered by the search like everything else, so only the C25 breaker remains.
  EXPECT_EQ(paletteSlugs(gs, "favorites"), std::vector<std::string>{"breaker.c25.1p"});
  // Every C25 variant is listed on its own (families are not collapsed while searching).
  const std::vector<std::string> protection = paletteSlugs(gs, "protection");
  EXPECT_GT(protection.size(), 1U);

  // A block matches by its name or its description.
  EXPECT_EQ(paletteSlugs(palette("sockets", {}, {twoBreakers()}), "blocks"), std::vector<std::string>{"block:pair"});
  // Matching ignores case, and each word of the query is found in the block's name.
  EXPECT_EQ(paletteSlugs(palette("two BREAK", {}, {twoBreakers()}), "blocks"), std::vector<std::string>{"block:pair"});
}

TEST(CatalogPalette, BlockItemsCarryTheirPartsAndWidth) {
  PaletteBlock wide = twoBreakers();
  // A null spec keeps the catalog entry's own settings. The second spec overrides the 2P breaker
  // to 1P, which changes the block's width.
  wide.specs = {Json(), Json{{"kind", "breaker"}, {"poles", "1P"}, {"ratedA", 40}, {"curve", "C"}}};
  PaletteBlock missing = twoBreakers();
  missing.id = "missing";
  // A block with a part missing from the catalog is not shown.
  missing.parts.push_back("breaker.gone");
  PaletteBlock notOnRail = twoBreakers();
  notOnRail.id = "with-bar";
  // A block containing a busbar is not shown among the rail-mounted blocks.
  notOnRail.parts.push_back("busbar.n.6");
  const Json gs = palette("", {}, {twoBreakers(), wide, missing, notOnRail});
  ASSERT_EQ(paletteSlugs(gs, "blocks"), (std::vector<std::string>{"block:pair", "block:pair"}));
  ASSERT_EQ(paletteGroupIds(gs)[1], "blocks");  // after popular: no favourites
  const Json& items = gs[1]["items"];
  EXPECT_EQ(items[0]["kind"], "block");
  // 1 module for the 1P breaker plus 2 for the 2P one.
  EXPECT_EQ(items[0]["modules"], 3);  // 1P + 2P
  EXPECT_EQ(items[0]["meta"], "3 mod");
  EXPECT_EQ(items[0]["parts"], Json::array({"breaker.c16.1p", "breaker.c40.2p"}));
  // 1 + 1 = 2, because the override makes the second part single-pole.
  EXPECT_EQ(items[1]["modules"], 2);  // the block's own settings make the second part single-pole
  EXPECT_EQ(items[0]["hint"], english().t("catalog.hints.block"));
}

TEST(CatalogPalette, BlocksAreReadFromThePlaceCommandsShape) {
  const Json list = parseJson(R"([
    {"id": "a", "name": "A", "description": "d", "parts": ["breaker.c16.1p"], "settings": [{"spec": {"poles": "2P"}}], "wires": []},
    {"id": "b", "name": "B", "parts": []},
    {"id": "", "name": "C", "parts": ["x"]},
    {"id": "d", "name": "D", "parts": ["x", 3]},
    "e"])").value;
  // Only block a is kept. The others differ from it by an empty parts list, an empty id, a
  // non-string part, or not being an object.
  const std::vector<PaletteBlock> blocks = paletteBlocksFromJson(list);
  ASSERT_EQ(blocks.size(), 1U);
  EXPECT_EQ(blocks[0].id, "a");
  EXPECT_EQ(blocks[0].description, "d");
  ASSERT_EQ(blocks[0].specs.size(), 1U);
  // Each settings[i].spec becomes specs[i].
  EXPECT_EQ(blocks[0].specs[0]["poles"], "2P");
  // Input that is not an array yields no blocks.
  EXPECT_TRUE(paletteBlocksFromJson(Json::object()).empty());
}

TEST(CatalogPalette, HintsFollowHowAnItemIsAdded) {
  const Catalog& c = builtinCatalog();
  struct Case {
    const char* slug;
    std::size_t family;
    const char* key;
  } cases[] = {
      {"breaker.c16.1p", 12, "catalog.hints.family"}, {"breaker.c16.1p", 1, "catalog.hints.rail"},
      {"appliance.kettle", 1, "catalog.hints.appliance"}, {"comb.l.6", 1, "catalog.hints.comb"},
      {"busbar.n.6", 1, "catalog.hints.canvas"},          {"grid.230v", 1, "catalog.hints.canvas"},
      {"station.example-1kwh", 1, "catalog.hints.canvas"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.slug);
    const CatalogEntry* e = c.find(k.slug);
    ASSERT_NE(e, nullptr);
    // Hints are compared with the translated text of each key, not with the key itself.
    EXPECT_EQ(catalogItemHint({e, k.family}, english()), english().t(k.key));
  }
  // rail is true for rail-mounted kinds such as breakers and false for canvas items such as the
  // grid.
  EXPECT_EQ(catalogListItemJson({c.find("breaker.c16.1p"), 1}, english())["rail"], true);
  EXPECT_EQ(catalogListItemJson({c.find("grid.230v"), 1}, english())["rail"], false);
}

}  // namespace
}  // namespace tarvel
