// The built-in catalog as data: every family complete and in order, slugs that follow their family's
// grammar and agree with the settings they name, names in every language.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "catalog/catalog.h"
#include "catalog/catalog_search.h"

namespace tarvel {
namespace {

// Expected runs of entry kinds in catalog order, each with its entry count. The counts add up to
// 350, the total that LoadsEveryEntryOfTheData expects, so a new or removed entry has to be
// reflected in both places.
const std::vector<std::pair<std::string, std::size_t>> kFamilies = {
    {"breaker", 100},         {"fuse", 22},           {"rcd", 15},           {"rcbo", 27},
    {"afdd", 4},              {"spd", 4},             {"changeover", 16},    {"isolator", 10},
    {"contactor", 8},         {"intermediate_relay", 3}, {"phase_selector", 4}, {"voltage_relay", 9},
    {"phase_relay", 2},       {"current_relay", 1},   {"time_relay", 2},     {"meter", 4},
    {"current_transformer", 3}, {"indicator", 4},     {"socket", 2},         {"comb", 4},
    {"busbar", 6},            {"terminal_block", 13}, {"blank", 1},          {"grid", 1},
    {"stabilizer", 6},        {"station", 4},         {"generator", 3},      {"battery", 7},
    {"inverter", 10},         {"solar", 3},           {"pv_inverter", 2},    {"appliance", 40},
    {"plc", 2},               {"power_supply", 2},    {"thermal_relay", 6},
};

// Parsing the built-in text must succeed with nothing skipped. The freshly loaded catalog and the
// shared builtinCatalog() instance must both hold all 350 entries.
TEST(BuiltinCatalog, LoadsEveryEntryOfTheData) {
  CatalogLoad load = loadCatalog(builtinCatalogText());
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.skipped, 0u) << load.error;
  EXPECT_EQ(load.catalog.size(), 350u);
  EXPECT_EQ(builtinCatalog().size(), 350u);
}

TEST(BuiltinCatalog, FamiliesComeWholeInCatalogOrder) {
  // Each kind forms one run, the runs follow the family order, and each run has its full count.
  const auto& entries = builtinCatalog().entries();
  // Run-length encoding of the kinds as they appear. A kind that shows up in two separate places
  // gives two runs, so the comparison below fails instead of merging them.
  std::vector<std::pair<std::string, std::size_t>> runs;
  for (const auto& e : entries) {
    // A new run starts only when the kind differs from the previous entry's kind. The first entry
    // always starts one because runs is empty.
    if (runs.empty() || runs.back().first != e.kind) runs.emplace_back(e.kind, 0);
    ++runs.back().second;
  }
  // Comparing the whole vector checks the family order, each count, and that no family is missing
  // or extra.
  EXPECT_EQ(runs, kFamilies);
}

TEST(BuiltinCatalog, EveryEntryHasANameInEveryLanguage) {
  for (const auto& e : builtinCatalog().entries()) {
    // Every entry needs a non-empty name in each of the four languages the catalog supports.
    for (const char* lang : {"uk", "en", "de", "pl"}) {
      const std::string* n = e.nameIn(lang);
      // ASSERT rather than EXPECT, because the next line dereferences the pointer.
      ASSERT_NE(n, nullptr) << e.slug << " has no name in " << lang;
      EXPECT_FALSE(n->empty()) << e.slug;
    }
    // The Ukrainian name and the base name must be the same text.
    EXPECT_EQ(*e.nameIn("uk"), e.name) << e.slug;
  }
}

// Slug pattern per kind. std::regex_match below must match the whole slug, so the patterns carry
// no anchors. A pattern's prefix need not equal the kind: intermediate_relay slugs start with
// "relay.", and appliance slugs may also start with "heating.".
const std::vector<std::pair<std::string, std::string>> kSlugGrammar = {
    {"breaker", R"(breaker\.([bcd]\d+\.(1p|1pn|2p|3p|4p)|c\d+\.1pn\.1m|dc\.c\d+\.(1p|2p)|motor\.\d+(\.\d+)?-\d+(\.\d+)?a))"},
    {"fuse", R"(fuse\.(gg\d+\.(1p|3p)|dc\.\d+a))"},
    {"rcd", R"(rcd\.(4p\.)?\d+a\.\d+ma)"},
    {"rcbo", R"(rcbo\.([bc]\d+\.30ma(\.1m)?|em\.c\d+\.30ma|4p\.c\d+\.30ma))"},
    {"afdd", R"(afdd\.(c\d+\.1pn|rcbo\.[bcd]\d+\.30ma))"},
    {"spd", R"(spd\.(t2|t1t2)\.(1pn|3pn)\.\d+ka)"},
    {"changeover", R"(changeover\.((mod|ats)\.)?(1p|2p|3p|4p)\.\d+a)"},
    {"isolator", R"(isolator\.((1p|2p|3p|4p)|dc\.2p)\.\d+a)"},
    {"contactor", R"(contactor\.(2p|3p|4p)\.\d+a)"},
    {"intermediate_relay", R"(relay\.intermediate\.\dco)"},
    {"phase_selector", R"(selector\.phase\.\d+a)"},
    {"voltage_relay", R"(relay\.voltage\.[a-z0-9.]+)"},
    {"phase_relay", R"(relay\.phase\.[a-z0-9.]+)"},
    {"current_relay", R"(relay\.current\.16a)"},
    {"time_relay", R"(relay\.time\.[a-z0-9.]+)"},
    {"meter", R"(meter\.[a-z0-9.]+)"},
    {"current_transformer", R"(ct\.\d+-5)"},
    {"indicator", R"(indicator\.[a-z0-9.]+)"},
    {"socket", R"(socket\.din\.[a-z0-9.]+)"},
    {"comb", R"(comb\.(l|3p)\.\d+)"},
    {"busbar", R"(busbar\.(n|pe|l)\.\d+)"},
    {"terminal_block", R"(terminal\.[a-z0-9.]+)"},
    {"blank", R"(blank\.1m)"},
    {"plc", R"(plc\.\d+di\.\d+do)"},
    {"power_supply", R"(psu\.24v\.\d+w)"},
    {"thermal_relay", R"(thermal\.\d+(\.\d+)?-\d+(\.\d+)?a)"},
    {"grid", R"(grid\.230v)"},
    {"stabilizer", R"(stabilizer\.(relay|triac|servo)\.\d+kva(\.3p)?)"},
    {"station", R"(station\.example-[a-z0-9_]+)"},
    {"generator", R"(generator\.[a-z0-9-]+)"},
    {"battery", R"(battery\.lfp\.[a-z0-9.]+)"},
    {"inverter", R"(inverter\.hybrid\.[a-z0-9.]+)"},
    {"solar", R"(solar\.[a-z0-9.]+)"},
    {"pv_inverter", R"(pv_inverter\.[a-z0-9.]+)"},
    {"appliance", R"((appliance|heating)\.[a-z0-9.-]+)"},
};

TEST(BuiltinCatalog, SlugsAreUniqueLowerCaseAndFollowTheirFamily) {
  // Each pattern is compiled once, keyed by kind, rather than once per entry.
  std::map<std::string, std::regex> grammar;
  for (const auto& [kind, pattern] : kSlugGrammar) grammar.emplace(kind, std::regex(pattern));
  std::set<std::string> seen;
  for (const auto& e : builtinCatalog().entries()) {
    // std::set::insert reports false in .second when the slug was already present.
    EXPECT_TRUE(seen.insert(e.slug).second) << "duplicate " << e.slug;
    EXPECT_EQ(lowerCaseText(e.slug), e.slug);
    auto g = grammar.find(e.kind);
    // A kind with no pattern in kSlugGrammar stops the test here instead of passing unchecked.
    ASSERT_NE(g, grammar.end()) << e.kind;
    EXPECT_TRUE(std::regex_match(e.slug, g->second)) << e.slug << " does not follow the " << e.kind << " grammar";
  }
}

// Slug spelling of a poles value: "1P+N" becomes "1pn". Any other value is lowercased, so "3P"
// becomes "3p".
std::string poleSlug(const std::string& poles) {
  if (poles == "1P+N") return "1pn";
  std::string s = poles;
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Number as it is spelled in slugs. Specs are compared against slugs such as breaker.motor.4-6.3a,
// where 4 has no fraction and 6.3 keeps it.
std::string num(const Json& v) { return formatNumber(v.get<double>()); }

std::string lower(std::string s) { return lowerCaseText(s); }

// The slug each parametric family's settings imply; entries of other kinds are checked by grammar only.
std::optional<std::string> slugFromSpec(const CatalogEntry& e) {
  const Json& s = e.spec;
  const std::string& k = e.kind;
  // Tests only whether a field is present. A field such as "dc" counts whatever its value.
  auto has = [&](const char* f) { return s.contains(f); };
  // The motor branch is checked first, so a motor breaker never takes the curve form. Example:
  // minA 4, maxA 6.3 gives "breaker.motor.4-6.3a".
  if (k == "breaker") {
    if (has("motor")) return "breaker.motor." + num(s["motor"]["minA"]) + "-" + num(s["motor"]["maxA"]) + "a";
    // Curve letter plus rating, for example curve "C" and ratedA 16 give "c16".
    std::string curveA = lower(s["curve"].get<std::string>()) + num(s["ratedA"]);
    // DC breakers put "dc." before the curve, for example "breaker.dc.c16.2p".
    if (has("dc")) return "breaker.dc." + curveA + "." + poleSlug(s["poles"]);
    std::string slug = "breaker." + curveA + "." + poleSlug(s["poles"]);
    // Only a 1P+N breaker one module wide gets ".1m". This matches the c\d+\.1pn\.1m form in the
    // grammar.
    if (s["poles"] == "1P+N" && s["widthModules"] == 1) slug += ".1m";
    return slug;
  }
  // A DC fuse has no gG class in its slug: ratedA 10 with dc gives "fuse.dc.10a".
  if (k == "fuse") {
    if (has("dc")) return "fuse.dc." + num(s["ratedA"]) + "a";
    return "fuse.gg" + num(s["ratedA"]) + "." + poleSlug(s["poles"]);
  }
  if (k == "rcd") {
    // Only 4P shows its poles. A 2P 40 A 30 mA RCD is "rcd.40a.30ma".
    return std::string("rcd.") + (s["poles"] == "4P" ? "4p." : "") + num(s["ratedA"]) + "a." + num(s["residualMa"]) + "ma";
  }
  // The checks run in order 4P, then 3.5 modules wide ("em"), then the plain form. ".30ma" is
  // written literally and is not read from residualMa.
  if (k == "rcbo") {
    std::string curveA = lower(s["curve"].get<std::string>()) + num(s["ratedA"]);
    if (s["poles"] == "4P") return "rcbo.4p." + curveA + ".30ma";
    if (s["widthModules"] == 3.5) return "rcbo.em." + curveA + ".30ma";
    return "rcbo." + curveA + ".30ma" + (s["widthModules"] == 1 ? ".1m" : "");
  }
  if (k == "afdd") {
    std::string curveA = lower(s["curve"].get<std::string>()) + num(s["ratedA"]);
    // An AFDD whose spec carries residualMa is the combined RCBO form. Otherwise the slug always
    // ends in ".1pn".
    if (has("residualMa")) return "afdd.rcbo." + curveA + "." + num(s["residualMa"]) + "ma";
    return "afdd." + curveA + ".1pn";
  }
  if (k == "spd") {
    // Any test class other than "T1+T2" is spelled "t2". A 4P device is spelled "3pn", every other
    // poles value "1pn".
    std::string cls = s["testClass"] == "T1+T2" ? "t1t2" : "t2";
    return "spd." + cls + "." + (s["poles"] == "4P" ? "3pn" : "1pn") + "." + num(s["maxKa"]) + "ka";
  }
  if (k == "changeover") {
    // An "automatic" field takes precedence over layout. Then a common-top layout gives "mod.",
    // and anything else gives no series part.
    std::string series = has("automatic") ? "ats." : s["layout"] == "common-top" ? "mod." : "";
    return "changeover." + series + poleSlug(s["poles"]) + "." + num(s["ratedA"]) + "a";
  }
  if (k == "isolator") {
    return std::string("isolator.") + (has("dc") ? "dc." : "") + poleSlug(s["poles"]) + "." + num(s["ratedA"]) + "a";
  }
  if (k == "contactor") return "contactor." + poleSlug(s["poles"]) + "." + num(s["ratedA"]) + "a";
  if (k == "intermediate_relay") return "relay.intermediate." + num(s["contacts"]) + "co";
  if (k == "phase_selector") return "selector.phase." + num(s["ratedA"]) + "a";
  // Primary and secondary current joined by a dash, for example 100 and 5 give "ct.100-5".
  if (k == "current_transformer") return "ct." + num(s["ratedA"]) + "-" + num(s["secondaryA"]);
  // The conductor is lowercased, so "N" with 6 pins gives "busbar.n.6".
  if (k == "busbar") return "busbar." + lower(s["conductor"].get<std::string>()) + "." + num(s["pins"]);
  if (k == "plc") return "plc." + num(s["inputs"]) + "di." + num(s["outputs"]) + "do";
  if (k == "power_supply") return "psu." + num(s["outputV"]) + "v." + num(s["ratedW"]) + "w";
  if (k == "thermal_relay") return "thermal." + num(s["minA"]) + "-" + num(s["maxA"]) + "a";
  if (k == "stabilizer") {
    // Watts are divided by 1000 to give kVA, so 2000 W relay regulation gives
    // "stabilizer.relay.2kva". The regulation text is used without lowercasing.
    return "stabilizer." + s["regulation"].get<std::string>() + "." + num(Json(s["ratedOutputW"].get<double>() / 1000)) +
           "kva" + (has("phases") ? ".3p" : "");
  }
  // Kinds not listed above are covered only by the grammar test.
  return std::nullopt;
}

TEST(BuiltinCatalog, ParametricSlugsNameTheirSpec) {
  for (const auto& e : builtinCatalog().entries()) {
    // Entries whose kind has no derivation are skipped. A mismatch prints the spec in canonical
    // form.
    if (auto expected = slugFromSpec(e)) {
      EXPECT_EQ(e.slug, *expected) << canonicalJsonText(e.spec);
    }
  }
}

TEST(BuiltinCatalog, RailDeviceSpecsCarryTheirKind) {
  // Kinds whose spec must not carry a "kind" field. Every other kind, blank included, must carry
  // its own kind there.
  const std::set<std::string> notOnRail = {"busbar", "comb", "appliance", "grid", "stabilizer", "station",
                                           "generator", "battery", "inverter", "solar", "pv_inverter"};
  for (const auto& e : builtinCatalog().entries()) {
    if (notOnRail.count(e.kind)) {
      EXPECT_FALSE(e.spec.contains("kind")) << e.slug;
    } else {
      // value() yields "" when the field is absent, so a missing kind fails as a mismatch rather
      // than throwing.
      EXPECT_EQ(e.spec.value("kind", ""), e.kind) << e.slug;
    }
  }
}

// Values that follow from the families' rules rather than from one column.
TEST(BuiltinCatalog, FamilyRulesHold) {
  const Catalog& c = builtinCatalog();
  for (const auto& e : c.entries()) {
    const Json& s = e.spec;
    // A motor breaker is rated at the top of its adjustment range and always has curve D.
    if (e.kind == "breaker" && s.contains("motor")) {
      EXPECT_EQ(s["ratedA"], s["motor"]["maxA"]) << e.slug;
      EXPECT_EQ(s["curve"], "D");
    }
    if (e.kind == "changeover") {
      // Every changeover has the three positions I, 0, II in that order.
      EXPECT_EQ(s["positions"], Json::parse(R"(["I","0","II"])")) << e.slug;
      // rfind with start position 0 only matches at the beginning, so this is a starts-with test.
      if (e.slug.rfind("changeover.ats.", 0) == 0) {
        // All automatic changeovers share one exact set of automatic settings, compared in
        // canonical text.
        EXPECT_EQ(canonicalJsonText(s["automatic"]), R"({"returnDelayS":30,"transferDelayS":3,"uMinV":180})");
      } else {
        EXPECT_FALSE(s.contains("automatic")) << e.slug;
      }
    }
    if (e.kind == "plc") {
      // The list of initial output states has one element per output.
      EXPECT_EQ(s["outputsOn"].size(), s["outputs"].get<std::size_t>());
    }
    if (e.kind == "thermal_relay") {
      // A thermal relay starts with its setting at the top of its range.
      EXPECT_EQ(s["settingA"], s["maxA"]);
    }
    if (e.kind == "appliance") {
      EXPECT_TRUE(s["powerW"].is_number() && s["powerFactor"].is_number() && s["inrush"].is_object()) << e.slug;
      if (e.slug.rfind("heating.", 0) == 0) {
        EXPECT_TRUE(s.contains("heating")) << e.slug;
      }
    }
    if (e.kind == "comb") {
      EXPECT_EQ(s["crossSectionMm2"], 10);
      // A three-phase comb, marked by a "phases" field, uses conductor L1. A single-phase comb
      // uses L.
      EXPECT_EQ(s["conductor"], s.contains("phases") ? "L1" : "L") << e.slug;
    }
  }
  // Spot checks on single entries. find() is dereferenced directly, so these slugs must exist.
  EXPECT_EQ(c.find("generator.3f-9kw")->spec["phases"], 3);
  EXPECT_EQ(c.find("relay.time.16a")->spec["windows"][0]["fromS"], 82800);
  EXPECT_EQ(c.find("inverter.hybrid.hv.50kw.3p")->spec["generatorInput"], true);
}

}  // namespace
}  // namespace tarvel
