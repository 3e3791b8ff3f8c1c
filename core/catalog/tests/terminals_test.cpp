// Terminals of the device kinds, sources, bars and lines, and the wiring rules over them.
#include <set>

#include <gtest/gtest.h>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/read_document.h"
#include "document/record_json.h"

namespace tarvel {
namespace {

// A rail device with a fixed id, catalogRef "test" and state "on", and its spec parsed from JSON.
// The id becomes the owner part of every terminal ref.
Device device(const char* spec, const char* id = "d1") {
  Device d;
  d.id = id;
  d.catalogRef = "test";
  d.state = "on";
  d.spec = *recordFromJson<DeviceSpec>(Json::parse(spec));
  return d;
}

// "key side slot conductor [label] [compact]" per terminal, for compact comparison.
std::vector<std::string> describe(const std::vector<TerminalDescriptor>& terminals) {
  std::vector<std::string> out;
  for (const auto& t : terminals) {
    // The slot is rounded to three decimals: a third of a module prints as 0.333 and −0.25 stays
    // −0.25.
    std::string line = t.key + " " + t.side + " " + formatNumber(std::round(t.slot * 1000) / 1000) + " " + t.conductor;
    if (t.label) line += " '" + *t.label + "'";
    if (t.compact) line += " compact";
    // pole is set only when a phase order relabels conductors, so most cases print no pole.
    if (t.pole) line += " pole=" + *t.pole;
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

struct KindCase {
  const char* name;
  const char* spec;
  Lines expected;
};

TEST(Terminals, PerKind) {
  // A slot is a horizontal position in modules from the device's first module. Terminals crowded
  // into less than one module per terminal sit at fractional slots and are flagged compact, as in
  // the 1P+N breaker one module wide at −0.25 and 0.25.
  const std::vector<KindCase> cases = {
      {"three-pole breaker three modules wide", R"({"kind":"breaker","poles":"3P","widthModules":3})",
       {"L1.in top 0 L1", "L1.out bottom 0 L1", "L2.in top 1 L2", "L2.out bottom 1 L2", "L3.in top 2 L3",
        "L3.out bottom 2 L3"}},
      {"1P+N breaker one module wide", R"({"kind":"breaker","poles":"1P+N","widthModules":1})",
       {"L.in top -0.25 L compact", "L.out bottom -0.25 L compact", "N.in top 0.25 N compact",
        "N.out bottom 0.25 N compact"}},
      {"DC fuse single pole", R"({"kind":"fuse","poles":"1P","dc":true})", {"DC+.in top 0 DC+", "DC+.out bottom 0 DC+"}},
      {"RCD without poles", R"({"kind":"rcd"})", {"L.in top 0 L", "L.out bottom 0 L", "N.in top 1 N", "N.out bottom 1 N"}},
      {"blanking plate", R"({"kind":"blank","widthModules":2})", {}},
      {"distribution block of four", R"({"kind":"terminal_block","outputs":4,"conductors":["N"]})",
       {"X1.in top -0.25 N compact", "X1.in2 top 0.25 N compact", "X1.o1 bottom -0.375 N compact",
        "X1.o2 bottom -0.125 N compact", "X1.o3 bottom 0.125 N compact", "X1.o4 bottom 0.375 N compact"}},
      {"terminal block of three", R"({"kind":"terminal_block","conductors":["L","N","PE"]})",
       {"X1.in top -0.333 L compact", "X1.out bottom -0.333 L compact", "X2.in top 0 N compact",
        "X2.out bottom 0 N compact", "X3.in top 0.333 PE compact", "X3.out bottom 0.333 PE compact"}},
      {"voltage relay with a contact", R"({"kind":"voltage_relay","output":"contact"})",
       {"L top 0 L", "N top 1 N", "11 bottom 0 L '11'", "12 bottom 0.73 L '12' compact", "14 bottom 1.27 L '14' compact"}},
      {"three-phase voltage relay with a contact", R"({"kind":"voltage_relay","phases":3,"output":"contact"})",
       {"L1 top 0 L1 compact", "L2 top 0.667 L2 compact", "L3 top 1.333 L3 compact", "N top 2 N compact", "11 bottom 0 L '11'",
        "12 bottom 1 L '12'", "14 bottom 2 L '14'"}},
      {"three-phase voltage relay on the power path", R"({"kind":"voltage_relay","phases":3})",
       {"L1.in top 0 L1 compact", "L2.in top 0.667 L2 compact", "L3.in top 1.333 L3 compact", "N top 2 N compact",
        "L1.out bottom 0 L1", "L2.out bottom 1 L2", "L3.out bottom 2 L3"}},
      {"voltage relay with neutral through", R"({"kind":"voltage_relay","neutral":"through"})",
       {"N.in top 0 N", "L.in top 2 L", "N.out bottom 0 N", "L.out bottom 2 L"}},
      {"voltage relay with measuring neutral", R"({"kind":"voltage_relay"})",
       {"N bottom 0 N", "L.in bottom 1 L", "L.out bottom 2 L"}},
      {"phase relay", R"({"kind":"phase_relay"})",
       {"L1 top 0 L1", "L2 top 0.333 L2", "L3 top 0.667 L3", "N top 1 N", "11 bottom 0 L '11'",
        "12 bottom 0.73 L '12' compact", "14 bottom 1.27 L '14' compact"}},
      {"phase selector", R"({"kind":"phase_selector"})",
       {"L1 top 0 L1", "L2 top 0.667 L2", "L3 top 1.333 L3", "N top 2 N", "L.out bottom 1 L"}},
      {"intermediate relay with two contacts", R"({"kind":"intermediate_relay","contacts":2})",
       {"A1 top 0 L 'A1'", "A2 bottom 0 N 'A2'", "11 top 1 L '11'", "12 bottom 0.73 L '12' compact",
        "14 bottom 1.27 L '14' compact", "21 top 2 L '21'", "22 bottom 1.73 L '22' compact",
        "24 bottom 2.27 L '24' compact"}},
      {"changeover, common at the top", R"({"kind":"changeover","poles":"2P","layout":"common-top"})",
       {"out.L top 0.25 L", "I.L bottom -0.02 L compact", "II.L bottom 0.52 L compact", "out.N top 1.75 N",
        "I.N bottom 1.48 N compact", "II.N bottom 2.02 N compact"}},
      {"changeover, common at the top, wide", R"({"kind":"changeover","poles":"1P","layout":"common-top"})",
       {"out.L top 1 L", "I.L bottom 0.5 L", "II.L bottom 1.5 L"}},
      {"changeover, inputs at the top, two poles", R"({"kind":"changeover","poles":"2P"})",
       {"I.L top 0 L", "I.N top 0.65 N", "II.L top 1.35 L", "II.N top 2 N", "out.L bottom 0.65 L", "out.N bottom 1.35 N"}},
      {"changeover, inputs at the top, four poles", R"({"kind":"changeover","poles":"4P"})",
       {"I.L1 top 0 L1 compact", "I.L2 top 0.286 L2 compact", "I.L3 top 0.571 L3 compact", "I.N top 0.857 N compact",
        "II.L1 top 1.143 L1 compact", "II.L2 top 1.429 L2 compact", "II.L3 top 1.714 L3 compact", "II.N top 2 N compact",
        "out.L1 bottom 0 L1", "out.L2 bottom 0.667 L2", "out.L3 bottom 1.333 L3", "out.N bottom 2 N"}},
      {"current relay", R"({"kind":"current_relay"})", {"L.in top 0 L", "C.in top 1 L", "L.out bottom 0 L", "C.out bottom 1 L"}},
      {"time relay", R"({"kind":"time_relay"})", {"L.in top 0 L", "L.out bottom 0 L"}},
      {"contactor", R"({"kind":"contactor","poles":"2P"})",
       {"A1 top 0 L 'A1'", "A2 bottom 0 N 'A2'", "L.in top 1 L", "L.out bottom 1 L", "N.in top 2 N", "N.out bottom 2 N"}},
      {"power supply", R"({"kind":"power_supply"})",
       {"L top 0 L", "N top 1 N", "PE top 2 PE '⏚'", "V+ bottom 0 DC+ '+V'", "V- bottom 2 DC- '−V'"}},
      {"thermal relay", R"({"kind":"thermal_relay"})",
       {"L1.in top 0 L1 compact", "L1.out bottom 0 L1 compact", "L2.in top 0.55 L2 compact", "L2.out bottom 0.55 L2 compact",
        "L3.in top 1.1 L3 compact", "L3.out bottom 1.1 L3 compact", "95 top 1.73 L '95' compact", "97 top 2.27 L '97' compact",
        "96 bottom 1.73 L '96' compact", "98 bottom 2.27 L '98' compact"}},
      {"socket", R"({"kind":"socket"})", {"L top 0 L", "N top 2 N", "PE bottom 1 PE"}},
      {"single-phase indicator", R"({"kind":"indicator"})", {"L top 0 L", "N bottom 0 N"}},
      {"three-phase indicator", R"({"kind":"indicator","phases":3})",
       {"L1 top -0.167 L1 compact", "L2 top 0.5 L2 compact", "L3 top 1.167 L3 compact", "N bottom 0.5 N"}},
      {"meter through current transformers", R"({"kind":"meter","phases":3,"ct":true})",
       {"U1 top 0 L1 'U1'", "U2 top 1 L2 'U2'", "U3 top 2 L3 'U3'", "N top 3 N", "I1.S1 bottom 0 L 'S1' compact",
        "I1.S2 bottom 0.55 L 'S2' compact", "I2.S1 bottom 1.25 L 'S1' compact", "I2.S2 bottom 1.8 L 'S2' compact",
        "I3.S1 bottom 2.5 L 'S1' compact", "I3.S2 bottom 3.05 L 'S2' compact"}},
      {"three-phase meter", R"({"kind":"meter","phases":3})",
       {"L1.in top 0 L1", "L1.out bottom 0 L1", "L2.in top 1 L2", "L2.out bottom 1 L2", "L3.in top 2 L3",
        "L3.out bottom 2 L3", "N.in top 3 N", "N.out bottom 3 N"}},
      {"single-phase meter", R"({"kind":"meter"})", {"L.in top 0 L", "N.in top 1 N", "L.out bottom 0 L", "N.out bottom 1 N"}},
      {"narrow single-phase meter", R"({"kind":"meter","widthModules":1})",
       {"L.in top -0.25 L compact", "N.in top 0.25 N compact", "L.out bottom -0.25 L compact", "N.out bottom 0.25 N compact"}},
      {"current transformer", R"({"kind":"current_transformer"})",
       {"P1 top 0 L 'P1'", "S1 top 1 L 'S1'", "P2 bottom 0 L 'P2'", "S2 bottom 1 L 'S2'"}},
      {"surge protector", R"({"kind":"spd","poles":"2P"})", {"L top 0 L", "N top 1 N", "PE bottom 0.5 PE"}},
      {"single-pole surge protector", R"({"kind":"spd","poles":"1P"})", {"L top 0 L compact", "PE bottom 0 PE"}},
  };
  // SCOPED_TRACE names the case, so a mismatch in the long vector comparison says which device
  // failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(deviceTerminals(device(c.spec))), c.expected);
  }
}

TEST(Terminals, ProgrammableControllerLabels) {
  // Every PLC terminal is compact.
  const auto eight = deviceTerminals(device(R"({"kind":"plc","inputs":2,"outputs":8})"));
  std::vector<std::string> top;
  for (const auto& t : eight) {
    EXPECT_TRUE(t.compact);
    if (t.side == "top") top.push_back(t.key + "=" + t.label.value_or(""));
  }
  // The top row is supply, then outputs in groups of four, each group led by its common (C1 = 1L,
  // C2 = 2L). Output labels count bits within bytes, Q0.0 to Q0.7.
  EXPECT_EQ(top, (Lines{"L=", "N=", "PE=", "C1=1L", "Q1=Q0.0", "Q2=Q0.1", "Q3=Q0.2", "Q4=Q0.3", "C2=2L", "Q5=Q0.4",
                        "Q6=Q0.5", "Q7=Q0.6", "Q8=Q0.7"}));
  EXPECT_EQ(eight.front().slot, 0);
  // The 8-output PLC is 5 modules wide, so its 13 top terminals span slots 0 to 4, a third of a
  // module apart.
  EXPECT_EQ(eight[12].slot, 4);  // the last of 13 top terminals at the right edge of 5 modules
  std::vector<std::string> bottom;
  for (const auto& t : eight) {
    if (t.side == "bottom") bottom.push_back(t.key + "=" + t.label.value_or("") + ":" + t.conductor);
  }
  // The bottom row carries the 24 V supply, the input common and the inputs, which are DC+.
  EXPECT_EQ(bottom, (Lines{"V+=L+:DC+", "V-=M:DC-", "M1=1M:DC-", "I1=I0.0:DC+", "I2=I0.1:DC+"}));

  const auto sixteen = deviceTerminals(device(R"({"kind":"plc","inputs":0,"outputs":16})"));
  const auto q9 = std::find_if(sixteen.begin(), sixteen.end(), [](const auto& t) { return t.key == "Q9"; });
  ASSERT_NE(q9, sixteen.end());
  // The ninth output starts the next byte: Q1.0.
  EXPECT_EQ(q9->label, "Q1.0");
}

TEST(Terminals, PhaseOrderRelabelsConductorsNotKeys) {
  Device d = device(R"({"kind":"breaker","poles":"3P","widthModules":3})", "qf1");
  d.phaseOrder = std::vector<std::string>{"L2", "L3", "L1"};
  const auto t = deviceTerminals(d);
  // The phase order changes conductors, never keys or refs, so existing wires stay attached to the
  // same terminal.
  EXPECT_EQ(t[0].key, "L1.in");
  EXPECT_EQ(t[0].ref, "qf1:L1.in");
  EXPECT_EQ(t[0].conductor, "L2");
  // pole records the terminal's own pole name once it is relabelled.
  EXPECT_EQ(t[0].pole, "L1");
  EXPECT_EQ(deviceTerminalsWithoutPhaseOrder(d)[0].conductor, "L1");
  EXPECT_EQ(terminalPhase(d, "L1.in"), "L2");
  // Position three of the order maps the L3 pole to L1.
  EXPECT_EQ(terminalPhase(d, "L3.out"), "L1");
  // A neutral has no phase, so the optional is empty.
  EXPECT_FALSE(terminalPhase(d, "N.in"));

  d.phaseOrder = std::vector<std::string>{"L2", "L2", "L1"};  // not a permutation: ignored
  // An order that repeats a phase is ignored as a whole: conductors stay as built and pole stays
  // unset.
  EXPECT_EQ(deviceTerminals(d)[0].conductor, "L1");
  EXPECT_FALSE(deviceTerminals(d)[0].pole);
  EXPECT_EQ(terminalPhase(d, "L1.in"), "L1");

  EXPECT_TRUE(offersPhaseOrder(device(R"({"kind":"breaker","poles":"3P"})")));
  EXPECT_TRUE(offersPhaseOrder(device(R"({"kind":"changeover","poles":"4P"})")));
  EXPECT_FALSE(offersPhaseOrder(device(R"({"kind":"breaker","poles":"1P"})")));
  // Only devices with several phase poles offer reordering. A terminal block is excluded even when
  // it carries L1 to L3.
  EXPECT_FALSE(offersPhaseOrder(device(R"({"kind":"terminal_block","conductors":["L1","L2","L3"]})")));
}

TEST(Terminals, SupplySide) {
  Device breaker = device(R"({"kind":"breaker","poles":"1P"})");
  // By default a breaker is fed at the top, where .in is. Setting feed to bottom swaps which side
  // counts as supply.
  EXPECT_TRUE(mayBeFedFromEitherEdge(breaker));
  EXPECT_EQ(isSupplySide(breaker, "L.in"), true);
  EXPECT_EQ(isSupplySide(breaker, "L.out"), false);
  breaker.feed = "bottom";
  EXPECT_EQ(isSupplySide(breaker, "L.in"), false);
  EXPECT_EQ(isSupplySide(breaker, "L.out"), true);

  Device measuring = device(R"({"kind":"voltage_relay"})");  // .in and .out both at the bottom
  measuring.feed = "bottom";
  // A device whose .in and .out share one edge cannot be turned around. L.in remains the supply
  // side, and a bare N is not supply-side at all.
  EXPECT_FALSE(mayBeFedFromEitherEdge(measuring));
  EXPECT_EQ(isSupplySide(measuring, "L.in"), true);
  EXPECT_FALSE(isSupplySide(measuring, "N"));
  EXPECT_FALSE(mayBeFedFromEitherEdge(device(R"({"kind":"socket"})")));
  // A terminal block may be fed from either edge, like a breaker.
  EXPECT_TRUE(mayBeFedFromEitherEdge(device(R"({"kind":"terminal_block","conductors":["N"]})")));
}

TEST(Terminals, PassThroughGroupsOfTerminalBlocks) {
  using Groups = std::vector<std::vector<std::string>>;
  // Every terminal of a distribution block is one connected group, both inputs and all outputs.
  EXPECT_EQ(passThroughGroups(device(R"({"kind":"terminal_block","outputs":3,"conductors":["PE"]})")),
            (Groups{{"X1.in", "X1.in2", "X1.o1", "X1.o2", "X1.o3"}}));
  // In a terminal block each conductor is its own group, so L and N never join.
  EXPECT_EQ(passThroughGroups(device(R"({"kind":"terminal_block","conductors":["L","N"]})")),
            (Groups{{"X1.in", "X1.out"}, {"X2.in", "X2.out"}}));
  // Devices that switch or protect form no pass-through groups.
  EXPECT_TRUE(passThroughGroups(device(R"({"kind":"breaker"})")).empty());
}

TEST(Terminals, EveryKindHasUniqueKeysOfKnownConductors) {
  for (const auto& kind : deviceKinds()) {
    SCOPED_TRACE(std::string(kind.kind));
    // Each kind is also built with extra fields mixed in, so unusual specs are covered for kinds
    // that read them and ignored by the rest.
    for (const char* extra : {"", R"(,"phases":3)", R"(,"poles":"4P","outputs":16,"inputs":64,"contacts":4)",
                              R"(,"conductors":["L1","L2","L3","N","PE","DC+","DC-","L","N","PE","L1","L2"])"}) {
      // Builds the spec JSON by concatenation. Every non-empty extra starts with a comma.
      const std::string spec = std::string(R"({"kind":")") + std::string(kind.kind) + "\"" + extra + "}";
      std::set<std::string> keys;
      for (const auto& t : deviceTerminals(device(spec.c_str(), "x9"))) {
        // Keys must be unique within a device, because a ref names a terminal only by owner id and
        // key.
        EXPECT_TRUE(keys.insert(t.key).second) << spec << " repeats " << t.key;
        EXPECT_EQ(t.ref, "x9:" + t.key);
        EXPECT_TRUE(isConductorClass(t.conductor)) << t.conductor;
        EXPECT_TRUE(t.side == "top" || t.side == "bottom");
        // No key may contain a colon, keeping the owner-id:key split below unambiguous.
        EXPECT_EQ(t.key.find(':'), std::string::npos);
      }
    }
  }
}

TEST(Terminals, SourcesBarsAndLines) {
  auto source = [](const char* json) { return *recordFromJson<Source>(Json::parse(json)); };
  auto keys = [](const std::vector<OwnedTerminal>& ts) {
    Lines out;
    for (const auto& t : ts) out.push_back(t.key + ":" + t.conductor);
    return out;
  };
  // A battery has two DC terminals. Grids and generators expose their phases plus N and PE,
  // single-phase when phases is not given.
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"b","type":"battery"})"))), (Lines{"DC+:DC+", "DC-:DC-"}));
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"g","type":"grid","phases":3})"))),
            (Lines{"L1:L1", "L2:L2", "L3:L3", "N:N", "PE:PE"}));
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"g","type":"generator"})"))), (Lines{"L:L", "N:N", "PE:PE"}));
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"m","type":"pv_inverter"})"))),
            (Lines{"pv.DC+:DC+", "pv.DC-:DC-", "ac.L:L", "ac.N:N", "ac.PE:PE"}));
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"e","type":"power_station"})"))),
            (Lines{"ac_in.L:L", "ac_in.N:N", "ac_in.PE:PE", "ac_out.L:L", "ac_out.N:N", "ac_out.PE:PE"}));
  // An inverter's terminals come in prefixed sets: ac_in, ac_out and dc always, pv only when
  // pvMaxW is non-zero, and gen when generatorInput is set.
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"i","type":"inverter","spec":{"phases":3,"pvMaxW":5000,"generatorInput":true}})"))),
            (Lines{"ac_in.L1:L1", "ac_in.L2:L2", "ac_in.L3:L3", "ac_in.N:N", "ac_in.PE:PE", "ac_out.L1:L1", "ac_out.L2:L2",
                   "ac_out.L3:L3", "ac_out.N:N", "ac_out.PE:PE", "dc.DC+:DC+", "dc.DC-:DC-", "pv.DC+:DC+", "pv.DC-:DC-",
                   "gen.L1:L1", "gen.L2:L2", "gen.L3:L3", "gen.N:N", "gen.PE:PE"}));
  // Only the count is pinned here: 8 terminals with pvMaxW 0 and no generator input.
  EXPECT_EQ(keys(sourceTerminals(source(R"({"id":"i","type":"inverter","spec":{"pvMaxW":0}})"))).size(), 8u);

  Busbar bus;
  bus.id = "nbus";
  bus.kind = "bus";
  bus.conductor = "N";
  bus.pins = 3;
  // Bus pins are numbered from 1 and keyed by conductor.
  EXPECT_EQ(keys(busbarTerminals(bus)), (Lines{"N.1:N", "N.2:N", "N.3:N"}));
  bus.pins = 1000;
  // The pin count is capped at 64 terminals.
  EXPECT_EQ(busbarTerminals(bus).size(), 64u);
  bus.kind = "comb";
  // A comb has no terminals of its own.
  EXPECT_TRUE(busbarTerminals(bus).empty());

  // The core count picks the conductors: 5 gives three phases, 3 or 4 give L N PE, and 1 or 2 give
  // L N.
  EXPECT_EQ(lineConductors(5), (Lines{"L1", "L2", "L3", "N", "PE"}));
  EXPECT_EQ(lineConductors(4), (Lines{"L", "N", "PE"}));
  EXPECT_EQ(lineConductors(3), (Lines{"L", "N", "PE"}));
  EXPECT_EQ(lineConductors(2), (Lines{"L", "N"}));
  EXPECT_EQ(lineConductors(1), (Lines{"L", "N"}));
  EXPECT_EQ(linePhaseCores(5), (Lines{"L1", "L2", "L3"}));
  EXPECT_EQ(linePhaseCores(3), (Lines{"L"}));
  Line line;
  line.id = "l2";
  line.cable.cores = 2;
  // Each line conductor has a start and an end terminal.
  EXPECT_EQ(keys(lineTerminals(line)), (Lines{"L.start:L", "L.end:L", "N.start:N", "N.end:N"}));
}

TEST(Terminals, ReferencesSplitAtTheFirstColon) {
  const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
      {"qf1:L.in", {"qf1", "L.in"}}, {"inv1:ac_out.N", {"inv1", "ac_out.N"}}, {"nbus:N.3", {"nbus", "N.3"}},
      {"qf1", {"qf1", ""}},          {"a:b:c", {"a", "b:c"}},               {":x", {"", "x"}},
  };
  for (const auto& [ref, parts] : rows) {
    // The ref is split at the first colon only. Without a colon the key is empty, and a leading
    // colon gives an empty owner id.
    const auto r = parseTerminalRef(ref);
    EXPECT_EQ(r.ownerId, parts.first) << ref;
    EXPECT_EQ(r.key, parts.second) << ref;
  }
}

// A board for the wiring rules: two grids' worth of sources, a changeover, breakers, bars, a line.
Document wiringBoard() {
  // One rail holding a 4P changeover, breakers of 1P, 3P and 1P+N, and a terminal block, plus N
  // and PE buses, several sources and one 3-core line. It has enough variety to reach every
  // connection rule.
  const char* text = R"({
    "schemaVersion": 1, "meta": {"name": "Wiring"},
    "sources": [
      {"id": "grid", "type": "grid", "voltageV": 230, "frequencyHz": 50, "impedanceOhm": 0.4, "available": true, "phases": 3},
      {"id": "bat1", "type": "battery", "catalogRef": "b", "spec": {"voltageV": 12, "capacityAh": 100, "maxDischargeA": 50, "internalResistanceOhm": 0.01}, "state": {"socPercent": 100}},
      {"id": "bat2", "type": "battery", "catalogRef": "b", "spec": {"voltageV": 12, "capacityAh": 100, "maxDischargeA": 50, "internalResistanceOhm": 0.01}, "state": {"socPercent": 100}},
      {"id": "pv1", "type": "solar", "catalogRef": "s", "spec": {"peakW": 400, "voltageV": 40, "sunriseS": 0, "sunsetS": 1}, "state": {"cloudPercent": 0}},
      {"id": "inv1", "type": "inverter", "catalogRef": "i", "spec": {"ratedOutputW": 3000, "surgeW": 6000, "neutralBonded": false, "dcVoltageV": 24, "acChargeMaxW": 0, "bypassMaxA": 0, "switchoverMs": 0, "inverterEfficiency": 0.9}}
    ],
    "panel": {
      "rails": [{"id": "r1", "name": "Rail 1", "modules": 18, "devices": [
        {"id": "sw1", "catalogRef": "c", "spec": {"kind": "changeover", "ratedA": 63, "poles": "4P"}, "position": 0, "state": "0"},
        {"id": "qf1", "catalogRef": "b", "spec": {"kind": "breaker", "ratedA": 16, "poles": "1P", "curve": "C"}, "position": 3, "state": "on"},
        {"id": "qf2", "catalogRef": "b", "spec": {"kind": "breaker", "ratedA": 20, "poles": "3P", "curve": "C", "widthModules": 3}, "position": 4, "state": "on"},
        {"id": "qf3", "catalogRef": "b", "spec": {"kind": "breaker", "ratedA": 16, "poles": "1P+N", "curve": "C"}, "position": 7, "state": "on"},
        {"id": "xt1", "catalogRef": "t", "spec": {"kind": "terminal_block", "ratedA": 32, "conductors": ["L"], "crossSectionMm2": 4}, "position": 9, "state": "on"}
      ]}],
      "busbars": [
        {"id": "nbus", "kind": "bus", "conductor": "N", "pins": 4},
        {"id": "pebus", "kind": "bus", "conductor": "PE", "pins": 4}
      ]
    },
    "lines": [{"id": "l1", "name": "Sockets", "cable": {"cores": 3, "crossSectionMm2": 2.5, "lengthM": 10}}]
  })";
  auto r = readDocument(text);
  // A parse failure is reported, but the document is still returned, so the tests go on and fail
  // on their own checks.
  EXPECT_TRUE(r.ok) << r.error;
  return std::move(r.document);
}

Wire wire(std::string from, std::string to) {
  // The static counter keeps wire ids unique across every test in the process, even when one
  // document receives several wires.
  static int made = 0;
  Wire w;
  w.id = "w" + std::to_string(++made);
  w.from = std::move(from);
  w.to = std::move(to);
  w.crossSectionMm2 = 2.5;
  w.color = "brown";
  return w;
}

TEST(Wiring, ConnectRulesInOrder) {
  const Document d = wiringBoard();
  struct Row {
    const char* a;
    const char* b;
    const char* key;  // empty: allowed
  };
  // Rules run in a fixed order and the first failure decides the key. A terminal wired to itself
  // is rejected before any lookup; "qf1" with no key, or ":", is treated as not found.
  const Row rows[] = {
      {"qf1:L.out", "qf1:L.out", "commands.wire.sameTerminal"},
      {"qf1:L.out", "nothing:L", "commands.notFound.terminal"},
      {"qf1:X.out", "qf2:L1.in", "commands.notFound.terminal"},
      {"", "qf1:L.in", "commands.notFound.terminal"},
      {"qf1", ":", "commands.notFound.terminal"},
      {"qf1:L.in", "qf1:L.out", "commands.wire.sameDevice"},
      {"qf1:L.out", "qf2:L2.in", ""},                      // L to L2 may be wired
      {"qf2:L1.out", "sw1:I.L2", "commands.wire.incompatible"},  // L1 to L2 may not
      {"sw1:I.L1", "sw1:I.L2", ""},                        // except within one changeover input
      {"sw1:II.L1", "sw1:II.L3", ""},
      {"sw1:I.L1", "sw1:II.L2", "commands.wire.sameDevice"},
      {"sw1:I.L1", "sw1:I.N", "commands.wire.sameDevice"},
      {"nbus:N.1", "pebus:PE.1", ""},                      // the PEN split
      {"qf3:N.out", "pebus:PE.2", "commands.wire.incompatible"},
      {"bat1:DC+", "bat2:DC-", ""},                        // batteries in series
      {"inv1:dc.DC+", "bat1:DC-", ""},                     // one end is a battery
      {"inv1:dc.DC+", "pv1:DC-", "commands.wire.incompatible"},
      {"grid:L1", "xt1:X1.in", ""},
      {"l1:L.start", "qf1:L.out", ""},
  };
  // The registry is built once and reused for every row. The overload without a registry, used
  // below, builds its own.
  const TerminalRegistry registry = terminalRegistry(d);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " — " + row.b);
    const WiringCheck c = checkConnect(d, registry, row.a, row.b);
    EXPECT_EQ(c.ok, std::string(row.key).empty());
    EXPECT_EQ(c.key, row.key);
  }
  const WiringCheck incompatible = checkConnect(d, "qf2:L1.out", "sw1:I.L2");
  // The message is filled from params, here in English: {"a":"L1","b":"L2"}.
  EXPECT_EQ(incompatible.text, "Incompatible conductors: L1 and L2");
  EXPECT_EQ(incompatible.params, Json::parse(R"({"a":"L1","b":"L2"})"));
}

TEST(Wiring, AlreadyConnectedInEitherDirection) {
  Document d = wiringBoard();
  d.wires.push_back(wire("qf1:L.out", "qf2:L1.in"));
  // A wire already present blocks the same pair in either order.
  EXPECT_EQ(checkConnect(d, "qf2:L1.in", "qf1:L.out").key, "commands.wire.alreadyConnected");
  EXPECT_EQ(checkConnect(d, "qf1:L.out", "qf2:L1.in").text, "These terminals are already connected");
}

TEST(Wiring, TerminalsTakeALimitedNumberOfWires) {
  struct Row {
    const char* terminal;
    // Rows are padded with nullptr. partners[max] is always a real terminal, the one that
    // overflows.
    const char* partners[5];
    int max;
  };
  // Each partner is a fresh terminal compatible with the one under test.
  const Row rows[] = {
      {"grid:L1", {"qf2:L1.in", "qf1:L.in", "qf3:L.in", "xt1:X1.in", "l1:L.start"}, 4},
      {"qf1:L.out", {"qf2:L1.in", "qf2:L2.in", "qf3:L.in", nullptr, nullptr}, 2},
      {"nbus:N.1", {"qf3:N.out", "qf3:N.in", nullptr, nullptr, nullptr}, 1},
      {"l1:L.start", {"qf1:L.out", "qf3:L.out", nullptr, nullptr, nullptr}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.terminal);
    Document d = wiringBoard();
    for (int i = 0; i < row.max; ++i) {
      // Each partner must be accepted on its own before the limit is reached, so a terminalFull
      // refusal is due to the count alone.
      ASSERT_TRUE(checkConnect(d, row.terminal, row.partners[i]).ok) << row.partners[i];
      d.wires.push_back(wire(row.terminal, row.partners[i]));
    }
    EXPECT_EQ(wireCount(d, row.terminal), row.max);
    const WiringCheck full = checkConnect(d, row.terminal, row.partners[row.max]);
    EXPECT_EQ(full.key, "commands.wire.terminalFull");
    EXPECT_EQ(full.params, Json::parse(std::string(R"({"ref":")") + row.terminal + R"(","max":)" +
                                       std::to_string(row.max) + "}"));
    // The second end is checked too.
    const WiringCheck reversed = checkConnect(d, row.partners[row.max], row.terminal);
    EXPECT_EQ(reversed.key, "commands.wire.terminalFull");
  }
  Document d = wiringBoard();
  d.wires.push_back(wire("qf1:L.out", "qf2:L1.in"));
  d.wires.push_back(wire("qf1:L.out", "qf2:L2.in"));
  // With two wires on qf1:L.out, its max of 2 appears in the English text.
  EXPECT_EQ(checkConnect(d, "qf1:L.out", "qf3:L.in").text, "Terminal qf1:L.out is full (max. 2)");
}

TEST(Wiring, RegistryRatingsAndWireLimits) {
  const Document d = wiringBoard();
  const TerminalRegistry registry = terminalRegistry(d);
  // A breaker terminal takes its rating from the device's ratedA.
  EXPECT_EQ(registry.find("qf2:L3.out")->ratedA, 20);
  EXPECT_EQ(registry.find("qf2:L3.out")->maxWires, 2);
  // xt1's spec has ratedA 32, yet its terminals carry no rating.
  EXPECT_FALSE(registry.find("xt1:X1.in")->ratedA);
  EXPECT_EQ(registry.find("grid:PE")->maxWires, 4);
  EXPECT_FALSE(registry.find("grid:PE")->ratedA);
  EXPECT_EQ(registry.find("pebus:PE.4")->maxWires, 1);
  EXPECT_EQ(registry.find("l1:PE.end")->conductor, "PE");
  // A bus with 4 pins has no PE.5, and a bare owner id is not a terminal.
  EXPECT_FALSE(registry.find("pebus:PE.5"));
  EXPECT_FALSE(registry.find("qf1"));
}

TEST(Rail, PlacementAndFirstFit) {
  Rail rail;
  rail.id = "r1";
  rail.modules = 6;
  rail.devices.push_back(device(R"({"kind":"breaker","poles":"1P","widthModules":1.5})", "qf1"));
  rail.devices.back().position = 0;
  // fitsOnRail takes the width, then the position. Positions must be whole modules, even for a
  // device of fractional width.
  EXPECT_FALSE(fitsOnRail(rail, 1, 2.5)) << "positions are whole modules even for fractional widths";
  // The 1.5-module device at 0 covers [0, 1.5), so position 1 overlaps it and 2 is the first free
  // position.
  EXPECT_FALSE(fitsOnRail(rail, 1, 1)) << "overlaps the 1.5-module device";
  EXPECT_TRUE(fitsOnRail(rail, 1, 2));
  EXPECT_EQ(firstFreePosition(rail, 1), 2);
  // 2 + 5 = 7 runs past the 6-module rail, while 2 + 4 = 6 just fits.
  EXPECT_FALSE(fitsOnRail(rail, 2, 5)) << "past the end";
  EXPECT_TRUE(fitsOnRail(rail, 2, 4));
  EXPECT_FALSE(fitsOnRail(rail, 1, -1));
  // Passing a device's own id leaves it out of the overlap check, so a move can be tested against
  // its current place.
  EXPECT_TRUE(fitsOnRail(rail, 1.5, 0, "qf1")) << "the device being moved does not block itself";
  const WiringCheck refused = checkFitsOnRail(rail, 1, 1);
  EXPECT_EQ(refused.key, "commands.noRoomOnRail");
  EXPECT_EQ(refused.text, "No room: the device overlaps another or goes past the end of the rail");

  rail.devices.push_back(device(R"({"kind":"breaker","poles":"1P","widthModules":4})", "qf2"));
  rail.devices.back().position = 2;
  // The 4-module device at 2 fills [2, 6), leaving no room for width 1. Width 0 also finds no
  // position.
  EXPECT_FALSE(firstFreePosition(rail, 1)) << "a full rail has no room";
  EXPECT_FALSE(firstFreePosition(rail, 0));
}

TEST(Voltage, LineToLineForDisplay) {
  // The expected values match √3 × V rounded to tens: 230 × 1.732 ≈ 398.4 gives 400, and 127 ×
  // 1.732 ≈ 220.0 gives 220.
  EXPECT_EQ(lineToLineVoltage(230), 400);
  EXPECT_EQ(lineToLineVoltage(220), 380);
  EXPECT_EQ(lineToLineVoltage(127), 220);
  EXPECT_EQ(lineToLineVoltage(0), 0);
}

}  // namespace
}  // namespace tarvel
