// Identifiers, queries over a project, the empty project, load normalisation and file names.
#include <gtest/gtest.h>

#include "document/document_ids.h"
#include "document/document_queries.h"
#include "document/load_normalisation.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "document_builder.h"

namespace tarvel {
namespace {

using testing::board;

// Reads a value into a Document through readDocument. A refusal is recorded as a non-fatal failure
// with the reader's error text, and the test goes on with whatever document the result holds, so
// later mismatches in that test may follow from it.
Document read(const Json& doc) {
  auto r = readDocument(doc);
  EXPECT_TRUE(r.ok) << r.error;
  return std::move(r.document);
}

// The results show the smallest free positive number after the prefix being taken: {qf1, qf3}
// gives qf2, an empty set gives qf1, and w1..w3 with no gap gives w4.
TEST(Ids, NextIdFillsTheSmallestGap) {
  EXPECT_EQ(nextId("qf", IdSet{"qf1", "qf3"}), "qf2");
  EXPECT_EQ(nextId("qf", IdSet{}), "qf1");
  EXPECT_EQ(nextId("w", std::vector<std::string>{"w1", "w2", "w3"}), "w4");
  // Only prefix+number counts: qf10 does not take qf1's place.
  EXPECT_EQ(nextId("qf", IdSet{"qf10", "qf"}), "qf1");
}

TEST(Ids, PlacingABreakerAfterQf1AndQf3GivesQf2) {
  Json doc = board().rail().breaker(16).breaker(16).breaker(16).json();
  // Index 1 is the rail added by rail(), because board() already starts with rail r1. Erasing
  // element 1 of its devices removes the middle one of the three breakers.
  doc["panel"]["rails"][1]["devices"].erase(1);  // qf2 removed: qf1 and qf3 remain
  EXPECT_EQ(nextDeviceId(read(doc), "breaker"), "qf2");
}

TEST(Ids, ElementIdsAreSharedAcrossKinds) {
  Json doc = board().rail().breaker(16).line(2.5, 10).fixture("outlet", "l1").json();
  const Document d = read(doc);
  // The expected list puts devices first, then busbars, then sources, lines and fixtures. nbus,
  // pebus and grid are already on the builder's board before anything is added.
  EXPECT_EQ(elementIds(d), (std::vector<std::string>{"qf1", "nbus", "pebus", "grid", "l1", "out1"}));
  // A line cannot become qf1 when a breaker holds it.
  EXPECT_EQ(nextId("qf", elementIdSet(d)), "qf2");
}

TEST(Ids, SecondNeutralBarOfTheEmptyProjectIsNbus1) {
  const Document d = newDocument();
  // newDocument already holds a neutral bar named nbus, so the next free name is nbus1. The rows
  // show N, PE and L getting their own prefixes, while other conductor names such as L1 fall back
  // to bus.
  EXPECT_EQ(nextId(busbarIdPrefix("N"), elementIdSet(d)), "nbus1");
  EXPECT_EQ(busbarIdPrefix("PE"), "pebus");
  EXPECT_EQ(busbarIdPrefix("L"), "lbus");
  EXPECT_EQ(busbarIdPrefix("L1"), "bus");
}

TEST(Ids, GridIdsAndPlace) {
  Json grid3 = Json::parse(R"({"id":"grid3","type":"grid","voltageV":230,"frequencyHz":50,"impedanceOhm":0.4,"available":true})");
  Json battery = Json::parse(
      R"({"id":"bat1","type":"battery","catalogRef":"b","spec":{"voltageV":48,"capacityAh":100,"maxDischargeA":50,"internalResistanceOhm":0.02},"state":{"socPercent":100}})");
  // The builder's own grid source comes first, so the sources are grid, bat1 and grid3. grid and
  // grid3 are taken, which leaves grid2 as the smallest free grid id.
  const Document d = read(board().source(battery).source(grid3).json());
  EXPECT_EQ(nextGridId(d), "grid2");
  EXPECT_EQ(gridInsertIndex(d), 3u);  // after grid3, the last grid source
  Document none = d;
  none.sources.clear();
  // With no sources at all, the first grid id carries no number and is inserted at index 0.
  EXPECT_EQ(nextGridId(none), "grid");
  EXPECT_EQ(gridInsertIndex(none), 0u);
}

TEST(Ids, AppliancePrefixes) {
  const std::pair<const char*, const char*> rows[] = {
      {"heating.heat-pump", "heat-pump-"}, {"appliance.led-light", "led-light-"}, {"custom", "custom-"},
      {"custom.welder", "custom-"},        {"appliance.TV 55\"", "-55--"},       {"fridge", "fridge-"},
      {"appliance.a__b..c", "a-b-c-"},
  };
  // As the rows show, the part after the first dot is used, or the whole slug when there is no
  // dot. Each run of characters other than lowercase letters and digits becomes a single dash, any
  // custom slug maps to custom-, and a dash is appended. For example, a__b..c gives a-b-c-.
  for (const auto& [slug, prefix] : rows) EXPECT_EQ(applianceIdPrefix(slug), prefix) << slug;
  const Document d = read(board().line(2.5, 10).fixture("outlet", "l1").appliance("custom", "out1", 100).json());
  // The builder named its custom appliance custom-1. custom.heater shares the custom- prefix and
  // gets custom-2, while heat-pump has no appliance yet and gets 1.
  EXPECT_EQ(nextApplianceId(d, "custom.heater"), "custom-2");
  EXPECT_EQ(nextApplianceId(d, "heating.heat-pump"), "heat-pump-1");
}

TEST(Ids, DevicePrefixesAndNewStates) {
  DeviceSpec spec;
  spec.kind = "changeover";
  EXPECT_EQ(defaultDeviceState(spec), "0");
  spec.kind = "spd";
  EXPECT_EQ(defaultDeviceState(spec), "on");
  spec.kind = "breaker";
  // A new breaker starts off, although the builder's device() places devices on unless told
  // otherwise.
  EXPECT_EQ(defaultDeviceState(spec), "off");
  EXPECT_EQ(deviceIdPrefix("rcbo"), "qfd");
}

TEST(Queries, PanelsRailsAndDevices) {
  Document d = newDocument();
  ASSERT_EQ(panelsOf(d).size(), 1u);
  EXPECT_EQ(panelsOf(d)[0].id, "main");
  EXPECT_EQ(panelsOf(d)[0].kind, "main");
  DefaultNames uk;
  uk.panel = "Щиток";
  // DefaultNames supplies the display name of the default panel, so a localised name appears
  // without changing the document.
  EXPECT_EQ(panelsOf(d, uk)[0].name, "Щиток");
  EXPECT_EQ(panelOf(d.panel.rails[0]), "main");
  d.panel.rails[0].panelId = "pn1";
  // panelOf reports the rail's panelId once one is set.
  EXPECT_EQ(panelOf(d.panel.rails[0]), "pn1");

  const Document b = read(board().rail().breaker(16).device(Json::parse(R"({"kind":"socket","ratedA":16})")).json());
  EXPECT_EQ(findRail(b, "r2"), &b.panel.rails[1]);
  EXPECT_EQ(findRail(b, "r9"), nullptr);
  // The socket gets its id from its kind (xs1). It sits after qf1 on rail r2, hence railIndex 1
  // and deviceIndex 1.
  const auto socket = findDevice(b, "xs1");
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->railIndex, 1u);
  EXPECT_EQ(socket->deviceIndex, 1u);
  EXPECT_EQ(socket->device->spec.kind, "socket");
  EXPECT_TRUE(isSocketDevice(b, "xs1"));
  EXPECT_FALSE(isSocketDevice(b, "qf1"));
  // An unknown id returns false rather than failing.
  EXPECT_FALSE(isSocketDevice(b, "nothing"));
}

TEST(Queries, StoreysAndCeiling) {
  Document d = newDocument();
  ASSERT_EQ(floorsOf(d).size(), 1u);
  EXPECT_EQ(floorsOf(d)[0].id, "f1");
  EXPECT_EQ(floorsOf(d)[0].name, "Storey 1");
  DefaultNames uk;
  uk.storey = "Поверх {n}";
  // The storey template's {n} is replaced by the storey's number, here 1.
  EXPECT_EQ(floorsOf(d, uk)[0].name, "Поверх 1");
  EXPECT_EQ(ceilingOf(d), 270);
  Fixture f;
  EXPECT_EQ(floorOf(d, f), "f1");

  Plan plan;
  plan.floors = std::vector<Floor>{{"g", "Ground", Json()}, {"u", "Upper", Json()}};
  plan.ceilingCm = 300;
  d.plan = plan;
  // A fixture with no floor set belongs to the plan's first floor, which is g once the plan lists
  // g and u.
  EXPECT_EQ(floorOf(d, f), "g");
  f.floor = "u";
  EXPECT_EQ(floorOf(d, f), "u");
  EXPECT_EQ(ceilingOf(d), 300);
}

TEST(LoadNormalisation, LampsOnLightPointsAreSwitchedOn) {
  Json doc = board()
                 .line(1.5, 10)
                 .fixture("light", "l1")
                 .fixture("outlet", "l1")
                 .appliance("appliance.led-light", "lt1", 10, "on")
                 .appliance("appliance.led-light", "lt1", 10, "off")
                 .appliance("appliance.kettle", "out2", 2000, "off")
                 .json();
  bool changed = false;
  // Only appliances on the light point lt1 are switched on, including the one stored off. The
  // kettle on out2 keeps its state.
  const Document d = normaliseLoadedDocument(read(doc), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(d.appliances[0].state, "on");
  EXPECT_EQ(d.appliances[1].state, "on");
  EXPECT_EQ(d.appliances[2].state, "off") << "a socket's appliance keeps its state";

  // A second pass over the result changes nothing and returns an equal document, so the
  // normalisation is idempotent.
  const Document again = normaliseLoadedDocument(d, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(again, d);
}

TEST(FileNames, KeepLettersOfAnyScriptDigitsSpacesUnderscoreAndDash) {
  const std::pair<const char*, const char*> rows[] = {
      {"Квартира, щит №1", "Квартира щит 1.tarvel.json"},
      {"  My/board: v2?  ", "Myboard v2.tarvel.json"},
      {"a_b-c", "a_b-c.tarvel.json"},
      {"***", "project.tarvel.json"},
      {"", "project.tarvel.json"},
      {"Łódź — Zürich", "Łódź  Zürich.tarvel.json"},
      {"日本 ٣", "日本 ٣.tarvel.json"},
      {"😀 lights", "lights.tarvel.json"},
  };
  // As the rows show, punctuation and symbols such as the emoji are dropped, outer spaces are
  // trimmed and inner ones are kept. That is why the dropped dash leaves two spaces in the Łódź
  // row. A name that ends up empty becomes project, and .tarvel.json is appended.
  for (const auto& [name, file] : rows) EXPECT_EQ(documentFileName(name), file) << name;
}

}  // namespace
}  // namespace tarvel
