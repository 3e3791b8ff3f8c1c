// Kind and source-type tables and the width and pole rules (see device_kinds.h).
#include "catalog/device_kinds.h"

#include <algorithm>
#include <cmath>

namespace tarvel {
namespace {

// Each row is a kind, its id prefix and its starting state; deviceKinds hands out this array as
// is, so row order is the order callers see. Lookups scan from the top, so a kind listed twice
// would always resolve to its first row.
constexpr std::array<DeviceKindInfo, 24> kKinds = {{
    {"breaker", "qf", "off"},
    {"fuse", "fu", "off"},
    {"isolator", "qs", "off"},
    {"rcd", "rcd", "off"},
    {"rcbo", "qfd", "off"},
    {"afdd", "qfa", "off"},
    {"spd", "fv", "on"},
    {"changeover", "sw", "0"},
    {"voltage_relay", "kv", "on"},
    {"phase_relay", "kf", "on"},
    {"phase_selector", "sa", "on"},
    {"current_relay", "kc", "off"},
    {"time_relay", "kt", "off"},
    {"meter", "pu", "off"},
    {"current_transformer", "ta", "off"},
    {"indicator", "hl", "off"},
    {"contactor", "km", "off"},
    {"intermediate_relay", "kl", "on"},
    {"plc", "a", "on"},
    {"power_supply", "g", "on"},
    {"thermal_relay", "kk", "on"},
    {"socket", "xs", "off"},
    {"blank", "zg", "off"},
    {"terminal_block", "xt", "on"},
}};

// Rows of source type and id prefix; the catalog kind "station" has no row here, since
// isSourceEntryKind admits it separately.
constexpr std::array<SourceTypeInfo, 8> kSourceTypes = {{
    {"grid", "grid"},
    {"power_station", "eco"},
    {"generator", "gen"},
    {"battery", "bat"},
    {"inverter", "inv"},
    {"solar", "pv"},
    {"pv_inverter", "mi"},
    {"stabilizer", "avr"},
}};

// True only when the optional holds exactly x; an absent value never matches, so a device or
// source without `phases` counts as single-phase in the rules below.
bool is(const std::optional<double>& v, double x) { return v && *v == x; }

}  // namespace

const std::array<DeviceKindInfo, 24>& deviceKinds() { return kKinds; }

const DeviceKindInfo* deviceKindInfo(std::string_view kind) {
  for (const auto& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

bool isDeviceKind(std::string_view kind) { return deviceKindInfo(kind) != nullptr; }

std::string_view deviceKindIdPrefix(std::string_view kind) {
  const DeviceKindInfo* info = deviceKindInfo(kind);
  // A kind outside the table still gets a prefix, so callers never receive an empty or null one.
  return info ? info->idPrefix : std::string_view("dev");
}

std::string_view newDeviceState(std::string_view kind) {
  const DeviceKindInfo* info = deviceKindInfo(kind);
  return info ? info->newState : std::string_view("off");
}

const std::array<SourceTypeInfo, 8>& sourceTypes() { return kSourceTypes; }

bool isSourceType(std::string_view type) {
  return std::any_of(kSourceTypes.begin(), kSourceTypes.end(), [&](const auto& t) { return t.type == type; });
}

bool isSourceEntryKind(std::string_view kind) { return kind == "station" || isSourceType(kind); }

std::string_view sourceIdPrefix(std::string_view type) {
  for (const auto& t : kSourceTypes) {
    if (t.type == type) return t.idPrefix;
  }
  // A type outside the table falls back to "src".
  return "src";
}

bool isConductorClass(std::string_view conductor) {
  return std::find(kConductorClasses.begin(), kConductorClasses.end(), conductor) != kConductorClasses.end();
}

bool isPhaseConductor(std::string_view c) { return c == "L" || c == "L1" || c == "L2" || c == "L3"; }

// Every value other than the three listed counts as two poles: "2P", "1P+N" and an empty string
// all give 2.
int poleCount(std::string_view poles) {
  if (poles == "1P") return 1;
  if (poles == "3P") return 3;
  if (poles == "4P") return 4;
  return 2;
}

// Absent poles become an empty view, which the string overload counts as 2.
int poleCount(const DeviceSpec& spec) { return poleCount(spec.poles ? std::string_view(*spec.poles) : std::string_view()); }

std::vector<std::string> poleConductors(std::string_view poles, bool dc) {
  // For DC, only "1P" is distinguished: "3P" or "4P" still yields the two conductors DC+ and DC-.
  if (dc) {
    if (poles == "1P") return {"DC+"};
    return {"DC+", "DC-"};
  }
  if (poles == "1P") return {"L"};
  if (poles == "3P") return {"L1", "L2", "L3"};
  if (poles == "4P") return {"L1", "L2", "L3", "N"};
  return {"L", "N"};
}

bool isOvercurrentProtection(std::string_view kind) {
  return kind == "breaker" || kind == "rcbo" || kind == "afdd" || kind == "fuse";
}

bool isDcDevice(const DeviceSpec& spec) {
  // A dc flag on any other kind is ignored, and a missing flag counts as false.
  return (spec.kind == "breaker" || spec.kind == "fuse" || spec.kind == "isolator") && spec.dc.value_or(false);
}

std::vector<std::string> poleConductors(const DeviceSpec& spec) {
  return poleConductors(spec.poles ? std::string_view(*spec.poles) : std::string_view(), isDcDevice(spec));
}

double moduleWidth(const DeviceSpec& spec) {
  // An explicit width of 0 is treated as unset and falls through to the kind rules.
  if (spec.widthModules && *spec.widthModules != 0) return *spec.widthModules;
  const std::string& k = spec.kind;
  // Only a relay that is not three-phase and has output "contact" takes 2 modules; a three-phase
  // one, or one with any other or no output, takes 3.
  if (k == "voltage_relay") return !is(spec.phases, 3) && spec.output == "contact" ? 2 : 3;
  if (k == "changeover") return 3;
  if (k == "phase_relay") return 2;
  if (k == "phase_selector") return 3;
  // A relay of the kind is one module of coil and one per changeover contact; stored settings always
  // has `contacts`, a damaged one counts as a single contact.
  if (k == "intermediate_relay") return 1 + spec.contacts.value_or(1);
  if (k == "current_relay") return 2;
  if (k == "indicator") return is(spec.phases, 3) ? 2 : 1;
  if (k == "time_relay" || k == "blank") return 1;
  if (k == "meter") return is(spec.phases, 3) ? 4 : 2;
  if (k == "current_transformer") return 2;
  if (k == "socket") return 3;
  // More than 8 outputs gives 8 modules; 8 or fewer, or no `outputs`, gives 5.
  if (k == "plc") return spec.outputs.value_or(0) > 8 ? 8 : 5;
  if (k == "power_supply" || k == "thermal_relay") return 3;
  if (k == "terminal_block") {
    // Three conductors fit per module, rounded up and never below one: 7 conductors give ceil(7/3)
    // = 3, none give 1.
    const double n = spec.conductors ? static_cast<double>(spec.conductors->size()) : 0;
    return std::max(1.0, std::ceil(n / 3));
  }
  // One module for the coil plus one per pole: a 4P contactor is 5 wide, one with no poles 3.
  if (k == "contactor") return 1 + poleCount(spec);
  const bool onePole = spec.poles == "1P";
  if (k == "fuse" || k == "isolator") {
    // A DC fuse or isolator is 1 or 2 wide whatever 3P or 4P says; an AC one is one module per
    // pole, with absent poles giving 2.
    if (isDcDevice(spec)) return onePole ? 1 : 2;
    return poleCount(spec);
  }
  // breaker, rcd, rcbo, afdd, spd: the catalog gives wider three- and four-pole entries explicitly.
  return onePole ? 1 : 2;
}

std::vector<std::string> sourcePhases(const Source& source) {
  bool three = false;
  // Grid and generator read the record's `phases`, inverter and stabilizer read their spec's, and
  // a missing spec means single-phase; every other type stays on L.
  if (source.type == "grid" || source.type == "generator") three = is(source.phases, 3);
  else if (source.type == "inverter" || source.type == "stabilizer") three = source.spec && is(source.spec->phases, 3);
  if (three) return {"L1", "L2", "L3"};
  return {"L"};
}

}  // namespace tarvel
