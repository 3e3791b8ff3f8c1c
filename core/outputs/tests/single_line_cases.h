// The small boards the single-line tests draw, each showing one rule of the layout.
#pragma once

#include <string>
#include <vector>

#include "editing/tests/editing_fixtures.h"

namespace tarvel::outputs::testing {

using editing::testing::board;
using editing::testing::Board;
using editing::testing::breakerSpec;

inline DeviceSpec sldSpec(const std::string& kind, double ratedA = 16, const std::string& poles = "2P") {
  DeviceSpec s;
  s.kind = kind;
  s.ratedA = ratedA;
  s.poles = poles;
  return s;
}

inline DeviceSpec rcdSpec() {
  DeviceSpec s = sldSpec("rcd", 40, "2P");
  s.residualMa = 30;
  return s;
}

inline DeviceSpec atsSpec() {
  DeviceSpec s = sldSpec("changeover", 63, "2P");
  s.positions = std::vector<std::string>{"I", "0", "II"};
  s.layout = "inputs-top";
  s.automatic = AutomaticTransfer{};
  return s;
}

inline Source generatorSource(const std::string& id) {
  Source s;
  s.id = id;
  s.type = "generator";
  s.spec = SourceSpec{};
  s.spec->ratedOutputW = 5500;
  return s;
}

// A grid feeding an RCD feeding three breakers, each feeding one line (breakers chained on their
// inputs, as a jumper does).
inline Document rcdTreeCase() {
  Board b = board();
  b.rail("r1", 18)
      .device("fi1", rcdSpec(), 0)
      .device("qf1", breakerSpec(16, "1P"), 2)
      .device("qf2", breakerSpec(16, "1P"), 3)
      .device("qf3", breakerSpec(10, "1P"), 4)
      .line("l1")
      .line("l2")
      .line("l3")
      .wire("w1", "grid:L", "fi1:L.in")
      .wire("w2", "fi1:L.out", "qf1:L.in")
      .wire("w3", "qf1:L.in", "qf2:L.in")
      .wire("w4", "qf2:L.in", "qf3:L.in")
      .wire("w5", "qf1:L.out", "l1:L.start")
      .wire("w6", "qf2:L.out", "l2:L.start")
      .wire("w7", "qf3:L.out", "l3:L.start");
  return b.doc();
}

// An automatic changeover: the grid on I, a generator on II, the generator first (to the left).
inline Document mirroredChangeoverCase() {
  Board b = board();
  b.mutableDoc().sources.insert(b.mutableDoc().sources.begin(), generatorSource("gen"));
  b.rail("r1", 18)
      .device("ats1", atsSpec(), 0)
      .line("l1")
      .wire("w1", "grid:L", "ats1:I.L")
      .wire("w2", "gen:L", "ats1:II.L")
      .wire("w3", "ats1:out.L", "l1:L.start");
  return b.doc();
}

// A breaker wired to nothing beside a fed one.
inline Document looseDeviceCase() {
  Board b = board();
  b.rail("r1", 18)
      .device("qf1", breakerSpec(16, "1P"), 0)
      .device("qf2", breakerSpec(25, "1P"), 1)
      .line("l1")
      .wire("w1", "grid:L", "qf1:L.in")
      .wire("w2", "qf1:L.out", "l1:L.start");
  return b.doc();
}

// A wire feeding a downstream breaker's output back into its supplier's input.
inline Document backFeedCase() {
  Board b = board();
  b.rail("r1", 18)
      .device("qf1", breakerSpec(32, "1P"), 0)
      .device("qf2", breakerSpec(16, "1P"), 1)
      .line("l1")
      .wire("w1", "grid:L", "qf1:L.in")
      .wire("w2", "qf1:L.out", "qf2:L.in")
      .wire("w3", "qf2:L.out", "l1:L.start")
      .wire("w4", "qf2:L.out", "qf1:L.in");
  return b.doc();
}

// Two breakers on one comb busbar, the first fed from the grid.
inline Document combSiblingsCase() {
  Board b = board();
  b.rail("r1", 18)
      .device("qf1", breakerSpec(16, "1P"), 0)
      .device("qf2", breakerSpec(16, "1P"), 1)
      .line("l1")
      .line("l2")
      .wire("w1", "grid:L", "qf1:L.in")
      .comb("c1", {"qf1:L.in", "qf2:L.in"})
      .wire("w2", "qf1:L.out", "l1:L.start")
      .wire("w3", "qf2:L.out", "l2:L.start");
  return b.doc();
}

struct SldCase {
  const char* name;
  Document (*build)();
};

inline const std::vector<SldCase>& sldCases() {
  static const std::vector<SldCase> cases = {{"rcd_tree", rcdTreeCase},
                                             {"mirrored_changeover", mirroredChangeoverCase},
                                             {"loose_device", looseDeviceCase},
                                             {"back_feed", backFeedCase},
                                             {"comb_siblings", combSiblingsCase}};
  return cases;
}

// tests/golden/<name> under this folder; rewritten instead of compared when TARVEL_UPDATE_GOLDEN=1.
std::string goldenPath(const std::string& name);
bool updatingGolden();
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

}  // namespace tarvel::outputs::testing
