// The design calculation of every circuit, with figures an electrician can check by hand: design
// current, voltage drop from the source to the far end, the smallest fault current there against
// the current that is sure to release the protective device, the largest fault current at the
// device, and selectivity with the devices above it. Worked out on the board as the design check
// sees it (every rail device but changeovers switched on) with the live engine's own network and
// cable resistances; its findings join the design check.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/diagnostic.h"
#include "json/json.h"

namespace tarvel::engine {

class Simulation;

// The conductors reach 70 °C in a fault: their resistance is 1.2 times the cold value.
inline constexpr double kFaultTemperatureFactor = 1.2;
// The supply may sit 5 % below nominal when the fault is smallest and 5 % above when it is largest.
inline constexpr double kMinVoltageFactor = 0.95;
inline constexpr double kMaxVoltageFactor = 1.05;
// Disconnection times a final circuit up to 32 A must meet, and every other circuit.
inline constexpr double kFinalCircuitDisconnectS = 0.4;
inline constexpr double kDistributionDisconnectS = 5;
inline constexpr double kFinalCircuitMaxA = 32;
// Allowed voltage drop: lighting circuits, every other circuit.
inline constexpr double kLightingDropPercent = 3;
inline constexpr double kOtherDropPercent = 5;

// Why a figure of a row could not be worked out: a code (`noSource`, `noProtection`, `noRating`,
// `noCrossSection`, `noLength`, `noImpedance`, `noVoltage`) and the ids it names.
struct CalculationGap {
  std::string code;
  Json params = Json::object();
};

// One cable on the way from the source to a circuit's far end.
struct CalculationSegment {
  std::string line;
  int phases = 1;       // 3 for a cable with three phase cores
  double coreOhm = 0;   // one core, cold
  double designA = 0;   // that cable's own design current
  double dropPercent = 0;
  bool hasPe = false;
};

// An appliance counted in a circuit's load.
struct CalculationLoad {
  std::string appliance;
  double powerW = 0;
  double powerFactor = 1;
  int phases = 1;
  double currentA = 0;  // per phase, at nominal voltage
};

struct CircuitCalculation {
  std::string line;
  double cores = 0, crossSectionMm2 = 0, lengthM = 0;
  double coreOhm = 0;
  int phases = 1;
  std::optional<double> permittedA;  // Iz from the cross-section table; none off the table
  bool feeder = false;               // feeds a sub-panel or other circuits

  // The nearest overcurrent device on the way to the source.
  std::string device, deviceKind;
  std::optional<std::string> curve;
  std::optional<double> motorMaxA;
  double ratedA = 0;  // In

  std::string source;
  double sourceV = 0;                  // U0
  std::optional<double> sourceOhm;     // Zs; none when the source gives no impedance
  double nominalV = 230;

  bool computed = false;  // the drop and fault figures exist
  std::vector<CalculationGap> gaps;

  double designA = 0;  // Ib
  double loadA = 0;    // the connected appliances, largest phase
  std::vector<CalculationLoad> loads;
  std::vector<CalculationSegment> segments;  // source first, this circuit last
  double dropPercent = 0, dropV = 0;
  double dropLimitPercent = kOtherDropPercent;
  bool lighting = false;

  // Cold loop resistance (phase core plus return core over the whole path); none without such a
  // return core somewhere on the way.
  std::optional<double> loopPeOhm, loopNOhm;
  std::optional<double> ikMinPeA, ikMinNA;
  std::optional<double> ikMinA;  // the smaller of the two
  double releaseA = 0;           // sure to release the device in time
  double releaseMultiple = 0;
  double disconnectS = kFinalCircuitDisconnectS;
  std::optional<bool> disconnects;
  // A generator, power station, inverter or stabilizer switches its own output off on a short
  // that nothing downstream clears, so the circuit is disconnected whatever the device does.
  bool sourceCutsOff = false;
  std::string rcd;  // a residual device of at most 30 mA on the way, covering a fault to PE

  double upstreamLoopOhm = 0;  // cold loop of the cables between the source and the device
  std::optional<double> ikMaxA;

  std::string upstream;
  double upstreamRatedA = 0;
  std::optional<std::string> upstreamCurve;
  std::optional<double> selectiveUpToA;

  std::vector<std::string> findings;  // codes of the findings about this circuit
};

struct DesignCalculation {
  std::vector<CircuitCalculation> circuits;  // document line order
  std::vector<Diagnostic> findings;
};

// The copy of a document the design check works on: every rail device but changeovers on
// (switching a changeover would join two sources).
std::shared_ptr<Document> withDevicesSwitchedOn(const Document& document);

// The calculation on a simulation built from `withDevicesSwitchedOn`.
DesignCalculation calculateDesign(const Simulation& switchedOn);

}  // namespace tarvel::engine
