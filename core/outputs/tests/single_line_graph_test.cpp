// Which records become nodes, which terminals are their inputs and outputs (and on which named
// port), and how nets join them.
#include <gtest/gtest.h>

#include "outputs/single_line_graph.h"
#include "single_line_cases.h"

namespace tarvel::outputs::testing {
namespace {

std::vector<std::string> edgeTexts(const SingleLineGraph& g) {
  std::vector<std::string> out;
  for (const SingleLineEdge& e : g.edges) {
    out.push_back(e.from + (e.fromPort ? "." + *e.fromPort : "") + ">" + e.to + (e.toPort ? "." + *e.toPort : ""));
  }
  return out;
}

// Ids in graph order, so one comparison checks both which records became nodes and where they
// stand.
std::vector<std::string> nodeIds(const SingleLineGraph& g) {
  std::vector<std::string> out;
  for (const SingleLineNode& n : g.nodes) out.push_back(n.id);
  return out;
}

// A linear search that throws instead of returning a default, so an absent node fails the test
// loudly.
const SingleLineNode& nodeOf(const SingleLineGraph& g, const std::string& id) {
  for (const SingleLineNode& n : g.nodes) {
    if (n.id == id) return n;
  }
  throw std::runtime_error("no node " + id);
}

// The spec is set to an empty SourceSpec so a case can assign through spec->, as the inverter case
// does with pvMaxW.
Source sourceOf(const std::string& id, const std::string& type) {
  Source s;
  s.id = id;
  s.type = type;
  s.spec = SourceSpec{};
  return s;
}

// Devices are added out of order (qf2 at 3 before qf1 at 1) to show that position, not insertion,
// orders a rail. Sources come first, then r1 by position, then r2, then lines.
TEST(SingleLineGraph, NodesAreSourcesThenDevicesByRailAndPositionThenLines) {
  Board b = board();
  b.rail("r1", 18).device("qf2", breakerSpec(), 3).device("qf1", breakerSpec(), 1);
  b.rail("r2", 18).device("fi1", rcdSpec(), 0);
  b.line("l1");
  const SingleLineGraph g = singleLineGraph(b.doc());
  EXPECT_EQ(nodeIds(g), (std::vector<std::string>{"grid", "qf1", "qf2", "fi1", "l1"}));
  EXPECT_EQ(nodeOf(g, "grid").kind, "source");
  EXPECT_EQ(nodeOf(g, "qf1").kind, "device");
  EXPECT_EQ(nodeOf(g, "l1").kind, "line");
}

// Each kind goes on a board of its own beside the default grid source. Two nodes means the device
// became one and one node means it was skipped. The meter and the voltage relay show that the kind
// alone does not decide: a current-transformer meter or a contact-output relay drops out.
TEST(SingleLineGraph, KindsThatCarryNoSupplyAreNotNodes) {
  struct Case {
    const char* name;
    DeviceSpec spec;
    bool node;
  };
  DeviceSpec ctMeter = sldSpec("meter", 100, "");
  ctMeter.phases = 3;
  ctMeter.ct = true;
  DeviceSpec directMeter = sldSpec("meter", 63, "");
  directMeter.phases = 3;
  DeviceSpec contactRelay = sldSpec("voltage_relay", 16, "");
  contactRelay.output = "contact";
  DeviceSpec powerRelay = sldSpec("voltage_relay", 40, "");
  const Case cases[] = {
      {"blank", sldSpec("blank"), false},
      {"terminal block", sldSpec("terminal_block"), false},
      {"interface relay", sldSpec("intermediate_relay"), false},
      {"plc", sldSpec("plc"), false},
      {"power supply", sldSpec("power_supply"), false},
      {"indicator", sldSpec("indicator"), false},
      {"meter on current transformers", ctMeter, false},
      {"three-phase direct meter", directMeter, true},
      {"voltage relay with a contact", contactRelay, false},
      {"voltage relay in the circuit", powerRelay, true},
      {"breaker", breakerSpec(), true},
      {"socket", sldSpec("socket"), true},
  };
  // A fresh board per case keeps earlier devices out of the count.
  for (const Case& c : cases) {
    Board b = board();
    b.rail("r1", 18).device("d1", c.spec, 0);
    const SingleLineGraph g = singleLineGraph(b.doc());
    EXPECT_EQ(g.nodes.size(), c.node ? 2u : 1u) << c.name;
  }
}

// The expected lists follow the node order of each edge's supplying end, not wire order. In the
// inverter case the inv1>l1 edge comes before bat1's although it is wired last.
TEST(SingleLineGraph, PortsOfSourcesAndDeviceExceptions) {
  struct Case {
    const char* name;
    Document doc;
    std::vector<std::string> edges;
  };
  std::vector<Case> cases;
  {
    // Only the inverter's main AC input is unported; the DC, PV and generator inputs name their
    // port, so grid>inv1 has no suffix while gen>inv1.gen does.
    Board b = board();
    Source inv = sourceOf("inv1", "inverter");
    inv.spec->pvMaxW = 4000;
    inv.spec->generatorInput = true;
    b.mutableDoc().sources.push_back(inv);
    b.mutableDoc().sources.push_back(sourceOf("bat1", "battery"));
    b.mutableDoc().sources.push_back(sourceOf("pv1", "solar"));
    b.mutableDoc().sources.push_back(generatorSource("gen"));
    b.line("l1")
        .wire("w1", "grid:L", "inv1:ac_in.L")
        .wire("w2", "bat1:DC+", "inv1:dc.DC+")
        .wire("w3", "pv1:DC+", "inv1:pv.DC+")
        .wire("w4", "gen:L", "inv1:gen.L")
        .wire("w5", "inv1:ac_out.L", "l1:L.start");
    cases.push_back({"inverter inputs by port", b.doc(),
                     {"grid>inv1", "inv1>l1", "bat1>inv1.dc", "pv1>inv1.pv", "gen>inv1.gen"}});
  }
  {
    // A battery-to-battery wire links two sources with no port. A micro-inverter's ac output is
    // unported, while its pv input keeps its name.
    Board b = board();
    b.mutableDoc().sources.push_back(sourceOf("bat1", "battery"));
    b.mutableDoc().sources.push_back(sourceOf("bat2", "battery"));
    b.mutableDoc().sources.push_back(sourceOf("pv1", "solar"));
    b.mutableDoc().sources.push_back(sourceOf("mi1", "pv_inverter"));
    b.line("l1")
        .wire("w1", "bat1:DC+", "bat2:DC-")
        .wire("w2", "pv1:DC+", "mi1:pv.DC+")
        .wire("w3", "mi1:ac.L", "l1:L.start");
    cases.push_back({"battery string and micro-inverter", b.doc(), {"bat1>bat2", "pv1>mi1.pv", "mi1>l1"}});
  }
  {
    // The relay's controlled circuit C is a separate path through the device, so its ends carry
    // the port on both sides: grid>kr1.C enters it and kr1.C>qf1 leaves it.
    Board b = board();
    DeviceSpec relay = sldSpec("current_relay", 16, "");
    relay.thresholdA = 10;
    b.rail("r1", 18)
        .device("kr1", relay, 0)
        .device("qf1", breakerSpec(), 2)
        .line("l1")
        .wire("w1", "grid:L", "kr1:L.in")
        .wire("w2", "grid:L", "kr1:C.in")
        .wire("w3", "kr1:C.out", "qf1:L.in")
        .wire("w4", "kr1:L.out", "l1:L.start");
    cases.push_back({"current relay's controlled circuit", b.doc(), {"grid>kr1", "grid>kr1.C", "kr1>l1", "kr1.C>qf1"}});
  }
  {
    // ta1 takes its feed on P1 and gives it out on P2. The socket and the arrester end the chain
    // because they have no outputs.
    Board b = board();
    b.rail("r1", 18)
        .device("ta1", sldSpec("current_transformer", 100, ""), 0)
        .device("xs1", sldSpec("socket"), 2)
        .device("fv1", sldSpec("spd", 32, "1P+N"), 5)
        .wire("w1", "grid:L", "ta1:P1")
        .wire("w2", "ta1:P2", "xs1:L")
        .wire("w3", "ta1:P2", "fv1:L");
    cases.push_back({"transformer P1 in, P2 out; socket and arrester take inputs only", b.doc(),
                     {"grid>ta1", "ta1>xs1", "ta1>fv1"}});
  }
  {
    // Terminal blocks are not nodes, so supply crosses them. It passes from the in terminal to
    // distribution outlet o3, and from a row's in to its out, so the grid appears to feed qf1
    // directly.
    Board b = board();
    DeviceSpec distribution = sldSpec("terminal_block", 0, "");
    distribution.outputs = 4;
    distribution.conductors = std::vector<std::string>{"L"};
    DeviceSpec rows = sldSpec("terminal_block", 0, "");
    rows.conductors = std::vector<std::string>{"L", "N"};
    b.rail("r1", 18)
        .device("xt1", distribution, 0)
        .device("xt2", rows, 3)
        .device("qf1", breakerSpec(), 5)
        .device("qf2", breakerSpec(), 6)
        .wire("w1", "grid:L", "xt1:X1.in")
        .wire("w2", "xt1:X1.o3", "qf1:L.in")
        .wire("w3", "qf1:L.out", "xt2:X1.in")
        .wire("w4", "xt2:X1.out", "qf2:L.in");
    cases.push_back({"terminal blocks bridge inside", b.doc(), {"grid>qf1", "qf1>qf2"}});
  }
  {
    // Pins 1, 5 and 6 of the bar form one net, so the grid feeds both breakers. The grid:N wire
    // adds no edge because only the supply conductors make edges.
    Board b = board();
    b.mutableDoc().panel.busbars.push_back(Busbar{"lbus", "bus", "L", 6, std::nullopt, std::nullopt, std::nullopt, {}});
    b.rail("r1", 18)
        .device("qf1", breakerSpec(), 0)
        .device("qf2", breakerSpec(), 1)
        .wire("w1", "grid:L", "lbus:L.1")
        .wire("w2", "lbus:L.5", "qf1:L.in")
        .wire("w3", "lbus:L.6", "qf2:L.in")
        .wire("w4", "grid:N", "qf2:N.in");
    cases.push_back({"a terminal bar joins its pins; N takes no part", b.doc(), {"grid>qf1", "grid>qf2"}});
  }
  {
    // After the wiring is set, feed = "bottom" swaps the device's in and out terminals, so grid on
    // L.out still makes the grid qf1's supplier.
    Board b = board();
    b.rail("r1", 18)
        .device("qf1", breakerSpec(), 0)
        .line("l1")
        .wire("w1", "grid:L", "qf1:L.out")
        .wire("w2", "qf1:L.in", "l1:L.start");
    b.mutableDoc().panel.rails[0].devices[0].feed = "bottom";
    cases.push_back({"a device fed from the bottom edge", b.doc(), {"grid>qf1", "qf1>l1"}});
  }
  {
    // Two outputs joined on one net give neither breaker an input from the other, so only the grid
    // edges remain.
    Board b = board();
    b.rail("r1", 18)
        .device("qf1", breakerSpec(16, "1P+N"), 0)
        .device("qf2", breakerSpec(16, "1P+N"), 2)
        .wire("w1", "grid:L", "qf1:L.in")
        .wire("w2", "grid:L", "qf2:L.in")
        .wire("w3", "qf1:L.out", "qf2:L.out");
    cases.push_back({"outputs joined together give no edge", b.doc(), {"grid>qf1", "grid>qf2"}});
  }
  for (const Case& c : cases) EXPECT_EQ(edgeTexts(singleLineGraph(c.doc)), c.edges) << c.name;
}

// gen was inserted before the grid in the sources, which is why its edge to port II comes first.
TEST(SingleLineGraph, ChangeoverInputsArePortsIAndII) {
  const SingleLineGraph g = singleLineGraph(mirroredChangeoverCase());
  EXPECT_EQ(edgeTexts(g), (std::vector<std::string>{"gen>ats1.II", "grid>ats1.I", "ats1>l1"}));
}

// Only distinct AC phase conductors count. 4P has L1–L3 plus N, giving 3; a DC breaker gives 1
// whatever its poles.
TEST(SingleLineGraph, PhasesCountDistinctAcPhaseConductors) {
  struct Case {
    const char* name;
    DeviceSpec spec;
    int phases;
  };
  DeviceSpec dc = breakerSpec(16, "2P");
  dc.dc = true;
  const Case cases[] = {
      {"3P breaker", breakerSpec(16, "3P"), 3},
      {"4P breaker (N is no phase)", breakerSpec(16, "4P"), 3},
      {"1P+N breaker", breakerSpec(16, "1P+N"), 1},
      {"DC breaker", dc, 1},
      {"4P arrester", sldSpec("spd", 32, "4P"), 3},
  };
  for (const Case& c : cases) {
    Board b = board();
    b.rail("r1", 18).device("d1", c.spec, 0);
    EXPECT_EQ(nodeOf(singleLineGraph(b.doc()), "d1").phases, c.phases) << c.name;
  }
  // A source's phases come from its own field. A line's phases come from its cable: five cores
  // give 3, and the default line gives 1.
  Board b = board();
  b.mutableDoc().sources[0].phases = 3;
  Line five;
  five.id = "l5";
  five.cable.cores = 5;
  b.mutableDoc().lines.push_back(five);
  b.line("l3");
  const SingleLineGraph g = singleLineGraph(b.doc());
  EXPECT_EQ(nodeOf(g, "grid").phases, 3);
  EXPECT_EQ(nodeOf(g, "l5").phases, 3);
  EXPECT_EQ(nodeOf(g, "l3").phases, 1);
}

}  // namespace
}  // namespace tarvel::outputs::testing
