// A document turned into a live network: time advances in ticks; each tick applies due commands,
// updates appliance profiles, solves the network, lets devices and sources settle, and integrates
// the energy meters. Pure: time and commands come from the caller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "engine/batch_run.h"
#include "engine/diagnostic.h"
#include "engine/electrical.h"
#include "engine/engine_command.h"
#include "engine/engine_options.h"
#include "engine/engine_state.h"
#include "engine/network_plan.h"
#include "engine/snapshot.h"
#include "engine/topology.h"

namespace tarvel::engine {

class Simulation;

struct SimulationResult {
  std::unique_ptr<Simulation> simulation;  // null when refused
  std::string error;
};

class Simulation final : private LineNames {
 public:
  // Builds the engine for a document, or refuses invalid options with the engine's error text.
  static SimulationResult create(std::shared_ptr<const Document> document, const SimulationOptions& options = {});

  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;
  ~Simulation() override;

  // The last snapshot built (after construction, a scenario load or an advance).
  const Snapshot& snapshot() const { return snapshot_; }

  // Queues a command; it is applied at the start of the next tick.
  void dispatch(EngineCommand command);

  // Replays the document's scenario from now on; an unknown id is refused with the engine's text.
  std::optional<std::string> loadScenario(const std::string& id);

  // Runs max(1, round(seconds / tickS)) ticks and builds the snapshot.
  void advance(double seconds);

  // Batch mode (the energy lab): runs until untilS, sampling every sampleIntervalS seconds (at least
  // one tick; 60 s when not positive), and skips over stretches where nothing can change instead
  // of ticking through them. The snapshot is built once, at the end. `onSample`, when given, hears
  // the time of every sample taken (the lab's progress).
  BatchRun run(double untilS, double sampleIntervalS, const std::function<void(double)>& onSample = {});

  double timeS() const { return state_.timeS; }
  const SimulationOptions& options() const { return options_; }
  const Document& document() const { return *document_; }
  const NetworkPlan& plan() const { return plan_; }
  const Topology& topology() const { return *topology_; }
  const Electrical& electrical() const { return solver_.result(); }
  const EngineState& state() const { return state_; }
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  // How many times the topology was built (it is rebuilt only when a contact or join changed).
  std::uint64_t topologyBuilds() const { return topologyBuilds_; }

  // Power through a device or line: the loads whose path passes it, without those fed by a station
  // whose own input load passes it too (that input already carries them).
  double powerThrough(int owner) const;

  // The largest current through an owner's phase contacts or cores (its neutral left out).
  double phaseCurrentA(int owner) const;

  // What a meter device counts: the power through it, or for a three-phase meter on current
  // transformers the power through the transformers linked to its inputs.
  double meteredPowerW(int device) const;

 private:
  Simulation(std::shared_ptr<const Document> document, const SimulationOptions& options);
  std::string_view nameOf(std::string_view id) const override;

  void construct();
  void tick(double dt);
  void solve();
  void settle(double dt);
  void applyDueCommands();
  void applyCommand(const EngineCommand& command);
  void updateProfiles(bool allowInrush);
  void endInrush();
  void integrateMeters(double dt);
  // Batch-mode helpers: whether the next ticks can only repeat this one, when the next time-driven
  // change is due, a jump of d seconds that moves meters, charge, fuel and heat as the ticks would
  // have, and one sample of the current electrical state.
  bool stable() const;
  double nextChangeS() const;
  void skip(double d);
  BatchSample sample() const;
  void collectDiagnostics();
  void designChecks(std::vector<Diagnostic>& out) const;
  void circuitChecks(std::vector<Diagnostic>& out) const;
  void heatingChecks(std::vector<Diagnostic>& out) const;
  void unprotectedBatteryChecks(std::vector<Diagnostic>& out) const;
  void gridTieLineChecks(std::vector<Diagnostic>& out) const;
  std::vector<const Device*> pathDevices(int line) const;
  void stateDiagnostics(std::vector<Diagnostic>& out) const;
  // A current transformer joined to input `input` (1..3) of a meter through S1 and S2: `sign` -1
  // when crosswise; `phaseFactor` -0.5 when the input's voltage is another phase than the primary.
  struct CtLink {
    int transformer = -1;
    int meter = -1;
    int input = 0;
    int sign = 1;
    double phaseFactor = 1;
    int voltageNet = -1;  // the net of the meter's U<input>
  };
  // Rebuilt only when the topology or the energisation changed.
  const std::vector<CtLink>& ctLinks() const;
  void currentTransformerDiagnostics(std::vector<Diagnostic>& out) const;
  // Surge protectors with a wire or comb on a terminal other than N and PE (the document decides).
  const std::vector<int>& connectedSurgeProtectors() const;
  void buildSnapshot();
  MetersSnapshot metersSnapshot() const;
  // The residual current a residual device measures, in mA.
  double residualMa(int device) const;
  bool earthedForLeakage(int source) const;

  // The settle pipeline; each step reports whether it changed anything.
  bool protectionStep(double dt);
  bool auxiliaryRelayStep(double dt);
  bool sourceStep(double dt);
  bool controlStep(double dt);
  bool generatorStep(double dt);
  bool transferStep(double dt);
  // Grid-tie inverter statuses noted after a tick (raising events on changes that matter).
  void noteGridTieStatus(bool raiseEvents);
  // The BMS of every battery, then its charge; reports whether anything changed.
  bool batteryStep(double dt);
  // Moves a battery's charge by its flow over dt; reports reaching empty or full.
  bool moveBatteryCharge(int battery, double dt);
  // Each hybrid inverter's bank: usable or not, and its charge. Reports a change that matters.
  bool updateInverterBanks();
  double bankCharge(const BatteryBank& bank) const;
  std::optional<double> batteryLimitS(int battery) const;
  std::optional<double> bankLimitS(int inverter) const;
  void setStationStartModes();

  // The one setter of device states used by commands: drops thermal memory and raises an event.
  void setDeviceState(int device, const std::string& to);
  void raise(const std::string& type, const std::string& target, Json fields = Json::object());
  void surge(int source, double kiloamperes);

  // Protection: ratings, instantaneous thresholds and the appliances behind a device or source.
  double protectiveRatingA(int device) const;
  double instantaneousA(int device) const;
  // The current above which a protective device or thermal relay heats.
  double heatingStartA(int device) const;
  Json contributorsOf(const std::vector<int>& loads) const;
  Json sourceContributors(int source) const;
  double sourceVoltageV(int source) const;
  bool shortCleared(const Short& fault) const;
  const Short* unprotectedShort(int source) const;
  double unclearedCurrentA(int source) const;

  // Generators and stations.
  struct SourceOverload {
    double currentA = 0, ratedA = 0, voltageV = 0, powerW = 0, limitW = 0;
    std::optional<double> durationS;
    const Short* fault = nullptr;
  };
  void raiseSourceOverload(int source, const std::string& cause, const SourceOverload& overload, double atS,
                           bool withContributors = true);
  void setGeneratorMode(int source, const std::string& to, const std::string& reason);
  void startGenerator(int source, bool automatic);
  void stopGenerator(int source, bool automatic);
  void refillGenerator(int source, double litres);
  void setStationMode(int source, const std::string& to, const std::string& reason);
  // Which source feeds a station's input (-1 when none) and at what voltage.
  struct StationInput {
    int feeder = -1;
    double voltageV = 0;
  };
  StationInput stationInput(int source);

  // Relays.
  bool restoreAfterDelay(RelayRecord& r, const std::string& id, double delayS, double t, double voltageV);
  void voltageRelays(double dt, bool& changed);
  void phaseRelays(double dt, bool& changed);
  void phaseSelectors(double dt, bool& changed);

  int applianceIndex(const std::string& id) const;
  int sourceIndexOf(const std::string& id) const;

  std::shared_ptr<const Document> document_;
  SimulationOptions options_;
  NetworkPlan plan_;
  EngineState state_;
  double nominalV_ = 230;

  // Devices by role, in rail order (indices into the plan's devices).
  struct Roles {
    std::vector<int> protective, thermalRelays, residual, arcDetectors, surgeProtectors, voltageRelays, phaseRelays,
        phaseSelectors, transferSwitches, auxiliaryRelays, meters, currentTransformers;
  } roles_;
  // Sources by role (indices into the plan's sources).
  struct SourceRoles {
    std::vector<int> grids, stations, inverters, batteries, solar, gridTie, generators;
  } sourceRoles_;

  std::unique_ptr<Topology> topology_;
  std::uint64_t builtTopologyVersion_ = 0;
  std::uint64_t topologyBuilds_ = 0;
  std::vector<char> relayClosed_;
  std::vector<std::int8_t> activePhase_;
  ElectricalSolver solver_;
  std::uint64_t solveCount_ = 0;
  std::vector<Diagnostic> diagnostics_;
  std::shared_ptr<const Entries<std::string>> terminalsSnapshot_;
  std::shared_ptr<const std::string> terminalsJson_;
  std::uint64_t terminalsVersion_ = 0;
  std::shared_ptr<const Entries<NetSnapshot>> netsSnapshot_;
  std::shared_ptr<const std::string> netsJson_;
  std::uint64_t netsTopology_ = 0;
  std::uint64_t netsEnergisation_ = 0;
  Snapshot snapshot_;
  std::unordered_map<std::string, int> applianceIndex_;
  std::unordered_map<std::string, std::string> lineNames_;
  std::vector<double> cycleOffset_;  // per appliance, from the scenario seed
  // Diagnostics that follow from the network alone are rebuilt only when it changed.
  std::uint64_t diagnosticsTopology_ = 0;
  std::uint64_t diagnosticsEnergisation_ = 0;
  std::vector<Diagnostic> networkDiagnostics_;
  // Network findings that take their place among the state findings.
  std::vector<Diagnostic> unprotectedBatteries_, gridTieLines_;
  std::shared_ptr<const std::string> diagnosticsJson_;
  mutable std::vector<CtLink> ctLinks_;
  mutable std::uint64_t ctLinksTopology_ = ~std::uint64_t{0};
  mutable std::uint64_t ctLinksEnergisation_ = 0;
  mutable std::optional<std::vector<int>> connectedSurgeProtectors_;  // text of diagnostics_, written when first needed
  bool hadStateDiagnostics_ = false;
  std::vector<std::string> gridTieStatus_;  // per source: the last status noted
};

}  // namespace tarvel::engine
