// Energisation and current flow over one topology: which nets each source reaches through its
// phase and its neutral, their voltages, shorts and their currents, the loads with their phasors
// and paths, edge currents, voltage drop, source currents and powers, and earth potentials.
// A network-walking model, not a nodal solver: a source reaches what its breadth-first trees
// reach; load currents follow from power at the source's voltage.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "engine/diagnostic.h"
#include "engine/engine_state.h"
#include "engine/inverter_balance.h"
#include "engine/phasor.h"
#include "engine/search_tree.h"
#include "engine/topology.h"

namespace tarvel::engine {

struct StationOutput;

// The least loop impedance a short is worked out with: a bolted fault on a stiff source must not
// divide by zero, and no real loop is below a tenth of a milliohm.
inline constexpr double kMinLoopOhm = 0.0001;

// Adds `value` to a short list of source or net indices unless it is already there.
inline void addUnique(std::vector<int>& list, int value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// One AC voltage source per phase of a running source.
struct Feed {
  std::string key;  // source id, or `<sourceId>#<phase>` for a three-phase source
  int source = -1;
  int phase = 0;  // 0..2
  double voltageV = 0;
  double impedanceOhm = 0;
  int lTerminal = -1;
  int nTerminal = -1;
  bool synchronised = false;  // runs in step with the grid: a grid, or a station passing it through
  int parallelGroup = -1;     // inverters working as one system share a group

  bool operator==(const Feed&) const = default;
};

struct Short {
  int source = -1;
  int feed = -1;
  int net = -1;  // the net at the fault point
  double currentA = 0;
  std::vector<int> pathFromFault;  // edges: the supply side from the fault to the source, then the return
  bool outOfSync = false;
  int outOfSyncWith = -1;  // the other source
  double loopVoltageV = 0;
  std::vector<int> batteries;
};

// Where a load between two terminals is supplied from, and the path its current takes.
struct Supply {
  int feed = -1;
  int source = -1;
  double voltageV = 0;
  int phase = 0;
  int lNet = -1;
  int nNet = -1;
  std::vector<int> path;    // from the load's phase net back to the source, then from its neutral net
  std::vector<int> owners;  // distinct owners on the path, in path order
  std::vector<int> resistive;  // the path's edges that have resistance (cable cores)
  bool shorted = false;     // a short of this source sits on the load's phase or neutral net
  // How the load's current is shared when its source works in a parallel group: each member on
  // the same phase takes an equal part along its own path. Empty when the source works alone.
  struct Share {
    int source = -1;
    std::vector<int> path;
  };
  std::vector<Share> parallelShares;
};

enum class LoadKind : std::uint8_t { Appliance, Station, Generation };

struct Load {
  LoadKind kind = LoadKind::Appliance;
  int owner = -1;  // appliance index, or source index for station and generation loads
  int slot = 0;    // 0 for the first or only phase, 1 and 2 for `#L2` and `#L3`
  int source = -1;
  double powerW = 0;
  double currentA = 0;
  Phasor phasor;
  bool inrush = false;
  double voltageV = 0;  // at the load, after the drop along its path
  int phase = 0;
  const Supply* supply = nullptr;
};

struct LineSource {
  int source = -1;
  std::vector<int> path;
};

// A hybrid inverter's battery bank as its DC wiring forms it.
struct BatteryBank {
  std::vector<int> batteries;  // source indices, highest positive potential first
  double voltageV = 0;         // at the inverter
  int series = 0;              // batteries crossed from the inverter's positive to its negative
  std::optional<int> parallel;  // strings in parallel, when the bank divides evenly
  double wh = 0;               // energy content of all its batteries
  double powerW = 0;           // positive discharging
  double currentA = 0;
  // For each battery whose positive sits at the inverter's positive: the DC path between them.
  std::vector<std::pair<int, std::vector<int>>> plusPaths;
};

// Grid-tie inverter status: producing, no_grid, islanding or standby.
struct PvInverterStatus {
  std::string status = "standby";
  double availableW = 0;  // solar power on its input
  double outputW = 0;
  int feeder = -1;  // the grid it feeds when producing
};

// Where a hybrid inverter's power comes from and goes to in this solve.
struct InverterFlow {
  double pvW = 0;       // solar power used
  double batteryW = 0;  // positive discharging
  double exportW = 0;
  double gridW = 0;     // drawn from its input, negative when exporting
  bool onGenerator = false;
};

struct Electrical {
  // Energisation: fixed while the topology and the feeds stay the same.
  std::vector<Feed> feeds;                      // registered ones, in registration order
  std::vector<std::vector<int>> energizedBy;    // per net: sources whose phase reaches it
  std::vector<std::vector<int>> neutralOf;      // per net: sources whose neutral reaches it
  std::vector<double> netVoltage;               // per net, 0 when no phase reaches it
  std::vector<int> netPhase;                    // per net, -1 when none
  std::vector<Short> shorts;
  std::vector<std::optional<LineSource>> lineSource;  // per line
  std::vector<char> earthedSources;  // per source
  std::vector<int> sourceEarthNets;  // nets of the sources' own earth terminals
  std::vector<char> earthNet;        // per net: bonded to a source's earth
  std::vector<double> earthV;        // per net, NaN when not set
  std::vector<Diagnostic> diagnostics;    // BACKFEED
  std::vector<Diagnostic> dcDiagnostics;  // battery banks refused: reversed, mismatched, wrong voltage

  // Current flow: recomputed every solve.
  std::vector<Load> loads;
  std::vector<int> applianceFirstLoad;  // per appliance: index of its first load, -1 when unsupplied
  std::vector<double> edgeCurrent;      // per topology edge
  std::vector<double> sourceCurrent;    // per source
  std::vector<double> sourcePowerW;     // per source
  std::vector<double> ownerCurrentA;    // per owner (devices, then lines)
  std::vector<std::vector<int>> loadsThrough;  // per owner: loads whose path passes it
  std::vector<double> stationInputW;  // per source: what a station draws from its input
  std::vector<int> stationFeeder;     // per source: the source feeding a station's input, -1 when none
  std::vector<Diagnostic> sourceLoops;  // SOURCE_LOOP findings of the last current flow

  // DC side: per source index.
  std::vector<std::optional<BatteryBank>> dc;  // hybrid inverters with a usable bank
  std::vector<double> batteryFlowW;            // batteries, positive discharging
  std::vector<double> solarAvailableW;         // solar strings
  std::vector<double> solarTakenW;             // solar strings
  std::vector<PvInverterStatus> pvInverters;   // grid-tie inverters
  std::vector<InverterFlow> inverterFlow;      // hybrid inverters

  bool energised(int net) const { return net >= 0 && !energizedBy[net].empty(); }
};

// What a solve reads besides the topology.
struct SolveInputs {
  const Document* document = nullptr;
  const NetworkPlan* plan = nullptr;
  const Topology* topology = nullptr;
  std::uint64_t topologyVersion = 0;  // changes whenever the topology was rebuilt
  const EngineState* state = nullptr;
  const LineNames* lineNames = nullptr;
  double nominalV = 230;
};

// Computes `Electrical`, keeping what did not change: search trees while the topology is the
// same, the energisation and every load's supply path while the feeds are the same too.
class ElectricalSolver {
 public:
  const Electrical& solve(const SolveInputs& in);
  const Electrical& result() const { return result_; }
  // Counts the energisations computed; changes exactly when the energisation did.
  std::uint64_t energisationCount() const { return energisations_; }
  const SearchTree& tree(int rootNet);

  // Supply lookup between two terminals (-1 when a terminal is unknown), skipping one source.
  const Supply* supplyBetween(int lTerminal, int nTerminal, int excludeSource = -1);

 private:
  std::vector<Feed> computeFeeds(const SolveInputs& in);
  void energise(const SolveInputs& in, std::vector<Feed> feeds);
  void registerFeeds(const SolveInputs& in);
  void findShorts(const SolveInputs& in);
  int registerFeed(const Feed& feed, const SolveInputs& in);
  void registerDcSources(const SolveInputs& in);
  void findSeriesLoops(const SolveInputs& in);
  void applyDcPotentials(const SolveInputs& in);
  void checkBackfeed(const SolveInputs& in);
  void findSolarInputs(const SolveInputs& in);
  void registerGridTieInverters(const SolveInputs& in);
  void findBanks(const SolveInputs& in);
  void findLineSources(const SolveInputs& in);
  void findEarth(const SolveInputs& in);

  void flow(const SolveInputs& in);
  void addApplianceLoads(const SolveInputs& in);
  void addStationInputLoads(const SolveInputs& in);
  struct StationDraw {
    double powerW = 0;
    Phasor phasor;  // on its first output phase
    int phase = 0;
    std::array<Phasor, 3> phases{};
  };
  StationDraw outputOf(int station, bool outputOn) const;
  void drawOnInput(const SolveInputs& in, int station, const std::string& port, const Supply* supply);
  BalanceResult balanceInverter(const SolveInputs& in, int station, const StationOutput& out, double outputW,
                                const Supply* supply, const std::string& port);
  void drawSolar(int input, double powerW);
  void addGridTieGeneration(const SolveInputs& in);
  void addDcFlows(const SolveInputs& in);
  void routeLoads(const SolveInputs& in);

  Short shortAlongPath(const Feed& feed, int feedIndex, int towardsNet, const SolveInputs& in);
  Short shortOnTree(const SearchTree& tree, int rootNet, int towardsNet, double voltageV, double impedanceOhm) const;
  Short shortBetweenPhases(const Feed& e, int ei, const Feed& t, bool outOfSync, const SolveInputs& in);
  double pathResistance(const std::vector<int>& path) const;

  // Per appliance, while the energisation stays the same: its supplies (one, or three for a
  // three-phase appliance) and the unit phasor of each at the appliance's power factor.
  struct ApplianceRoute {
    bool known = false;
    bool supplied = false;
    int phases = 0;
    const Supply* supplies[3] = {nullptr, nullptr, nullptr};
    Phasor unit[3];
  };
  const ApplianceRoute& routeOf(const SolveInputs& in, int appliance);

  const Topology* topology_ = nullptr;
  std::vector<ApplianceRoute> routes_;
  std::uint64_t topologyStamp_ = 0;
  std::unordered_map<int, std::unique_ptr<SearchTree>> trees_;
  std::unordered_map<std::uint64_t, std::unique_ptr<Supply>> supplies_;
  std::vector<const SearchTree*> phaseTrees_;    // per registered feed
  std::vector<const SearchTree*> neutralTrees_;  // per registered feed
  std::vector<int> feedLNet_, feedNNet_;
  std::vector<Feed> lastFeeds_;
  // What the DC side registers with: per source, a solar string's available power, a battery's
  // voltage (-1 when its BMS has cut it off), NaN for any other source.
  void dcInputs(const SolveInputs& in, std::vector<double>& out) const;
  std::vector<double> lastDc_;
  std::vector<double> dcScratch_;
  // Solar strings and batteries on their DC wiring.
  struct DcSource {
    int source = -1;
    bool battery = false;
    double voltageV = 0;
    double availableW = 0;
    int plusNet = -1, minusNet = -1;
    const SearchTree* plus = nullptr;
    const SearchTree* minus = nullptr;
  };
  std::vector<DcSource> dcSources_;
  // Per source with a solar input (hybrid inverter `pv`, grid-tie inverter): the strings that
  // reach it and the DC paths their current takes.
  struct SolarTap {
    int string = -1;  // index into dcSources_
    std::vector<int> edges;
  };
  std::vector<std::vector<SolarTap>> solarTaps_;
  std::vector<double> solarInputW_;  // per source: solar power available on its input
  // Per bank battery: the DC paths its current is routed along, with the share each carries.
  struct DcRoute {
    int battery = -1;
    std::vector<std::pair<std::vector<int>, double>> paths;
  };
  std::vector<std::vector<DcRoute>> bankRoutes_;  // per source
  std::vector<std::pair<int, double>> dcEdgeFlows_;  // DC currents of this solve, by edge
  std::vector<std::pair<int, double>> routedDcFlows_;
  std::vector<double> routedBatteryFlowW_;
  std::vector<double> routedSolarTakenW_;
  std::unordered_map<std::string, int> parallelGroups_;
  bool energised_ = false;
  bool groupsKnown_ = false;
  std::uint64_t energisations_ = 0;
  Electrical result_;
  std::vector<Phasor> edgeSum_;
  // The loads routed last, and the energisation they were routed on: the same loads on the same
  // network give the same currents, so a steady tick skips the routing.
  std::vector<Load> routedLoads_;
  std::uint64_t routedEnergisation_ = 0;
  std::vector<std::array<Phasor, 3>> sourcePhaseSum_;
  std::vector<int> loadSeen_;
};

}  // namespace tarvel::engine
