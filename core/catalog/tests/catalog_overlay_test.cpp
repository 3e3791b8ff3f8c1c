// The service's catalog laid over the built-in one, lookups by slug and settings, offers and prices.
#include <gtest/gtest.h>

#include "catalog/catalog.h"

namespace tarvel {
namespace {

// EXPECT instead of ASSERT lets the helper still return a value. A failed parse is reported with
// its text.
Json parse(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.ok) << text;
  return r.value;
}

// Lays a service answer over the built-in catalog. The built-in catalog itself is never modified,
// so tests can compare against it.
CatalogOverlay overlay(std::string_view answer) { return overlayCatalog(builtinCatalog(), parse(answer)); }

TEST(CatalogOverlay, NewEnglishNameKeepsSpecAndOtherNames) {
  // Only names.en is sent, so the entry counts as merged and everything else is kept from the
  // built-in entry.
  CatalogOverlay o = overlay(R"({"data":[{"slug":"breaker.c16.1p","names":{"en":"Circuit breaker C16"}}]})");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.merged, 1u);
  const CatalogEntry* e = o.catalog.find("breaker.c16.1p");
  const CatalogEntry* before = builtinCatalog().find("breaker.c16.1p");
  ASSERT_TRUE(e && before);
  EXPECT_EQ(displayName(*e, "en"), "Circuit breaker C16");
  EXPECT_EQ(displayName(*e, "de"), displayName(*before, "de"));
  EXPECT_EQ(displayName(*e, "pl"), displayName(*before, "pl"));
  // The Ukrainian display name still equals the built-in base name.
  EXPECT_EQ(displayName(*e, "uk"), before->name);
  EXPECT_EQ(e->spec, before->spec);
  EXPECT_EQ(e->kind, "breaker");
  // Merging adds no entry.
  EXPECT_EQ(o.catalog.size(), builtinCatalog().size());
}

TEST(CatalogOverlay, AnotherKindReplacesTheEntryWholeInItsPlace) {
  // A different kind under an existing slug counts as a replacement. No field of the built-in
  // entry is carried over.
  CatalogOverlay o = overlay(R"({"data":[{"kind":"rcbo","slug":"breaker.c16.1p","name":"Диф","names":{"en":"RCBO"},
      "spec":{"kind":"rcbo","poles":"1P+N","curve":"C","ratedA":16,"residualMa":30}}]})");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.replaced, 1u);
  const CatalogEntry* e = o.catalog.find("breaker.c16.1p");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, "rcbo");
  EXPECT_EQ(canonicalJsonText(e->spec), R"({"curve":"C","kind":"rcbo","poles":"1P+N","ratedA":16,"residualMa":30})");
  EXPECT_EQ(e->nameIn("de"), nullptr);  // nothing of the built-in entry survives
  // With no German name, the display name falls back to the base name.
  EXPECT_EQ(displayName(*e, "de"), "Диф");
  // Same place in catalog order as the entry it replaced.
  EXPECT_EQ(&o.catalog.entries()[11], e);
  EXPECT_EQ(builtinCatalog().entries()[11].slug, "breaker.c16.1p");
}

TEST(CatalogOverlay, PartialSpecIsMergedFieldByField) {
  // Only ratedA is sent in the spec. It overwrites 40 with 45, and poles, residualMa, widthModules
  // and kind stay.
  CatalogOverlay o = overlay(R"({"data":[{"slug":"rcd.40a.30ma","kind":"rcd","spec":{"ratedA":45},
      "manufacturer":"ETI","offers":[{"price":1890,"currency":"UAH"}]}]})");
  const CatalogEntry* e = o.catalog.find("rcd.40a.30ma");
  ASSERT_TRUE(e);
  EXPECT_EQ(canonicalJsonText(e->spec), R"({"kind":"rcd","poles":"2P","ratedA":45,"residualMa":30,"widthModules":2})");
  EXPECT_EQ(e->manufacturer, std::optional<std::string>("ETI"));
  // The price comes from the single UAH offer.
  EXPECT_EQ(entryPrice(*e), std::optional<double>(1890));
}

TEST(CatalogOverlay, NewSlugsAreAppendedInTheServiceOrder) {
  CatalogOverlay o = overlay(R"({"data":[
      {"kind":"breaker","slug":"breaker.c13.1p","name":"Автоматичний вимикач 1P C13",
       "spec":{"poles":"1P","curve":"C","ratedA":13,"widthModules":1}},
      {"kind":"appliance","slug":"appliance.sauna","names":{"uk":"Сауна","en":"Sauna"},
       "spec":{"powerW":6000,"powerFactor":1,"inrush":{"multiplier":1,"ms":0}}}]})");
  // Two unknown slugs, both counted as added.
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.added, 2u);
  ASSERT_EQ(o.catalog.size(), 352u);
  // New entries follow the 350 built-in ones at indices 350 and 351, in the order the service sent
  // them.
  const CatalogEntry& c13 = o.catalog.entries()[350];
  EXPECT_EQ(c13.slug, "breaker.c13.1p");
  EXPECT_EQ(c13.spec["kind"], "breaker");  // a rail device's settings carry its kind
  // With no English name sent, the English display name falls back to the base name.
  EXPECT_EQ(displayName(c13, "en"), "Автоматичний вимикач 1P C13");
  const CatalogEntry& sauna = o.catalog.entries()[351];
  EXPECT_EQ(sauna.name, "Сауна");  // the base name comes from names.uk when the service sends no name
}

TEST(CatalogOverlay, NewBaseNameRenamesTheUkrainianDisplayName) {
  // Without this the copied names.uk would keep showing the old name to Ukrainian users.
  CatalogOverlay o = overlay(R"({"data":[{"slug":"blank.1m","name":"Заглушка модульна"}]})");
  const CatalogEntry* e = o.catalog.find("blank.1m");
  EXPECT_EQ(displayName(*e, "uk"), "Заглушка модульна");
  EXPECT_EQ(displayName(*e, "en"), "Blanking plate 1 module");
}

TEST(CatalogOverlay, LaterServiceEntriesForOneSlugMergeOnTheEarlier) {
  // The first grid.400v is new and counted as added. The second one merges into it, so the spec
  // ends up with fields from both.
  CatalogOverlay o = overlay(R"({"data":[
      {"kind":"grid","slug":"grid.400v","name":"Мережа 400 В","spec":{"voltageV":230}},
      {"slug":"grid.400v","spec":{"impedanceOhm":0.2}}]})");
  EXPECT_EQ(o.added, 1u);
  EXPECT_EQ(o.merged, 1u);
  EXPECT_EQ(canonicalJsonText(o.catalog.find("grid.400v")->spec), R"({"impedanceOhm":0.2,"voltageV":230})");
}

TEST(CatalogOverlay, UnusableEntriesAreSkippedAndTheRestApplied) {
  CatalogOverlay o = overlay(R"({"data":[
      7, {"name":"no slug"}, {"slug":"x.new"},
      {"slug":"breaker.b6.1p","spec":"broken"},
      {"slug":"breaker.b6.1p","kind":"breaker","spec":{"kind":"rcd"}},
      {"slug":"breaker.b10.1p","names":{"en":"B10"}}]})");
  ASSERT_TRUE(o.ok);
  // Settings that are not an object brings no fields, so that entry merges without change; the one
  // whose settings name another device kind cannot be merged at all.
  EXPECT_EQ(o.skipped, 4u);
  EXPECT_EQ(o.merged, 2u);
  // Neither b6 entry changed the built-in settings.
  EXPECT_EQ(o.catalog.find("breaker.b6.1p")->spec, builtinCatalog().find("breaker.b6.1p")->spec);
  EXPECT_EQ(o.catalog.find("x.new"), nullptr);
}

TEST(CatalogOverlay, SpecsAProjectCouldNotBeReadWithAreRefused) {
  // Placed and saved, such settings would make the project unreadable; the entry keeps its own settings.
  CatalogOverlay o = overlay(R"({"data":[
      {"slug":"breaker.c16.1p","spec":{"ratedA":"sixteen"}},
      {"slug":"appliance.kettle","spec":{"powerW":-2000}},
      {"kind":"battery","slug":"battery.bad","name":"B","spec":{"voltageV":0,"capacityAh":100}},
      {"kind":"fuse","slug":"fuse.gg13.1p","name":"F","spec":{"kind":"fuse","poles":"1P","ratedA":13,"widthModules":1}}]})");
  ASSERT_TRUE(o.ok);
  // The string rating, the negative power and the zero-volt battery are refused. Only the valid
  // new fuse is added.
  EXPECT_EQ(o.skipped, 3u);
  EXPECT_EQ(o.added, 1u);
  EXPECT_EQ(o.catalog.find("breaker.c16.1p")->spec, builtinCatalog().find("breaker.c16.1p")->spec);
  // The kettle keeps its built-in 2000 W.
  EXPECT_EQ(o.catalog.find("appliance.kettle")->spec["powerW"], 2000);
  EXPECT_EQ(o.catalog.find("battery.bad"), nullptr);
}

TEST(CatalogOverlay, UnusableAnswerLeavesTheBaseInPlace) {
  // An array, a non-array "data", a missing "data" and a bare string are all unusable answers.
  // Each result has ok false and the full built-in catalog.
  for (std::string_view answer : {R"([])", R"({"data":{}})", R"({"meta":{}})", R"("down")"}) {
    CatalogOverlay o = overlay(answer);
    EXPECT_FALSE(o.ok) << answer;
    EXPECT_EQ(o.catalog.size(), 350u);
  }
  // The text overload must also fall back to the base when the answer is not JSON at all.
  CatalogOverlay notJson = overlayCatalog(builtinCatalog(), std::string_view("<html>502</html>"));
  EXPECT_FALSE(notJson.ok);
  EXPECT_EQ(notJson.catalog.size(), 350u);
}

TEST(CatalogLookup, SlugWithSpecComparesCanonically) {
  const Catalog& c = builtinCatalog();
  // Key order and number spelling do not matter.
  EXPECT_EQ(slugWithSpec(c, "breaker", parse(R"({"widthModules":1,"ratedA":20.0,"curve":"C","poles":"1P","kind":"breaker"})")),
            std::optional<std::string>("breaker.c20.1p"));
  // A rating no entry has finds nothing, so the device keeps its old reference.
  EXPECT_EQ(slugWithSpec(c, "breaker", parse(R"({"kind":"breaker","poles":"1P","curve":"C","ratedA":13,"widthModules":1})")),
            std::nullopt);
  // An extra field makes different settings.
  EXPECT_EQ(slugWithSpec(c, "breaker",
                         parse(R"({"kind":"breaker","poles":"1P","curve":"C","ratedA":20,"widthModules":1,"dc":false})")),
            std::nullopt);
  // Nested values compare by content too.
  Json motor = c.find("breaker.motor.4-6.3a")->spec;
  motor["motor"] = parse(R"({"maxA":6.3,"minA":4})");
  EXPECT_EQ(slugWithSpec(c, "breaker", motor), std::optional<std::string>("breaker.motor.4-6.3a"));
  // Only entries of the asked kind count; a power station's source type finds its station entry.
  EXPECT_EQ(slugWithSpec(c, "rcbo", c.find("breaker.c20.1p")->spec), std::nullopt);
  // Asking for the source type power_station finds a station entry.
  EXPECT_EQ(slugWithSpec(c, "power_station", c.find("station.example-2kwh")->spec),
            std::optional<std::string>("station.example-2kwh"));
}

TEST(CatalogLookup, CanonicalTextSortsKeysAtEveryLevel) {
  // Keys are sorted in nested objects and in objects inside arrays, while array order is kept.
  // 2.50 is written as 2.5.
  EXPECT_EQ(canonicalJsonText(parse(R"({"b":[{"y":1,"x":2.50}],"a":{"d":true,"c":null}})")),
            R"({"a":{"c":null,"d":true},"b":[{"x":2.5,"y":1}]})");
}

TEST(CatalogLookup, OwnAppliancesAreFoundBySlug) {
  // Own appliances become catalog entries. The one without powerW is dropped, which leaves two.
  std::vector<CatalogEntry> own = ownApplianceEntries(parse(R"([
      {"id":7,"name":"Насос свердловини","spec":{"powerW":1100,"powerFactor":0.8,"inrush":{"multiplier":5}}},
      {"id":"a2","name":"Без потужності","spec":{"powerFactor":1}},
      {"id":"a3","name":"Rock lamp","icon":"lamp","spec":{"powerW":40,"powerFactor":1,"critical":true}}])"));
  ASSERT_EQ(own.size(), 2u);
  // An own appliance's slug is "custom." followed by its id, so numeric id 7 gives "custom.7".
  const CatalogEntry* pump = findEntry(builtinCatalog(), own, "custom.7");
  ASSERT_TRUE(pump);
  EXPECT_EQ(pump->kind, "appliance");
  // Missing fields get defaults: icon "plug" and inrush ms 0. The given multiplier 5 is kept.
  EXPECT_EQ(canonicalJsonText(pump->spec), R"({"icon":"plug","inrush":{"ms":0,"multiplier":5},"powerFactor":0.8,"powerW":1100})");
  EXPECT_EQ(findEntry(builtinCatalog(), own, "custom.a3")->spec["icon"], "lamp");
  EXPECT_EQ(findEntry(builtinCatalog(), own, "custom.a2"), nullptr);
  // findEntry also searches the built-in catalog.
  EXPECT_EQ(findEntry(builtinCatalog(), own, "appliance.kettle")->name, "Електрочайник");
}

// One offer-selection case: the offers as JSON and the price and currency expected of the pick.
struct OfferCase {
  const char* name;
  const char* offers;
  std::optional<double> price;
  const char* currency;  // of the chosen offer, "" for none
};

// The rule: the cheapest UAH offer that has a price wins, and the first one wins a tie. With no
// such offer, the first offer is picked but gives no price.
TEST(CatalogOffers, CheapestHryvniaOfferElseTheFirst) {
  const OfferCase cases[] = {
      {"no offers", "[]", std::nullopt, ""},
      {"cheapest priced UAH wins", R"([{"price":120,"currency":"UAH"},{"price":95.5,"currency":"UAH"},{"price":3,"currency":"EUR"}])", 95.5, "UAH"},
      {"unpriced UAH is passed over", R"([{"price":null,"currency":"UAH"},{"price":140,"currency":"UAH"}])", 140, "UAH"},
      {"first of equal prices", R"([{"price":100,"currency":"UAH","shop":"a"},{"price":100,"currency":"UAH","shop":"b"}])", 100, "UAH"},
      {"only foreign: first offer, no price", R"([{"price":4,"currency":"EUR"},{"price":3,"currency":"USD"}])", std::nullopt, "EUR"},
      {"only unpriced: first offer, no price", R"([{"price":null,"currency":"UAH"}])", std::nullopt, "UAH"},
  };
  for (const auto& c : cases) {
    // A minimal blank entry, with the offers of each case put in before reading.
    Json value = parse(R"({"kind":"blank","slug":"blank.x","name":"x"})");
    value["offers"] = parse(c.offers);
    CatalogEntryRead read = readCatalogEntry(value);
    ASSERT_TRUE(read.ok) << c.name;
    const CatalogOffer* offer = entryOffer(read.entry);
    // No offer at all compares as the empty currency.
    EXPECT_EQ(offer ? offer->currency : std::string(), c.currency) << c.name;
    EXPECT_EQ(entryPrice(read.entry), c.price) << c.name;
  }
  // The offer picked among equals is the first one.
  Json value = parse(R"({"kind":"blank","slug":"blank.x","name":"x","offers":[{"price":100,"currency":"UAH","shop":"a"},{"price":100,"currency":"UAH","shop":"b"}]})");
  // Fields an offer does not model, such as shop, are kept in extra.
  EXPECT_EQ(entryOffer(readCatalogEntry(value).entry)->extra["shop"], "a");
}

TEST(CatalogEntryJson, WritesBackWhatWasRead) {
  Json value = parse(R"({"kind":"meter","slug":"meter.x","name":"Лічильник","names":{"pl":"Licznik","en":"Meter"},
      "spec":{"kind":"meter","ratedA":63},"offers":[{"price":null,"currency":"UAH"}],"manufacturer":"NIK","image":"m.png"})");
  CatalogEntryRead read = readCatalogEntry(value);
  ASSERT_TRUE(read.ok);
  // The written output puts keys in a fixed order, whatever the input order. names gains a "uk"
  // copy of the base name and lists uk, en, pl in that order.
  EXPECT_EQ(writeJson(catalogEntryJson(read.entry)),
            R"({"kind":"meter","slug":"meter.x","name":"Лічильник","names":{"uk":"Лічильник","en":"Meter","pl":"Licznik"},)"
            R"("spec":{"kind":"meter","ratedA":63},"offers":[{"price":null,"currency":"UAH"}],"manufacturer":"NIK","image":"m.png"})");
}

}  // namespace
}  // namespace tarvel
