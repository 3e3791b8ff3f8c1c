// Catalog entries turned into document records: ids, starting states, what moves where, and every
// built-in entry placed in a project that the document reader then accepts.
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/catalog_records.h"
#include "catalog/catalog_sidebar.h"
#include "catalog/terminals.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/record_json.h"
#include "document/write_document.h"

namespace tarvel {
namespace {

Point at(double x, double y) {
  Point p;
  p.x = x;
  p.y = y;
  return p;
}

// If the slug is missing, the test fails here and a static empty entry is returned, so the caller
// keeps running instead of dereferencing null.
const CatalogEntry& entry(std::string_view slug) {
  const CatalogEntry* e = builtinCatalog().find(slug);
  EXPECT_TRUE(e) << slug;
  static const CatalogEntry none;
  return e ? *e : none;
}

// The empty project with a circuit and a socket on it, so appliances have somewhere to plug in.
Document project() {
  // The later tests expect this new document to hold a grid source and the nbus and pebus bars.
  Document doc = newDocument("Test");
  Line line;
  line.id = "l1";
  line.name = "Circuit 1";
  line.cable.cores = 3;
  line.cable.crossSectionMm2 = 2.5;
  line.cable.lengthM = 15;
  doc.lines.push_back(line);
  Fixture outlet;
  outlet.id = "out1";
  outlet.kind = "outlet";
  outlet.lineId = "l1";
  outlet.ratedA = 16;
  doc.fixtures.push_back(outlet);
  // 72 modules leave room for every device the tests place on the first rail.
  doc.panel.rails[0].modules = 72;
  return doc;
}

Device place(Document& doc, std::string_view slug, double position) {
  NewDevice d = newDeviceFromEntry(doc, entry(slug), position);
  EXPECT_TRUE(d.ok) << d.error;
  // Placed devices are added to the rail, so the next id search sees them.
  doc.panel.rails[0].devices.push_back(d.device);
  return d.device;
}

// The document as stored and read back: the reader must accept it and give the same records.
void expectReadsBack(const Document& doc, const std::string& what) {
  // Writing, reading and writing again must give the same text. This also checks that the reader
  // accepts the document.
  ReadResult read = readDocument(writeDocument(doc));
  ASSERT_TRUE(read.ok) << what << ": " << read.error;
  EXPECT_EQ(writeDocument(read.document), writeDocument(doc)) << what;
}

TEST(CatalogRecords, EveryBuiltinEntryPlacedPassesTheDocumentReader) {
  // Each entry goes into its own fresh project, through the constructor for its family.
  for (const auto& e : builtinCatalog().entries()) {
    Document doc = project();
    if (isRailDeviceEntry(e)) {
      NewDevice d = newDeviceFromEntry(doc, e, 0);
      ASSERT_TRUE(d.ok) << e.slug << ": " << d.error;
      // Only a blank may have no terminals.
      EXPECT_TRUE(e.kind == "blank" || !deviceTerminals(d.device).empty()) << e.slug << " has no terminals";
      doc.panel.rails[0].devices.push_back(d.device);
    } else if (e.kind == "busbar") {
      NewBusbar b = newTerminalBarFromEntry(doc, e);
      ASSERT_TRUE(b.ok) << e.slug << ": " << b.error;
      doc.panel.busbars.push_back(b.busbar);
    } else if (e.kind == "comb") {
      // Two breakers are placed so the comb's teeth have terminals to bridge. Being the first two
      // devices, they get ids qf1 and qf2, which the tooth references name.
      const bool threePhase = e.spec.contains("phases");
      place(doc, threePhase ? "breaker.c16.3p" : "breaker.c16.1p", 0);
      place(doc, threePhase ? "breaker.c16.3p" : "breaker.c16.1p", 3);
      std::vector<CombTeeth> teeth;
      if (threePhase) {
        for (const char* p : {"L1", "L2", "L3"})
          teeth.push_back({p, {std::string("qf1:") + p + ".in", std::string("qf2:") + p + ".in"}});
      } else {
        teeth.push_back({"L", {"qf1:L.in", "qf2:L.in"}});
      }
      NewCombs c = newCombsFromEntry(doc, e, teeth);
      ASSERT_TRUE(c.ok) << e.slug << ": " << c.error;
      // Every tooth reference must resolve to a terminal that exists in the document.
      const TerminalRegistry registry = terminalRegistry(doc);
      for (const auto& comb : c.combs)
        for (const auto& ref : *comb.terminals) EXPECT_TRUE(registry.find(ref)) << e.slug << " tooth " << ref;
      for (const auto& comb : c.combs) doc.panel.busbars.push_back(comb);
    } else if (e.kind == "appliance") {
      NewAppliance a = newApplianceFromEntry(doc, e, "out1", false);
      ASSERT_TRUE(a.ok) << e.slug << ": " << a.error;
      doc.appliances.push_back(a.appliance);
    } else {
      NewSource s = newSourceFromEntry(doc, e);
      ASSERT_TRUE(s.ok) << e.slug << ": " << s.error;
      // Sources go in at the index the constructor chose, not always at the end.
      doc.sources.insert(doc.sources.begin() + static_cast<std::ptrdiff_t>(s.insertAt), s.source);
    }
    expectReadsBack(doc, e.slug);
  }
}

TEST(CatalogRecords, DevicesTakeTheSmallestFreeIdAndTheirKindsStartingState) {
  Document doc = project();
  place(doc, "breaker.c16.1p", 0);
  place(doc, "breaker.c16.1p", 1);
  // After the rename, qf2 and qf3 are taken and qf1 is free.
  doc.panel.rails[0].devices[0].id = "qf3";  // qf1 is free again, qf3 taken
  Device third = place(doc, "breaker.b10.1p", 2);
  EXPECT_EQ(third.id, "qf1");
  EXPECT_EQ(third.catalogRef, "breaker.b10.1p");
  EXPECT_EQ(third.state, "off");
  EXPECT_EQ(third.position, 2);
  // The device's settings are the entry's settings.
  EXPECT_EQ(canonicalJsonText(recordToJson(third.spec)), canonicalJsonText(entry("breaker.b10.1p").spec));

  // Starting state depends on the kind: a breaker starts "off", a changeover at "0", an SPD "on".
  EXPECT_EQ(place(doc, "changeover.2p.40a", 3).state, "0");
  EXPECT_EQ(place(doc, "spd.t2.1pn.40ka", 6).state, "on");
  Device rcbo = place(doc, "rcbo.c16.30ma", 8);
  // RCBOs take the qfd prefix.
  EXPECT_EQ(rcbo.id, "qfd1");
  // The element id space is shared: a line called rcd1 pushes the RCD to rcd2.
  doc.lines[0].id = "rcd1";
  EXPECT_EQ(place(doc, "rcd.40a.30ma", 10).id, "rcd2");
}

TEST(CatalogRecords, SourcesByType) {
  Document doc = project();
  // Coordinates are rounded: 100.4 becomes 100 and 50.5 becomes 51.
  NewSource station = newSourceFromEntry(doc, entry("station.example-1kwh"), at(100.4, 50.5));
  ASSERT_TRUE(station.ok);
  EXPECT_EQ(station.source.type, "power_station");
  EXPECT_EQ(station.source.id, "eco1");
  EXPECT_EQ(station.source.catalogRef, std::optional<std::string>("station.example-1kwh"));
  EXPECT_EQ(station.source.state->socPercent, std::optional<double>(100));
  EXPECT_EQ(station.source.position->x, 100);
  EXPECT_EQ(station.source.position->y, 51);

  NewSource gen = newSourceFromEntry(doc, entry("generator.3f-9kw"));
  EXPECT_EQ(gen.source.id, "gen1");
  // A generator's phase count goes on the record and is removed from its settings. The
  // single-phase generator below has none.
  EXPECT_EQ(gen.source.phases, std::optional<double>(3));  // on the record, not in the settings
  EXPECT_FALSE(gen.source.spec->phases.has_value());
  // A new generator starts with 25 L of fuel and not running.
  EXPECT_EQ(gen.source.state->fuelL, std::optional<double>(25));
  EXPECT_EQ(gen.source.state->running, std::optional<bool>(false));
  EXPECT_FALSE(newSourceFromEntry(doc, entry("generator.petrol-3kw")).source.phases.has_value());

  EXPECT_EQ(newSourceFromEntry(doc, entry("battery.lfp.48v.100ah")).source.state->socPercent, std::optional<double>(100));
  EXPECT_EQ(newSourceFromEntry(doc, entry("solar.panel.430w")).source.state->cloudPercent, std::optional<double>(0));
  NewSource inverter = newSourceFromEntry(doc, entry("inverter.hybrid.48v.8kw.3p"));
  EXPECT_EQ(inverter.source.id, "inv1");
  // An inverter keeps phases in its settings and gets no state.
  EXPECT_EQ(inverter.source.spec->phases, std::optional<double>(3));  // an inverter keeps it in its settings
  EXPECT_FALSE(inverter.source.state.has_value());
  EXPECT_EQ(newSourceFromEntry(doc, entry("pv_inverter.micro.800w")).source.id, "mi1");
  EXPECT_EQ(newSourceFromEntry(doc, entry("stabilizer.relay.2kva")).source.id, "avr1");
  // Non-grid sources go at the end of the list.
  EXPECT_EQ(inverter.insertAt, doc.sources.size());
}

TEST(CatalogRecords, GridGoesAfterTheLastGridWithTheSmallestFreeNumber) {
  Document doc = project();
  Source battery;
  battery.id = "bat1";
  battery.type = "battery";
  doc.sources.push_back(battery);
  // grid3 is a copy of the document's first source, the grid.
  Source grid3 = doc.sources[0];
  grid3.id = "grid3";
  doc.sources.push_back(grid3);  // grid, bat1, grid3
  doc.sources.push_back(battery);
  doc.sources.back().id = "bat2";

  // grid3 is taken, so the smallest free number is 2. The new grid goes right after the last grid,
  // at index 3 and before bat2.
  NewSource g = newSourceFromEntry(doc, entry("grid.230v"));
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.source.id, "grid2");
  EXPECT_EQ(g.insertAt, 3u);
  EXPECT_EQ(g.source.voltageV, std::optional<double>(230));
  EXPECT_EQ(g.source.frequencyHz, std::optional<double>(50));
  EXPECT_EQ(g.source.impedanceOhm, std::optional<double>(0.4));
  EXPECT_EQ(g.source.available, std::optional<bool>(true));
  // A grid carries its values on the record and stores no spec.
  EXPECT_FALSE(g.source.spec.has_value());

  // A grid entry of the service without values gets the defaults.
  CatalogEntryRead bare = readCatalogEntry(Json::parse(R"({"kind":"grid","slug":"grid.x","name":"x"})"));
  // Without values, a grid entry gets 230 V and 0.4 Ω.
  NewSource d = newSourceFromEntry(doc, bare.entry);
  EXPECT_EQ(d.source.voltageV, std::optional<double>(230));
  EXPECT_EQ(d.source.impedanceOhm, std::optional<double>(0.4));
}

TEST(CatalogRecords, TerminalBarsAndCombs) {
  Document doc = project();  // has nbus and pebus
  // The document already has nbus, so the new N bar is nbus1. Its position is rounded from 12.4,
  // 7.5 to 12, 8.
  NewBusbar n = newTerminalBarFromEntry(doc, entry("busbar.n.6"), at(12.4, 7.5));
  ASSERT_TRUE(n.ok);
  EXPECT_EQ(n.busbar.id, "nbus1");
  EXPECT_EQ(n.busbar.kind, "bus");
  EXPECT_EQ(n.busbar.conductor, "N");
  EXPECT_EQ(n.busbar.pins, std::optional<double>(6));
  EXPECT_EQ(n.busbar.position->x, 12);
  EXPECT_EQ(n.busbar.position->y, 8);
  // The N bar was never added to the document, so the L bar's id is worked out independently of
  // it.
  EXPECT_EQ(newTerminalBarFromEntry(doc, entry("busbar.l.12")).busbar.id, "lbus1");

  place(doc, "breaker.c16.3p", 0);
  place(doc, "breaker.c16.3p", 3);
  // The line's id takes comb2 from the shared id space.
  doc.lines[0].id = "comb2";
  // Teeth are given for L3, then L1. The combs come out in phase order, and L2 gets no comb.
  NewCombs three = newCombsFromEntry(doc, entry("comb.3p.12"),
                                     {{"L3", {"qf1:L3.in", "qf2:L3.in"}}, {"L1", {"qf1:L1.in", "qf2:L1.in"}}});
  ASSERT_TRUE(three.ok);
  ASSERT_EQ(three.combs.size(), 2u);  // L2 got no teeth
  EXPECT_EQ(three.combs[0].conductor, "L1");
  EXPECT_EQ(three.combs[0].id, "comb1");
  EXPECT_EQ(three.combs[1].conductor, "L3");
  EXPECT_EQ(three.combs[1].id, "comb3");  // comb2 is taken by the line
  // Both combs of one three-phase set are grouped under the first comb's id.
  EXPECT_EQ(three.combs[1].group, std::optional<std::string>("comb1"));
  EXPECT_EQ(three.combs[0].group, std::optional<std::string>("comb1"));

  NewCombs single = newCombsFromEntry(doc, entry("comb.l.12"), {{"L", {"qf1:L1.in", "qf2:L1.in"}}});
  ASSERT_EQ(single.combs.size(), 1u);
  EXPECT_EQ(single.combs[0].conductor, "L");
  // A single comb has no group.
  EXPECT_FALSE(single.combs[0].group.has_value());
  // comb.l.6 with only one tooth is refused.
  EXPECT_FALSE(newCombsFromEntry(doc, entry("comb.l.6"), {{"L", {"qf1:L1.in"}}}).ok);
}

TEST(CatalogRecords, Appliances) {
  Document doc = project();
  // The id is the slug without its prefix plus a counter: "appliance.kettle" gives "kettle-1". The
  // last argument true makes the state "on".
  NewAppliance kettle = newApplianceFromEntry(doc, entry("appliance.kettle"), "lt1", true);
  ASSERT_TRUE(kettle.ok);
  EXPECT_EQ(kettle.appliance.id, "kettle-1");
  EXPECT_EQ(kettle.appliance.state, "on");  // plugged into a light
  EXPECT_EQ(kettle.appliance.powerW, 2000);
  EXPECT_FALSE(kettle.appliance.profile.has_value());
  doc.appliances.push_back(kettle.appliance);
  // Once the first kettle is in the document, the next kettle is kettle-2.
  EXPECT_EQ(newApplianceFromEntry(doc, entry("appliance.kettle"), "out1", false).appliance.id, "kettle-2");

  NewAppliance pump = newApplianceFromEntry(doc, entry("heating.heat-pump.16kw.3p"), "out1", false);
  // Dots become dashes: "heating.heat-pump.16kw.3p" gives "heat-pump-16kw-3p-1".
  EXPECT_EQ(pump.appliance.id, "heat-pump-16kw-3p-1");
  EXPECT_EQ(pump.appliance.state, "off");
  EXPECT_EQ(pump.appliance.heating, std::optional<std::string>("heat_pump"));
  EXPECT_EQ(pump.appliance.phases, std::optional<double>(3));
  ASSERT_TRUE(pump.appliance.profile.has_value());
  EXPECT_EQ(pump.appliance.profile->type, "ramp");
  EXPECT_EQ(pump.appliance.profile->peakW, std::optional<double>(6000));
  EXPECT_EQ(pump.appliance.inrush.multiplier, 1.2);
  EXPECT_EQ(newApplianceFromEntry(doc, entry("appliance.fridge"), "out1", false).appliance.critical,
            std::optional<bool>(true));

  // An entry that gives nothing: 100 W, power factor 1, no inrush; a constant profile is not stored.
  CatalogEntryRead bare = readCatalogEntry(
      Json::parse(R"({"kind":"appliance","slug":"appliance.x","name":"x","spec":{"profile":{"type":"constant"}}})"));
  NewAppliance x = newApplianceFromEntry(doc, bare.entry, "out1", false);
  // The defaults are 100 W, power factor 1 and inrush ×1 for 0 ms.
  EXPECT_EQ(x.appliance.powerW, 100);
  EXPECT_EQ(x.appliance.powerFactor, 1);
  EXPECT_EQ(x.appliance.inrush.multiplier, 1);
  EXPECT_EQ(x.appliance.inrush.ms, 0);
  EXPECT_FALSE(x.appliance.profile.has_value());

  // The user's own appliance keeps `custom` as its reference, with its name and icon.
  std::vector<CatalogEntry> own = ownApplianceEntries(Json::parse(
      R"([{"id":"9","name":"Морозильна скриня","icon":"fridge","spec":{"powerW":180,"powerFactor":0.8}}])"));
  NewAppliance freezer = newApplianceFromEntry(doc, own[0], "out1", false);
  ASSERT_TRUE(freezer.ok);
  // The id and catalogRef both use "custom" and not the entry's slug.
  EXPECT_EQ(freezer.appliance.id, "custom-1");
  EXPECT_EQ(freezer.appliance.catalogRef, "custom");
  EXPECT_EQ(freezer.appliance.name, std::optional<std::string>("Морозильна скриня"));
  EXPECT_EQ(freezer.appliance.icon, std::optional<std::string>("fridge"));
  doc.appliances.push_back(freezer.appliance);
  // The custom appliance must survive the write and read round trip.
  expectReadsBack(doc, "custom appliance");
}

TEST(CatalogRecords, WrongKindsAreRefused) {
  Document doc = project();
  // Each constructor refuses entries of the wrong family.
  EXPECT_FALSE(newDeviceFromEntry(doc, entry("appliance.kettle"), 0).ok);
  EXPECT_FALSE(newDeviceFromEntry(doc, entry("busbar.n.6"), 0).ok);
  EXPECT_FALSE(newTerminalBarFromEntry(doc, entry("comb.l.6")).ok);
  EXPECT_FALSE(newSourceFromEntry(doc, entry("breaker.c16.1p")).ok);
  EXPECT_FALSE(newApplianceFromEntry(doc, entry("grid.230v"), "out1", false).ok);
  EXPECT_FALSE(newCombsFromEntry(doc, entry("busbar.n.6"), {{"N", {"a:N", "b:N"}}}).ok);
  // A station's source type is power_station. An appliance has no source type.
  EXPECT_EQ(sourceTypeOfEntry(entry("station.example-2kwh")), std::optional<std::string>("power_station"));
  EXPECT_EQ(sourceTypeOfEntry(entry("appliance.tv")), std::nullopt);
}

}  // namespace
}  // namespace tarvel
