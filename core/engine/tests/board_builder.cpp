// The test board builder.
#include "board_builder.h"

#include <gtest/gtest.h>

#include "catalog/device_kinds.h"
#include "document/read_document.h"

namespace tarvel::engine::testing {

// Starts from a minimal single-phase 230 V document with every list present and empty, plus one
// 18-module rail, so a chain can add devices before any explicit `rail` call.
Board::Board() {
  doc_ = Json::object();
  doc_["schemaVersion"] = 1;
  doc_["meta"] = Json::object({{"name", "Test board"}, {"nominalVoltageV", 230}, {"phaseSystem", "single"}});
  doc_["sources"] = Json::array();
  doc_["panel"] = Json::object({{"rails", Json::array()}, {"busbars", Json::array()}});
  for (const char* list : {"wires", "lines", "fixtures", "appliances", "rooms", "scenarios"}) doc_[list] = Json::array();
  rail(18);
}

// Numbers each prefix separately from 1: the first next("qf") gives "qf1" and the second "qf2",
// while next("w") still starts at "w1".
std::string Board::next(const std::string& prefix) { return prefix + std::to_string(++numbers_[prefix]); }

// Assumes at least one rail exists, which the constructor guarantees.
Json& Board::rail() { return doc_["panel"]["rails"].back(); }

// An empty last rail is only resized, so board().rail(12) turns the constructor's 18-module r1
// into a 12-module r1; once r1 holds a device the same call appends r2 and restarts the module
// position at 0.
Board& Board::rail(int modules) {
  auto& rails = doc_["panel"]["rails"];
  if (rails.empty() || !rail()["devices"].empty()) {
    rails.push_back(Json::object({{"id", "r" + std::to_string(rails.size() + 1)}, {"name", "Rail"}, {"modules", modules},
                                  {"devices", Json::array()}}));
    modulesUsed_ = 0;
  } else {
    rail()["modules"] = modules;
  }
  return *this;
}

// Only the first source to fill the feed sets it, so a second grid, or one added after feedFrom,
// does not rewire later breakers and lines.
Board& Board::grid(int phases, double voltageV, double impedanceOhm, const std::string& id) {
  Json g = Json::object({{"id", id}, {"type", "grid"}, {"voltageV", voltageV}, {"frequencyHz", 50},
                         {"impedanceOhm", impedanceOhm}, {"available", true}});
  if (phases == 3) {
    g["phases"] = 3;
    doc_["meta"]["phaseSystem"] = "three";
  }
  doc_["sources"].push_back(std::move(g));
  if (feed_.empty()) {
    if (phases == 3) feed_ = {{"L1", id + ":L1"}, {"L2", id + ":L2"}, {"L3", id + ":L3"}, {"N", id + ":N"}, {"PE", id + ":PE"}};
    else feed_ = {{"L", id + ":L"}, {"N", id + ":N"}, {"PE", id + ":PE"}};
  }
  return *this;
}

// The rated output is 7/8 of the surge rating, so the default 3200 W surge gives 2800 W rated; the
// generator is not made the feed.
Board& Board::generator(const std::string& id, bool running, double surgeW, bool neutralBonded, int phases) {
  Json spec = Json::object({{"ratedOutputW", surgeW * 0.875}, {"surgeW", surgeW}, {"neutralBonded", neutralBonded},
                            {"startDelayS", 5}, {"tankL", 15}, {"idleLPerH", 0.45}, {"fullLPerH", 1.3}});
  Json g = Json::object({{"id", id}, {"type", "generator"}, {"catalogRef", "generator.test"}, {"spec", spec},
                         {"state", Json::object({{"fuelL", 15}, {"running", running}})}});
  if (phases == 3) g["phases"] = 3;
  doc_["sources"].push_back(std::move(g));
  return *this;
}

Board& Board::phase(const std::string& phase) {
  phase_ = phase;
  return *this;
}

Board& Board::feedFrom(std::map<std::string, std::string> terminals) {
  feed_ = std::move(terminals);
  return *this;
}

// The device sits at the next free module; its width, 2 by default, is rounded up (1.5 takes 2
// modules), and the rail grows when the devices no longer fit, e.g. 14 modules used on a 12-module
// rail makes it 14.
Board& Board::device(const std::string& id, Json spec, const std::string& state) {
  DeviceSpec typed;
  typed.kind = spec["kind"].get<std::string>();
  const int width = static_cast<int>(std::ceil(spec.contains("widthModules") ? spec["widthModules"].get<double>() : 2));
  Json d = Json::object({{"id", id}, {"catalogRef", "test." + typed.kind}, {"spec", std::move(spec)},
                         {"position", modulesUsed_}, {"state", state}});
  modulesUsed_ += width;
  if (modulesUsed_ > rail()["modules"].get<int>()) rail()["modules"] = modulesUsed_;
  rail()["devices"].push_back(std::move(d));
  lastDevice_ = id;
  return *this;
}

// The first character is the curve and the rest the rating, so "C16" gives curve C and 16 A; a
// rest that is not a number makes std::stod throw.
Board& Board::breaker(const std::string& rating, const std::string& poles, const std::string& state) {
  const std::string id = next("qf");
  Json spec = Json::object({{"kind", "breaker"}, {"ratedA", std::stod(rating.substr(1))}, {"poles", poles},
                            {"curve", rating.substr(0, 1)}});
  device(id, spec, state);
  // Each pole takes the feed of its conductor; a single-phase pole on a three-phase feed takes the
  // chosen phase.
  for (const std::string& c : poleConductors(poles, false)) {
    std::string source = c;
    // A single-phase L pole on a three-phase feed, which has no "L" key, takes the phase chosen
    // with `phase` (L1 by default).
    if (c == "L" && !feed_.count("L")) source = phase_;
    // Poles whose conductor the feed lacks stay unwired.
    if (feed_.count(source)) wire(feed_[source], id + ":" + c + ".in");
  }
  return *this;
}

Board& Board::line(double crossSectionMm2, double lengthM, int cores) {
  const std::string id = next("l");
  doc_["lines"].push_back(Json::object({{"id", id}, {"name", "Circuit " + id},
                                        {"cable", Json::object({{"cores", cores}, {"crossSectionMm2", crossSectionMm2},
                                                                {"lengthM", lengthM}})}}));
  // Five or more cores carry three phases, three or four carry L N PE, fewer only L and N.
  std::vector<std::string> conductors = cores >= 5 ? std::vector<std::string>{"L1", "L2", "L3", "N", "PE"}
                                        : cores >= 3 ? std::vector<std::string>{"L", "N", "PE"}
                                                     : std::vector<std::string>{"L", "N"};
  // Which device output feeds each core: the pole of the same conductor, a single pole for L.
  std::vector<std::string> outs;
  for (const auto& rail : doc_["panel"]["rails"]) {
    for (const auto& d : rail["devices"]) {
      if (d["id"] != lastDevice_) continue;
      // A last device with no `poles` in its spec is treated as a 2P device.
      for (const auto& c : poleConductors(d["spec"].value("poles", std::string("2P")), false)) outs.push_back(c);
    }
  }
  auto has = [&](const std::string& c) { return std::find(outs.begin(), outs.end(), c) != outs.end(); };
  for (const std::string& c : conductors) {
    std::string pole;
    if (has(c)) pole = c;
    else if (c == "L" && has("L1")) pole = "L1";
    if (!pole.empty() && !lastDevice_.empty()) {
      wire(lastDevice_ + ":" + pole + ".out", id + ":" + c + ".start");
    } else {
      // Without a matching pole, the core is wired straight from the feed, and a conductor the
      // feed lacks leaves the core unconnected.
      std::string feed = c == "L" && !feed_.count("L") ? phase_ : c;
      if (feed_.count(feed)) wire(feed_[feed], id + ":" + c + ".start");
    }
  }
  const std::string fixture = next("out");
  // Each line ends in a 16 A outlet, which becomes the fixture the next `appliance` plugs into.
  doc_["fixtures"].push_back(Json::object({{"id", fixture}, {"kind", "outlet"}, {"lineId", id}, {"ratedA", 16}}));
  lastLine_ = id;
  lastFixture_ = fixture;
  return *this;
}

Board& Board::appliance(double powerW, double powerFactor, int phases, double inrushMultiplier, double inrushMs) {
  const std::string id = next("load-");
  // The appliance goes into the last outlet added, so it needs a preceding `line` to have a
  // fixture.
  Json a = Json::object({{"id", id}, {"catalogRef", "appliance.test"}, {"fixtureId", lastFixture_}, {"powerW", powerW},
                         {"powerFactor", powerFactor},
                         {"inrush", Json::object({{"multiplier", inrushMultiplier}, {"ms", inrushMs}})}, {"state", "on"}});
  if (phases == 3) a["phases"] = 3;
  doc_["appliances"].push_back(std::move(a));
  lastAppliance_ = id;
  return *this;
}

Board& Board::wire(const std::string& from, const std::string& to) {
  // Every wire is 2.5 mm² and brown; the terminal names are not checked until the document is
  // read.
  doc_["wires"].push_back(Json::object({{"id", next("w")}, {"from", from}, {"to", to}, {"crossSectionMm2", 2.5},
                                        {"color", "brown"}}));
  return *this;
}

Board& Board::busbar(const std::string& id, const std::string& conductor, double pins) {
  doc_["panel"]["busbars"].push_back(Json::object({{"id", id}, {"kind", "bus"}, {"conductor", conductor}, {"pins", pins}}));
  return *this;
}

Board& Board::scenario(Json scenario) {
  doc_["scenarios"].push_back(std::move(scenario));
  return *this;
}

Board& Board::with(const std::function<void(Json&)>& edit) {
  // The edit applies at once, so later steps see and build on what it changed.
  edit(doc_);
  return *this;
}

std::shared_ptr<const Document> Board::document() const {
  // The JSON is read afresh on each call, so every call returns a new Document reflecting all
  // steps so far.
  ReadResult read = readDocument(doc_);
  // EXPECT rather than ASSERT: the test is marked failed but carries on with whatever the reader
  // returned.
  EXPECT_TRUE(read.ok) << read.error;
  return std::make_shared<const Document>(std::move(read.document));
}

std::unique_ptr<Simulation> Board::simulation(const SimulationOptions& options) const {
  auto built = Simulation::create(document(), options);
  EXPECT_TRUE(built.simulation) << built.error;
  // Null when the engine refuses the board, after the test has been marked failed.
  return std::move(built.simulation);
}

}  // namespace tarvel::engine::testing
