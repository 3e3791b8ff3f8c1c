// The terminals of every rail device, source, terminal bar and cable line, how a terminal is named
// and what it carries, and the wiring rules over them: which terminals may be joined by a wire, and
// where a device fits on a rail. The editor and the live engine compute the same lists from here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "json/json.h"

namespace tarvel {

// ---- terminal references ----

struct TerminalRef {
  std::string ownerId;
  std::string key;  // empty when the reference has no colon
};

// "qf1:L.in" → {qf1, L.in}: split at the first colon (keys contain dots, never colons).
TerminalRef parseTerminalRef(std::string_view ref);
std::string terminalRef(std::string_view ownerId, std::string_view key);

// ---- conductors ----

// Equal, or L with any of L, L1, L2, L3 (a single-phase conductor of unspecified phase). L1 and
// L2 are not compatible.
bool conductorsCompatible(std::string_view a, std::string_view b);

// ---- rail devices ----

struct TerminalDescriptor {
  std::string key;
  std::string ref;        // <deviceId>:<key>
  std::string conductor;  // what it carries, after phase order
  std::string side;       // top | bottom
  double slot = 0;        // modules from the device's left edge; may be fractional or slightly negative
  bool compact = false;   // drawn small because terminals are crowded
  std::optional<std::string> label;  // printed instead of the key
  std::optional<std::string> pole;   // the pole's own conductor when phase order relabelled it

  bool operator==(const TerminalDescriptor&) const = default;
};

// The terminals of a device, with its phase order applied.
std::vector<TerminalDescriptor> deviceTerminals(const Device& device);
// The same without phase order (decides whether phase order is offered at all).
std::vector<TerminalDescriptor> deviceTerminalsWithoutPhaseOrder(const Device& device);

// A permutation of L1, L2, L3 (three members, each once).
bool isValidPhaseOrder(const std::optional<std::vector<std::string>>& order);
// Offered for devices other than terminal blocks whose terminals include all of L1, L2, L3.
bool offersPhaseOrder(const Device& device);
// The phase a terminal key carries: its first dot-separated part that is L1, L2 or L3, through the
// device's phase order; none for a key without such a part.
std::optional<std::string> terminalPhase(const Device& device, std::string_view key);

// A device with at least one `.in` and one `.out` terminal, every `.in` at the top and every `.out`
// at the bottom: its `feed` may say it is supplied from the bottom.
bool mayBeFedFromEitherEdge(const Device& device);
// Whether a terminal key is on the supply side: `.in` keys are, unless a device that may be fed from
// either edge has `feed` bottom, in which case its `.out` keys are; other keys have no side.
std::optional<bool> isSupplySide(const Device& device, std::string_view key);
// commands.device.feedComb: a device on a comb busbar keeps its supply side.
inline constexpr std::string_view kFeedCombMessage =
    "The device is on a comb busbar: take the comb off first, then change the supply side";

// Terminals joined inside a terminal block: with outputs one group X1.in, X1.in2, X1.o1…; otherwise
// one pair Xn.in, Xn.out per conductor. Empty for other kinds.
std::vector<std::vector<std::string>> passThroughGroups(const Device& device);

// ---- sources, bars, lines ----

struct OwnedTerminal {
  std::string key;
  std::string conductor;
  bool operator==(const OwnedTerminal&) const = default;
};

std::vector<OwnedTerminal> sourceTerminals(const Source& source);
// A bar of kind `bus`: c.1 … c.<pins> (at most 64). A comb has no terminals of its own.
std::vector<OwnedTerminal> busbarTerminals(const Busbar& busbar);
// 5 cores or more: L1 L2 L3 N PE; 3 or 4: L N PE; fewer: L N.
std::vector<std::string> lineConductors(double cores);
// The phase conductors among them.
std::vector<std::string> linePhaseCores(double cores);
// c.start (at the board) and c.end (far end) for each conductor.
std::vector<OwnedTerminal> lineTerminals(const Line& line);

// ---- the terminal registry ----

struct RegisteredTerminal {
  std::string ref;
  std::string ownerId;
  std::string conductor;
  int maxWires = 1;
  std::optional<double> ratedA;
};

// Every terminal a wire may land on: source terminals (4 wires each), rail device terminals after
// phase order (2 wires, the device's rating except for terminal blocks), bus bar pins and cable line
// ends (1 wire each). Fixtures are not wired on the board.
class TerminalRegistry {
 public:
  const RegisteredTerminal* find(std::string_view ref) const;
  const std::vector<RegisteredTerminal>& all() const { return terminals_; }

  void add(RegisteredTerminal terminal);  // the first holder of a reference keeps it

 private:
  std::vector<RegisteredTerminal> terminals_;
  std::unordered_map<std::string, std::size_t> index_;
};

TerminalRegistry terminalRegistry(const Document& document);

// Wires whose `from` or `to` is the reference.
int wireCount(const Document& document, std::string_view ref);

// ---- the connect check ----

// A rule's answer: ok, or the message key (looked up under editor.), its parameters and the
// English text.
struct WiringCheck {
  bool ok = true;
  std::string key;
  Json params;
  std::string text;
};

// Whether a new wire may join a and b; the first failing rule is reported. Never throws, whatever
// the references hold.
WiringCheck checkConnect(const Document& document, const TerminalRegistry& registry, std::string_view a,
                         std::string_view b);
WiringCheck checkConnect(const Document& document, std::string_view a, std::string_view b);

// ---- placing devices on a rail ----

// A device of width w at module p: p whole, 0 ≤ p, p + w ≤ modules, and no other device of the rail
// (ignoring the one with id `movingId`) overlapping the half-open interval [p, p + w).
WiringCheck checkFitsOnRail(const Rail& rail, double width, double position, std::string_view movingId = {});
bool fitsOnRail(const Rail& rail, double width, double position, std::string_view movingId = {});
// The first whole position from the left where a device of width w fits; none on a full rail.
std::optional<double> firstFreePosition(const Rail& rail, double width, std::string_view movingId = {});

// ---- voltages ----

// Phase voltage × √3, rounded to the nearest 10 V for display (230 V gives 400 V).
double lineToLineVoltage(double phaseVoltage);

}  // namespace tarvel
