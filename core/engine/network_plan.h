// The part of the electrical network that no switching can change, computed once per document:
// every terminal in registration order, the joins that always hold (wires, bars, combs, source
// bonds, fixtures to their line), the candidate contacts of every device with the condition under
// which each is closed, and the cores of every line. A topology build then only replays the
// conditional joins and picks the closed contacts.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "engine/conductor.h"
#include "engine/diagnostic.h"
#include "engine/union_find.h"

namespace tarvel::engine {

struct PlanTerminal {
  std::string ref;      // owner:key
  std::string ownerId;
  Conductor conductor = Conductor::None;
  std::int8_t phase = -1;    // phase of the key (L1 0, L2 1, L3 2), for the bridged-phases check
  bool fromSource = false;   // a source's own terminal: its phase counts as fed
};

enum class EdgeKind : std::uint8_t { Device, Line };

struct PlanEdge {
  std::string id;  // owner:pole, owner:conductor
  EdgeKind kind = EdgeKind::Device;
  int owner = -1;  // index into owners
  Conductor conductor = Conductor::None;
  int terminalA = -1;
  int terminalB = -1;
  double resistanceOhm = 0;
};

// When a device contact is closed.
enum class ContactRule : std::uint8_t {
  Always,
  StateIs,            // state equals `state`
  OnAndClosed,        // state on and the relay record closed
  NotOnAndClosed,     // the rest position of a changeover contact (11-12, k1-k2)
  OnAndActivePhase,   // phase selector: state on and `phase` is the active phase
};

struct PlanContact {
  int edge = -1;
  ContactRule rule = ContactRule::Always;
  std::string state;
  std::int8_t phase = -1;
};

enum class OwnerKind : std::uint8_t { Device, Line };

struct PlanOwner {
  std::string id;
  OwnerKind kind = OwnerKind::Device;
  int index = -1;  // into devices or lines
};

struct PlanDevice {
  const Device* record = nullptr;
  int owner = -1;
  int firstContact = 0;
  int contactCount = 0;
  std::vector<int> terminals;  // descriptor order
  int voltageTerminal = -1;    // its first top terminal that is not N (shown as the device's voltage)
};

struct PlanLine {
  const Line* record = nullptr;
  int owner = -1;
  std::vector<int> coreEdges;     // one per conductor, in core order
  int firstCoreSlot = 0;          // where its cores start in NetworkPlan::lineCoreEdges
  std::vector<int> phaseCoreEdges;
  int neutralEdge = -1;
  int shortA = -1;  // terminals a bolted fault joins: end of the first phase core and N.end
  int shortB = -1;
  double coreResistanceOhm = 0;
  int phaseCores = 0;
};

struct PlanFixture {
  const Fixture* record = nullptr;
  int terminalL = -1, terminalN = -1, terminalPE = -1;
  int line = -1;        // index into lines, -1 when its line is unknown
  int lineL = -1;       // the line's far-end terminal the fixture's L joins
  std::vector<int> switches;  // switch fixtures (indices) that control this fixture's L
};

// Where an appliance draws from: its fixture's (or rail socket's) L and N, and for a three-phase
// appliance the phase cores' far ends of the fixture's line.
struct PlanAppliance {
  bool plugged = false;  // its fixtureId names a fixture or a rail socket
  bool socket = false;
  int lTerminal = -1;
  int nTerminal = -1;
  int line = -1;
  int phaseEnds[3] = {-1, -1, -1};
  int neutralEnd = -1;
};

struct PlanSource {
  const Source* record = nullptr;
  std::vector<std::string> phases;  // L, or L1 L2 L3
};

struct NetworkPlan {
  std::vector<PlanTerminal> terminals;
  std::unordered_map<std::string, int> terminalIndex;
  UnionFind joins;  // the joins that always hold
  std::vector<PlanOwner> owners;
  std::vector<PlanEdge> edges;  // candidate contacts, then line cores
  std::vector<PlanContact> contacts;
  std::vector<PlanDevice> devices;  // rail and device order
  std::vector<PlanLine> lines;
  std::vector<PlanFixture> fixtures;
  std::vector<PlanSource> sources;
  std::vector<PlanAppliance> appliances;  // document order
  std::vector<int> lineCoreEdges;  // every line core edge, in line order
  std::vector<Diagnostic> unknownTerminals;

  std::unordered_map<std::string, int> deviceIndex;
  std::unordered_map<std::string, int> lineIndex;
  std::unordered_map<std::string, int> fixtureIndex;
  std::unordered_map<std::string, int> sourceIndex;
  std::unordered_map<std::string, int> ownerIndex;

  int terminal(const std::string& ref) const {
    auto it = terminalIndex.find(ref);
    return it == terminalIndex.end() ? -1 : it->second;
  }
};

// Resistance of one copper core: ρ·l/A with ρ = 0.0175 Ω·mm²/m.
double coreResistanceOhm(double lengthM, double crossSectionMm2);

NetworkPlan buildNetworkPlan(const Document& document, const LineNames& lineNames);

}  // namespace tarvel::engine
