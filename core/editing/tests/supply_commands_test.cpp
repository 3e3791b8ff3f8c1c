// Sources, circuits, appliances and phase conventions: each command's rules in order, what it
// writes, and how wires follow when a source or a cable changes its conductors.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalog/terminals.h"
#include "editing/appliance_commands.h"
#include "editing/line_commands.h"
#include "editing/source_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::applied;
using testing::board;
using testing::breakerSpec;
using testing::builtinItem;
using testing::englishTexts;
using testing::wireIds;


// Throws with the id, so a wire that is gone fails the test with a readable message.
const Wire& wireById(const Document& d, const std::string& id) {
  for (const auto& w : d.wires) {
    if (w.id == id) return w;
  }
  throw std::runtime_error("no wire " + id);
}

// ---- sources ----

TEST(AddSource, BuildsTheRecordByTypeAndPutsGridsAfterTheLastGrid) {
  Document d = board().doc();
  // A breaker item is not a source, so AddSource refuses before anything is built.
  EXPECT_EQ(AddSource(englishTexts(), builtinItem("breaker.c16.1p")).validate(d).key, "commands.source.notSource");

  // Given position 3.6, 4.2, the record ends up at 4, 4, as checked below.
  const Document gen = applied(AddSource(englishTexts(), builtinItem("generator.3f-9kw"), Point{3.6, 4.2, Json()}), d);
  const Source& g = gen.sources.back();
  EXPECT_EQ(g.id, "gen1");
  EXPECT_EQ(g.phases, 3);  // lifted out of the catalog settings onto the record
  EXPECT_FALSE(g.spec->phases);
  // A new generator starts with 25 L of fuel and is not running.
  EXPECT_EQ(g.state->fuelL, 25);
  EXPECT_EQ(g.state->running, false);
  EXPECT_EQ(g.position->x, 4);
  EXPECT_EQ(g.position->y, 4);
  EXPECT_EQ(gen.meta.phaseSystem, "single");  // a generator does not make the project three-phase

  const Document bat = applied(AddSource(englishTexts(), builtinItem("battery.lfp.48v.100ah")), gen);
  EXPECT_EQ(bat.sources.back().id, "bat1");
  // A battery starts full, at 100 percent charge, and takes the id bat1.
  EXPECT_EQ(bat.sources.back().state->socPercent, 100);

  // board() starts with one source whose id is grid. Renaming it to grid3 frees the bare id, so
  // idFor hands out grid, and the next add gets grid2.
  Document grids = bat;
  grids.sources.front().id = "grid3";
  const AddSource addGrid(englishTexts(), builtinItem("grid.230v"));
  EXPECT_EQ(addGrid.idFor(grids), "grid");
  grids = applied(addGrid, grids);
  grids = applied(addGrid, grids);
  std::vector<std::string> ids;
  for (const auto& s : grids.sources) ids.push_back(s.id);
  // Both new grids go straight after grid3, the last grid, and ahead of gen1 and bat1, which were
  // added earlier.
  EXPECT_EQ(ids, (std::vector<std::string>{"grid3", "grid", "grid2", "gen1", "bat1"}));
}

TEST(RemoveSource, DeletesItsWiresAndTheThreePhaseSystemWithTheLastThreePhaseGrid) {
  Document d = board().rail("r1").device("qf1", breakerSpec(16, "3P"), 0)
                   .wire("w1", "grid:L1", "qf1:L1.in").wire("w2", "grid:N", "nbus:N.1").doc();
  // The board's grid is made three-phase by hand, so removing it must also undo the three-phase
  // system.
  d.sources.front().phases = 3;
  d.meta.phaseSystem = "three";
  // gen1 is not on this board, so the refusal comes back with its English reason.
  EXPECT_EQ(RemoveSource(englishTexts(), "gen1").validate(d).reason, "Source not found");
  // Both wires have a grid end (L1 on one, N on the other), and both go with the source.
  const Document next = applied(RemoveSource(englishTexts(), "grid"), d);
  EXPECT_TRUE(next.sources.empty());
  EXPECT_TRUE(next.wires.empty());
  EXPECT_EQ(next.meta.phaseSystem, "single");
}

TEST(SetSourcePhases, WiresFollowTheGridAndThePhaseSystemFollowsTheGrids) {
  const Document d = board().rail("r1").device("qf1", breakerSpec(16, "3P"), 0).device("qf2", breakerSpec(), 3)
                         .wire("w1", "grid:L", "qf2:L.in").wire("w2", "grid:N", "nbus:N.1").doc();
  // The board's grid is single-phase, so asking for 1 changes nothing, and an unknown id is
  // refused as a missing source.
  EXPECT_EQ(SetSourcePhases(englishTexts(), "grid", 1).validate(d).key, "commands.nothingChanged");
  EXPECT_EQ(SetSourcePhases(englishTexts(), "nope", 3).validate(d).key, "commands.notFound.source");
  const SetSourcePhases three(englishTexts(), "grid", 3);
  EXPECT_EQ(three.label(), "Three phases");
  Document next = applied(three, d);
  EXPECT_EQ(next.sources.front().phases, 3);
  EXPECT_EQ(next.meta.phaseSystem, "three");
  // Going to three phases turns the grid's L terminal into L1, so w1 is renamed at its grid end
  // while the N wire stays.
  EXPECT_EQ(wireById(next, "w1").from, "grid:L1");
  EXPECT_EQ(wireById(next, "w2").from, "grid:N");

  // w3 and w4 sit on L2 and L3, which single phase does not have; w4 has the grid at its to end.
  next.wires.push_back(Wire{"w3", "grid:L2", "qf1:L2.in", 2.5, "black", std::nullopt, std::nullopt, Json()});
  next.wires.push_back(Wire{"w4", "qf1:L3.in", "grid:L3", 2.5, "grey", std::nullopt, std::nullopt, Json()});
  const Document back = applied(SetSourcePhases(englishTexts(), "grid", 1), next);
  EXPECT_FALSE(back.sources.front().phases);
  EXPECT_EQ(back.meta.phaseSystem, "single");
  // Going back to 1 drops both of those wires whichever end is on the grid, turns w1 back to
  // grid:L, and stores no phase count.
  EXPECT_EQ(wireIds(back), (std::vector<std::string>{"w1", "w2"}));
  EXPECT_EQ(wireById(back, "w1").from, "grid:L");
}

TEST(SetSourcePhases, AGeneratorLeavesThePhaseSystemAlone) {
  Document d = applied(AddSource(englishTexts(), builtinItem("generator.petrol-3kw")), board().doc());
  const Document next = applied(SetSourcePhases(englishTexts(), "gen1", 3), d);
  EXPECT_EQ(next.sources.back().phases, 3);
  EXPECT_EQ(next.meta.phaseSystem, "single");
  // A battery has no phase count to change.
  d = applied(AddSource(englishTexts(), builtinItem("battery.lfp.48v.100ah")), d);
  // A battery gets the same refusal key as an unknown id.
  EXPECT_EQ(SetSourcePhases(englishTexts(), "bat1", 3).validate(d).key, "commands.notFound.source");
}

TEST(SetInverterParallel, JoinsLeavesAndRefusesInOrder) {
  Document d = applied(AddSource(englishTexts(), builtinItem("inverter.hybrid.48v.5kw")), board().doc());
  d = applied(AddSource(englishTexts(), builtinItem("inverter.hybrid.48v.8kw.3p")), d);
  // Wraps a group name and a phase into the optional ParallelGroup the command takes; std::nullopt
  // in its place means leaving a group.
  const auto join = [](const char* group, const char* phase) {
    return std::optional<ParallelGroup>(ParallelGroup{group, phase, Json()});
  };
  // Refusals come in this order: grid is not an inverter and counts as not found, the three-phase
  // inv2 cannot join, a blank group name is refused, and leaving when not in a group changes
  // nothing.
  EXPECT_EQ(SetInverterParallel(englishTexts(), "grid", join("sys1", "L1")).validate(d).key, "commands.notFound.source");
  EXPECT_EQ(SetInverterParallel(englishTexts(), "inv2", join("sys1", "L1")).validate(d).key,
            "commands.inverter.threePhase");
  EXPECT_EQ(SetInverterParallel(englishTexts(), "inv1", join("  ", "L1")).validate(d).key, "commands.emptyName");
  EXPECT_EQ(SetInverterParallel(englishTexts(), "inv1", std::nullopt).validate(d).key, "commands.nothingChanged");
  // The group name is trimmed, as the nothing-changed check on joined shows. Sources keep their
  // order: the board's grid at index 0, inv1 at 1 and inv2 last.
  const Document joined = applied(SetInverterParallel(englishTexts(), "inv1", join(" sys1 ", "L2")), d);
  EXPECT_EQ(joined.sources.back().id, "inv2");
  EXPECT_EQ(joined.sources[1].parallel->group, "sys1");
  EXPECT_EQ(SetInverterParallel(englishTexts(), "inv1", join("sys1", "L2")).validate(joined).key,
            "commands.nothingChanged");
  // Passing std::nullopt clears the parallel record.
  EXPECT_FALSE(applied(SetInverterParallel(englishTexts(), "inv1", std::nullopt), joined).sources[1].parallel);
}

TEST(SetPhaseStyle, RecoloursOnlyWiresStillInTheOldDefaults) {
  Document d = board().rail("r1").device("qf1", breakerSpec(16, "3P"), 0).doc();
  d.sources.front().phases = 3;
  // w1 to w3 carry the modern L1, L2, L3 colours (w3 with the grid at its to end), and w4 is the
  // blue neutral. w5 is a red wire on an L1 terminal, which is not that terminal's default colour.
  d.wires = {Wire{"w1", "grid:L1", "qf1:L1.in", 2.5, "brown", std::nullopt, std::nullopt, Json()},
             Wire{"w2", "grid:L2", "qf1:L2.in", 2.5, "black", std::nullopt, std::nullopt, Json()},
             Wire{"w3", "qf1:L3.in", "grid:L3", 2.5, "grey", std::nullopt, std::nullopt, Json()},
             Wire{"w4", "grid:N", "nbus:N.1", 2.5, "blue", std::nullopt, std::nullopt, Json()},
             Wire{"w5", "qf1:L1.out", "nbus:N.2", 2.5, "red", std::nullopt, std::nullopt, Json()}};
  // Unknown colour and name schemes are refused, and modern colours with L names is what a board
  // without settings already has.
  EXPECT_EQ(SetPhaseStyle(englishTexts(), "rainbow", std::nullopt).validate(d).key, "commands.phase.unknownColors");
  EXPECT_EQ(SetPhaseStyle(englishTexts(), std::nullopt, "XYZ").validate(d).key, "commands.phase.unknownNames");
  EXPECT_EQ(SetPhaseStyle(englishTexts(), "modern", "L").validate(d).key, "commands.nothingChanged");
  const Document legacy = applied(SetPhaseStyle(englishTexts(), "legacy", std::nullopt), d);
  std::vector<std::string> colours;
  for (const auto& w : legacy.wires) colours.push_back(w.color);
  // Default-coloured wires take the legacy L1, L2, L3 colours (yellow, green, red), while the blue
  // N and the non-default red w5 stay as they were.
  EXPECT_EQ(colours, (std::vector<std::string>{"yellow", "green", "red", "blue", "red"}));
  // colors is stored as legacy; names, which was not given, stays absent.
  EXPECT_EQ(legacy.meta.phases->colors, "legacy");
  EXPECT_FALSE(legacy.meta.phases->names);

  const Document named = applied(SetPhaseStyle(englishTexts(), "modern", "ABC"), legacy);
  // Switching back to modern recolours w1 to brown, because yellow is now the old default for L1.
  EXPECT_EQ(named.wires[0].color, "brown");
  // modern is stored as absent colors, and ABC as names.
  EXPECT_FALSE(named.meta.phases->colors);
  // With both parts back at their defaults, the whole phases record is dropped.
  EXPECT_FALSE(applied(SetPhaseStyle(englishTexts(), std::nullopt, "L"), named).meta.phases);
}

// ---- lines ----

TEST(AddLine, AddsACircuitWithASocketAndDefaultName) {
  const Document d = board().line("l1").fixture("out1", "outlet", "l1").doc();
  const AddLine add(englishTexts());
  EXPECT_EQ(add.label(), "Add circuit");
  // With l1 taken the next id is l2, and the default name uses the same number.
  EXPECT_EQ(add.idFor(d), "l2");
  const Document next = applied(add, d);
  EXPECT_EQ(next.lines.back().id, "l2");
  EXPECT_EQ(next.lines.back().name, "Circuit 2");
  // The default circuit gets a 3-core cable and a 16 A socket, out2, on it.
  EXPECT_EQ(next.lines.back().cable.cores, 3);
  EXPECT_EQ(next.fixtures.back().id, "out2");
  EXPECT_EQ(next.fixtures.back().lineId, "l2");
  EXPECT_EQ(next.fixtures.back().ratedA, 16);
  // Given a name, a cable and false as the last argument, the circuit is added without a socket,
  // so the fixture count stays at 1.
  const Document bare = applied(AddLine(englishTexts(), "Boiler", Cable{5, 6, 20, Json()}, false), d);
  EXPECT_EQ(bare.lines.back().name, "Boiler");
  EXPECT_EQ(bare.fixtures.size(), 1u);
}

TEST(UpdateLine, ChecksInOrderAndSetsTrimmedValues) {
  const Document d = board().line("l1").doc();
  // Builds the patch as name, cross-section, length. Each call below fixes one more fault, so each
  // refusal shows the next check in order.
  const auto patch = [](std::optional<std::string> n, std::optional<double> cs, std::optional<double> len) {
    return LinePatch{std::move(n), cs, len};
  };
  EXPECT_EQ(UpdateLine(englishTexts(), "l9", patch("x", 3, 0)).validate(d).key, "commands.notFound.line");
  // The order is: the circuit must exist, 3 mm² is not a standard section but 4 is, the length
  // must be above 0 and at most 500 m, and a blank name comes last.
  EXPECT_EQ(UpdateLine(englishTexts(), "l1", patch(" ", 3, 0)).validate(d).key, "commands.nonStandardSection");
  EXPECT_EQ(UpdateLine(englishTexts(), "l1", patch(" ", 4, 0)).validate(d).key, "commands.line.length");
  EXPECT_EQ(UpdateLine(englishTexts(), "l1", patch(" ", 4, 501)).validate(d).key, "commands.line.length");
  EXPECT_EQ(UpdateLine(englishTexts(), "l1", patch(" ", 4, 500)).validate(d).key, "commands.emptyName");
  // Spaces around the name are trimmed, and 500 m is the largest length accepted.
  const Document next = applied(UpdateLine(englishTexts(), "l1", patch(" Kitchen ", 4, 500)), d);
  EXPECT_EQ(next.lines.front().name, "Kitchen");
  EXPECT_EQ(next.lines.front().cable.crossSectionMm2, 4);
  EXPECT_EQ(next.lines.front().cable.lengthM, 500);
}

TEST(RemoveLine, TakesItsFixturesAppliancesSwitchTargetsAndWires) {
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(), 0)
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("lt1", "light", "l1")
                   .line("l2")
                   .fixture("sw1", "switch", "l2")
                   .fixture("lt2", "light", "l2")
                   .appliance("kettle-1", "out1")
                   .wire("w1", "qf1:L.out", "l1:L.start")
                   .doc();
  // fixtures[2] is sw1 on l2; it controls lt1 on l1 and lt2 on its own circuit.
  d.fixtures[2].controls = std::vector<std::string>{"lt1", "lt2"};
  // Removing l1 takes out1, lt1, the kettle plugged into out1 and the wire on l1:L.start. It also
  // strikes lt1 from sw1's controls while keeping lt2.
  const Document next = applied(RemoveLine(englishTexts(), "l1"), d);
  EXPECT_EQ(next.lines.size(), 1u);
  EXPECT_EQ(next.fixtures.size(), 2u);
  EXPECT_EQ(*next.fixtures[0].controls, std::vector<std::string>{"lt2"});
  EXPECT_TRUE(next.appliances.empty());
  EXPECT_TRUE(next.wires.empty());
  // Once gone, the circuit is refused with its English reason.
  EXPECT_EQ(RemoveLine(englishTexts(), "l1").validate(next).reason, "Circuit not found");
}

TEST(SetLineCores, MovesOrDropsTheWiresOfChangedCores) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(16, "3P"), 0)
                         .device("qf2", breakerSpec(), 3)
                         .line("l1")
                         .wire("w1", "qf2:L.out", "l1:L.start")
                         .wire("w2", "l1:PE.start", "pebus:PE.1")
                         .wire("w3", "l1:PE.end", "pebus:PE.2")
                         .doc();
  // 4 cores is refused as a choice, and 3, the default here, changes nothing.
  EXPECT_EQ(SetLineCores(englishTexts(), "l1", 4).validate(d).key, "commands.phase.coresChoice");
  EXPECT_EQ(SetLineCores(englishTexts(), "l1", 3).validate(d).key, "commands.nothingChanged");
  EXPECT_EQ(SetLineCores(englishTexts(), "l1", 5).label(), "5-core cable");
  Document five = applied(SetLineCores(englishTexts(), "l1", 5), d);
  // At five cores the line end L becomes L1, so w1 is renamed; the PE wires keep their ends and
  // all three wires stay.
  EXPECT_EQ(wireById(five, "w1").to, "l1:L1.start");
  EXPECT_EQ(wireIds(five).size(), 3u);

  // w4 lands on L2, which a 3-core cable lacks, so going back to 3 drops it and renames w1's L1 to
  // L.
  five.wires.push_back(Wire{"w4", "qf1:L2.out", "l1:L2.start", 2.5, "black", std::nullopt, std::nullopt, Json()});
  const Document three = applied(SetLineCores(englishTexts(), "l1", 3), five);
  EXPECT_EQ(wireById(three, "w1").to, "l1:L.start");
  EXPECT_EQ(wireIds(three), (std::vector<std::string>{"w1", "w2", "w3"}));

  const Document two = applied(SetLineCores(englishTexts(), "l1", 2), three);
  EXPECT_EQ(wireIds(two), std::vector<std::string>{"w1"});  // PE wires at both ends go
  EXPECT_EQ(two.lines.front().cable.cores, 2);
}

TEST(SetLineFeeds, AFeederLosesItsSocketsAndGetsOneBack) {
  const Document d = board().panel("pn1", "Shed").line("l1").fixture("out1", "outlet", "l1")
                         .fixture("lt1", "light", "l1").appliance("kettle-1", "out1").doc();
  // Feeding an unknown panel is refused, and so is clearing the feed of a line that feeds nothing.
  EXPECT_EQ(SetLineFeeds(englishTexts(), "l1", "pn9").validate(d).key, "commands.notFound.panel");
  EXPECT_EQ(SetLineFeeds(englishTexts(), "l1", std::nullopt).validate(d).key, "commands.nothingChanged");
  const SetLineFeeds feed(englishTexts(), "l1", "pn1");
  EXPECT_EQ(feed.label(), "Circuit l1 feeds a panel");
  // Making l1 a feeder removes every fixture and appliance on it: out1, lt1 and kettle-1.
  const Document feeder = applied(feed, d);
  EXPECT_EQ(feeder.lines.front().feeds, "pn1");
  EXPECT_TRUE(feeder.fixtures.empty());
  EXPECT_TRUE(feeder.appliances.empty());
  const Document plain = applied(SetLineFeeds(englishTexts(), "l1", std::nullopt), feeder);
  EXPECT_FALSE(plain.lines.front().feeds);
  // Going back gives one fresh outlet, which takes the free id out1, but the kettle is not
  // restored.
  ASSERT_EQ(plain.fixtures.size(), 1u);
  EXPECT_EQ(plain.fixtures.front().id, "out1");
  EXPECT_EQ(plain.fixtures.front().kind, "outlet");
  EXPECT_TRUE(plain.appliances.empty());
}

// ---- appliances ----

TEST(PlugAppliance, StateFollowsTheFixtureAndSwitchesAreRefused) {
  // xs1 is a rail-mounted device of kind socket, and the last check shows an appliance may plug
  // into it as well as into a fixture.
  const Document d = board().rail("r1").device("xs1", [] {
                         DeviceSpec s;
                         s.kind = "socket";
                         return s;
                       }(), 0)
                         .line("l1").fixture("out1", "outlet", "l1").fixture("lt1", "light", "l1")
                         .fixture("sw1", "switch", "l1").doc();
  const auto kettle = builtinItem("appliance.kettle");
  // Refusals come in this order: a grid item is not an appliance, out9 does not exist, and a
  // switch cannot take an appliance.
  EXPECT_EQ(PlugAppliance(englishTexts(), builtinItem("grid.230v"), "out1").validate(d).key,
            "commands.appliance.notAppliance");
  EXPECT_EQ(PlugAppliance(englishTexts(), kettle, "out9").validate(d).key, "commands.notFound.socket");
  EXPECT_EQ(PlugAppliance(englishTexts(), kettle, "sw1").validate(d).key, "commands.appliance.notIntoSwitch");
  // Plugged into a light the appliance starts on, and into an outlet it starts off; ids count up
  // per catalog item, kettle-1 then kettle-2.
  const Document light = applied(PlugAppliance(englishTexts(), kettle, "lt1"), d);
  EXPECT_EQ(light.appliances.back().id, "kettle-1");
  EXPECT_EQ(light.appliances.back().state, "on");
  const Document socket = applied(PlugAppliance(englishTexts(), kettle, "out1"), light);
  EXPECT_EQ(socket.appliances.back().id, "kettle-2");
  EXPECT_EQ(socket.appliances.back().state, "off");
  EXPECT_TRUE(PlugAppliance(englishTexts(), kettle, "xs1").validate(d).ok);
}

TEST(MoveAppliance, OnlyIntoAnotherSocket) {
  const Document d = board().line("l1").fixture("out1", "outlet", "l1").fixture("out2", "outlet", "l1")
                         .fixture("lt1", "light", "l1").appliance("kettle-1", "out1").doc();
  EXPECT_EQ(MoveAppliance(englishTexts(), "kettle-9", "out2").validate(d).key, "commands.notFound.appliance");
  // Unlike with PlugAppliance, moving into the light lt1 is refused as no socket found.
  EXPECT_EQ(MoveAppliance(englishTexts(), "kettle-1", "lt1").validate(d).key, "commands.notFound.socket");
  // Moving to the fixture it is already in is refused.
  EXPECT_EQ(MoveAppliance(englishTexts(), "kettle-1", "out1").validate(d).key, "commands.appliance.alreadyThere");
  EXPECT_EQ(applied(MoveAppliance(englishTexts(), "kettle-1", "out2"), d).appliances.front().fixtureId, "out2");
  EXPECT_TRUE(applied(RemoveAppliance(englishTexts(), "kettle-1"), d).appliances.empty());
  EXPECT_EQ(RemoveAppliance(englishTexts(), "kettle-9").validate(d).key, "commands.notFound.appliance");
}

// One row of the profile table; refusal is the expected message key, empty when the profile is
// accepted.
struct ProfileCase {
  const char* name;
  ApplianceProfile profile;
  const char* refusal;
};

// Each of these helpers sets the type and only the fields that type uses.
ApplianceProfile schedule(std::vector<TimeWindow> windows) {
  ApplianceProfile p;
  p.type = "schedule";
  p.windows = std::move(windows);
  return p;
}

ApplianceProfile cycle(double on, double off) {
  ApplianceProfile p;
  p.type = "cycle";
  p.onS = on;
  p.offS = off;
  return p;
}

ApplianceProfile ramp(double w, double s) {
  ApplianceProfile p;
  p.type = "ramp";
  p.peakW = w;
  p.peakS = s;
  return p;
}

TEST(SetApplianceProfile, EachTypeHasItsLimits) {
  const Document d = board().line("l1").fixture("out1", "outlet", "l1").appliance("kettle-1", "out1").doc();
  // The rows show these limits. A schedule needs at least one window, and each window must be
  // non-empty and lie within 0 to 86400 s. For a cycle, on plus off must not pass 86400 (86000 +
  // 400 passes, + 401 fails) and on must be above 0. A start-up peak may reach 50000 W and must
  // last more than 0 s.
  const ProfileCase cases[] = {
      {"a whole-day window", schedule({TimeWindow{0, 86400, std::nullopt, Json()}}), ""},
      {"an empty window", schedule({TimeWindow{3600, 3600, std::nullopt, Json()}}), "commands.appliance.scheduleWindow"},
      {"a window past midnight", schedule({TimeWindow{0, 86401, std::nullopt, Json()}}), "commands.appliance.scheduleWindow"},
      {"no windows", schedule({}), "commands.appliance.scheduleEmpty"},
      {"a day-long cycle", cycle(86000, 400), ""},
      {"a cycle longer than a day", cycle(86000, 401), "commands.appliance.cycle"},
      {"a cycle that never runs", cycle(0, 10), "commands.appliance.cycle"},
      {"a start-up peak", ramp(50000, 1), ""},
      {"a start-up over 50 kW", ramp(50001, 1), "commands.appliance.ramp"},
      {"a start-up of no time", ramp(100, 0), "commands.appliance.ramp"},
  };
  for (const auto& c : cases) {
    // The second member is the critical flag, left unset while only the limits are checked.
    const CommandResult r = SetApplianceProfile(englishTexts(), "kettle-1", {c.profile, std::nullopt}).validate(d);
    EXPECT_EQ(r.key, c.refusal) << c.name;
  }
  // A cycle given with critical true is stored with both values.
  const Document cyc = applied(SetApplianceProfile(englishTexts(), "kettle-1", {cycle(60, 60), true}), d);
  EXPECT_EQ(cyc.appliances.front().profile->onS, 60);
  EXPECT_EQ(cyc.appliances.front().critical, true);
  ApplianceProfile constant;
  constant.type = "constant";
  // A constant profile and critical false are stored as absent rather than written out.
  const Document flat = applied(SetApplianceProfile(englishTexts(), "kettle-1", {constant, false}), cyc);
  EXPECT_FALSE(flat.appliances.front().profile);
  EXPECT_FALSE(flat.appliances.front().critical);
}

TEST(SetApplianceLook, NamesAreCollapsedLimitedAndRequiredForOwnAppliances) {
  Document d = board().line("l1").fixture("out1", "outlet", "l1").appliance("kettle-1", "out1")
                   .appliance("custom-1", "out1").doc();
  // custom-1 is marked as the user's own appliance, named Pump; such an appliance must keep a
  // name.
  d.appliances[1].catalogRef = "custom";
  d.appliances[1].name = "Pump";
  // iconGiven tells "leave the icon" apart from "clear it", since an unset icon optional alone
  // could mean either.
  const auto look = [](std::optional<std::string> name, bool iconGiven = false, std::optional<std::string> icon = {}) {
    return ApplianceLook{std::move(name), iconGiven, std::move(icon)};
  };
  EXPECT_EQ(SetApplianceLook(englishTexts(), "x", look("a")).validate(d).key, "commands.notFound.appliance");
  // 61 characters is one too many, and the reason carries the 60 limit.
  EXPECT_EQ(SetApplianceLook(englishTexts(), "kettle-1", look(std::string(61, 'a'))).validate(d).reason,
            "Name — up to 60 characters");
  EXPECT_EQ(SetApplianceLook(englishTexts(), "custom-1", look("  ")).validate(d).key, "commands.appliance.nameRequired");
  // " Pump " trims to the current name, and an unset name with no icon touches nothing, so both
  // are refused as no change.
  EXPECT_EQ(SetApplianceLook(englishTexts(), "custom-1", look(" Pump ")).validate(d).key, "commands.nothingChanged");
  EXPECT_EQ(SetApplianceLook(englishTexts(), "kettle-1", look(std::nullopt)).validate(d).key, "commands.nothingChanged");
  // Runs of spaces inside the name collapse to one, and the ends are trimmed.
  const Document named = applied(SetApplianceLook(englishTexts(), "kettle-1", look("  Tea   pot ", true, "cup")), d);
  EXPECT_EQ(named.appliances[0].name, "Tea pot");
  EXPECT_EQ(named.appliances[0].icon, "cup");
  // An empty name with iconGiven and no icon clears both; the kettle is a catalog appliance, so
  // having no name is allowed.
  const Document plain = applied(SetApplianceLook(englishTexts(), "kettle-1", look("", true)), named);
  EXPECT_FALSE(plain.appliances[0].name);
  EXPECT_FALSE(plain.appliances[0].icon);
}

}  // namespace
}  // namespace tarvel::editing
