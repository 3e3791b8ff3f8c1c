// Widths, poles, new states and prefixes of the device kinds, and the phases of sources.
#include <gtest/gtest.h>

#include "catalog/device_kinds.h"
#include "document/record_json.h"

namespace tarvel {
namespace {

// Parses a DeviceSpec from JSON. On failure the EXPECT records it and a default spec is returned,
// so one bad row does not stop the rest of the table.
DeviceSpec spec(const char* json) {
  auto s = recordFromJson<DeviceSpec>(Json::parse(json));
  EXPECT_TRUE(s) << json;
  return s ? *s : DeviceSpec{};
}

TEST(DeviceKinds, ModuleWidths) {
  // Width rules by kind: terminal blocks grow with their conductor count (1 → 1, 5 → 2, 12 → 4).
  // PLCs are 5 modules up to 8 outputs and 8 beyond. A DC 4P isolator is narrower than an AC one.
  const std::pair<const char*, double> rows[] = {
      {R"({"kind":"terminal_block","conductors":["L","N","PE","L1","L2"]})", 2},
      {R"({"kind":"terminal_block","conductors":["L","N","PE","L1","L2","L3","N","PE","L","N","PE","N"]})", 4},
      {R"({"kind":"terminal_block","conductors":["N"]})", 1},
      {R"({"kind":"terminal_block"})", 1},
      {R"({"kind":"plc","outputs":8})", 5},
      {R"({"kind":"plc","outputs":9})", 8},
      {R"({"kind":"plc","outputs":16})", 8},
      {R"({"kind":"contactor","poles":"4P"})", 5},
      {R"({"kind":"contactor"})", 3},
      {R"({"kind":"intermediate_relay","contacts":4})", 5},
      {R"({"kind":"fuse","poles":"1P","dc":true})", 1},
      {R"({"kind":"isolator","poles":"2P","dc":true})", 2},
      {R"({"kind":"isolator","poles":"4P"})", 4},
      {R"({"kind":"isolator","poles":"4P","dc":true})", 2},
      {R"({"kind":"breaker","poles":"1P+N"})", 2},
      {R"({"kind":"breaker","poles":"3P"})", 2},
      {R"({"kind":"breaker","poles":"1P"})", 1},
      {R"({"kind":"breaker","poles":"1P","widthModules":3.5})", 3.5},
      {R"({"kind":"socket","widthModules":0})", 3},
      {R"({"kind":"voltage_relay","phases":1,"output":"contact"})", 2},
      {R"({"kind":"voltage_relay","phases":3,"output":"contact"})", 3},
      {R"({"kind":"voltage_relay","output":"power"})", 3},
      {R"({"kind":"changeover"})", 3},
      {R"({"kind":"phase_relay"})", 2},
      {R"({"kind":"phase_selector"})", 3},
      {R"({"kind":"current_relay"})", 2},
      {R"({"kind":"indicator","phases":3})", 2},
      {R"({"kind":"indicator"})", 1},
      {R"({"kind":"time_relay"})", 1},
      {R"({"kind":"blank"})", 1},
      {R"({"kind":"meter","phases":3})", 4},
      {R"({"kind":"meter"})", 2},
      {R"({"kind":"current_transformer"})", 2},
      {R"({"kind":"power_supply"})", 3},
      {R"({"kind":"thermal_relay"})", 3},
      {R"({"kind":"spd","poles":"4P"})", 2},
  };
  // Exact equality on doubles holds here because every expected width is a small multiple of 0.5.
  for (const auto& [json, width] : rows) EXPECT_EQ(moduleWidth(spec(json)), width) << json;
}

TEST(DeviceKinds, PolesAndConductors) {
  EXPECT_EQ(poleCount("1P+N"), 2);
  // An empty poles string counts as 1P+N, so 2 poles.
  EXPECT_EQ(poleCount(""), 2);
  EXPECT_EQ(poleCount("1P"), 1);
  EXPECT_EQ(poleCount("4P"), 4);
  using V = std::vector<std::string>;
  EXPECT_EQ(poleConductors("1P+N", false), (V{"L", "N"}));
  EXPECT_EQ(poleConductors("", false), (V{"L", "N"}));
  EXPECT_EQ(poleConductors("1P", false), (V{"L"}));
  EXPECT_EQ(poleConductors("3P", false), (V{"L1", "L2", "L3"}));
  EXPECT_EQ(poleConductors("4P", false), (V{"L1", "L2", "L3", "N"}));
  // With dc set, a single pole is DC+, and 4P gives only the two DC conductors.
  EXPECT_EQ(poleConductors("1P", true), (V{"DC+"}));
  EXPECT_EQ(poleConductors("4P", true), (V{"DC+", "DC-"}));
  // dc counts only for breakers, fuses and isolators.
  EXPECT_EQ(poleConductors(spec(R"({"kind":"rcd","poles":"1P","dc":true})")), (V{"L"}));
  EXPECT_EQ(poleConductors(spec(R"({"kind":"fuse","poles":"1P","dc":true})")), (V{"DC+"}));
}

TEST(DeviceKinds, TablesCoverEveryKindOnce) {
  // Pins the device kind table at 24 entries, so adding a kind breaks this test on purpose, along
  // with every per-kind loop that relies on the table.
  EXPECT_EQ(deviceKinds().size(), 24u);
  // A changeover starts in position "0". Protective and pass-through kinds start "on"; switched
  // kinds start "off".
  EXPECT_EQ(newDeviceState("changeover"), "0");
  EXPECT_EQ(newDeviceState("spd"), "on");
  EXPECT_EQ(newDeviceState("terminal_block"), "on");
  EXPECT_EQ(newDeviceState("breaker"), "off");
  EXPECT_EQ(newDeviceState("socket"), "off");
  const std::pair<const char*, const char*> prefixes[] = {
      {"breaker", "qf"}, {"rcbo", "qfd"},           {"afdd", "qfa"},  {"plc", "a"},          {"power_supply", "g"},
      {"blank", "zg"},   {"terminal_block", "xt"}, {"changeover", "sw"}, {"current_transformer", "ta"}};
  for (const auto& [kind, prefix] : prefixes) EXPECT_EQ(deviceKindIdPrefix(kind), prefix) << kind;
  EXPECT_TRUE(isDeviceKind("thermal_relay"));
  EXPECT_FALSE(isDeviceKind("relay"));
  // Eight source types, each with its own id prefix for new sources.
  EXPECT_EQ(sourceTypes().size(), 8u);
  EXPECT_EQ(sourceIdPrefix("power_station"), "eco");
  EXPECT_EQ(sourceIdPrefix("pv_inverter"), "mi");
  EXPECT_EQ(sourceIdPrefix("stabilizer"), "avr");
}

TEST(DeviceKinds, SourcePhases) {
  // Parses a Source and dereferences the result; each row must be a valid source.
  auto source = [](const char* json) { return *recordFromJson<Source>(Json::parse(json)); };
  using V = std::vector<std::string>;
  EXPECT_EQ(sourcePhases(source(R"({"id":"g","type":"grid","phases":3})")), (V{"L1", "L2", "L3"}));
  // Grid and generator read their phase count from the top-level phases field.
  EXPECT_EQ(sourcePhases(source(R"({"id":"g","type":"grid","phases":1})")), (V{"L"}));
  EXPECT_EQ(sourcePhases(source(R"({"id":"g","type":"generator","phases":3})")), (V{"L1", "L2", "L3"}));
  EXPECT_EQ(sourcePhases(source(R"({"id":"i","type":"inverter","spec":{"phases":3}})")), (V{"L1", "L2", "L3"}));
  // An inverter reads phases only from spec. A top-level phases of 3 is ignored, so it stays
  // single-phase L.
  EXPECT_EQ(sourcePhases(source(R"({"id":"i","type":"inverter","phases":3})")), (V{"L"}));
  EXPECT_EQ(sourcePhases(source(R"({"id":"a","type":"stabilizer","spec":{"phases":3}})")), (V{"L1", "L2", "L3"}));
  // A power station stays single-phase even when spec.phases says 3.
  EXPECT_EQ(sourcePhases(source(R"({"id":"e","type":"power_station","spec":{"phases":3}})")), (V{"L"}));
}

}  // namespace
}  // namespace tarvel
