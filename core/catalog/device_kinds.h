// The 24 rail-device kinds and 8 source types with the rules that follow from the settings alone: module
// width, poles and their conductors, the state a new device starts in, id prefixes, source phases.
// The editor and the live engine must agree on these, so they exist only here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel {

struct DeviceKindInfo {
  std::string_view kind;
  std::string_view idPrefix;  // qf, qfd, rcd…: new ids are the prefix and the smallest free number
  std::string_view newState;  // the state a newly placed device starts in
};

// In the order of the reader's message ("one of breaker, fuse, …").
const std::array<DeviceKindInfo, 24>& deviceKinds();
bool isDeviceKind(std::string_view kind);
// Null for a kind that is not one of the 24.
const DeviceKindInfo* deviceKindInfo(std::string_view kind);

// The id prefix of a kind; "dev" for a kind outside the table, so a device with damaged settings still gets an id.
std::string_view deviceKindIdPrefix(std::string_view kind);
// The state a new device of the kind starts in: "0" for a changeover, "on" for relays, supplies,
// surge protectors and terminal blocks, "off" for everything else.
std::string_view newDeviceState(std::string_view kind);

struct SourceTypeInfo {
  std::string_view type;
  std::string_view idPrefix;
};
const std::array<SourceTypeInfo, 8>& sourceTypes();
bool isSourceType(std::string_view type);
// Whether a catalog entry of `kind` is a source: catalog entries name a power station "station",
// whose source type is power_station; the other source kinds are their types.
bool isSourceEntryKind(std::string_view kind);
// grid → "grid" (then grid2…), battery → "bat", inverter → "inv", solar → "pv", pv_inverter → "mi",
// stabilizer → "avr", generator → "gen", power_station → "eco".
std::string_view sourceIdPrefix(std::string_view type);

// The conductor classes of the board.
inline constexpr std::array<std::string_view, 8> kConductorClasses = {"L", "L1", "L2", "L3", "N", "PE", "DC+", "DC-"};
bool isConductorClass(std::string_view conductor);
// L, L1, L2, L3.
bool isPhaseConductor(std::string_view conductor);

// Pole count of a `poles` value: 1P → 1, 3P → 3, 4P → 4, anything else (2P, 1P+N, absent) → 2.
int poleCount(std::string_view poles);
int poleCount(const DeviceSpec& spec);
// Conductors of the poles. AC: 1P → L; 3P → L1 L2 L3; 4P → L1 L2 L3 N; otherwise L N.
// DC: 1P → DC+; otherwise DC+ DC-.
std::vector<std::string> poleConductors(std::string_view poles, bool dc);
// A breaker, fuse or isolator whose settings say dc: true.
bool isDcDevice(const DeviceSpec& spec);

// A breaker, RCBO, AFDD or fuse: what clears an overcurrent on the way to a circuit.
bool isOvercurrentProtection(std::string_view kind);
std::vector<std::string> poleConductors(const DeviceSpec& spec);

// Width on the rail in 18 mm modules: `widthModules` when present and not 0, else the kind's rule.
// Always positive; may be fractional (1.5, 2.5…).
double moduleWidth(const DeviceSpec& spec);

// Phase conductors of a source: L1 L2 L3 for a three-phase grid or generator (record `phases`) or
// inverter or stabilizer (`spec.phases`); L for every other source.
std::vector<std::string> sourcePhases(const Source& source);

}  // namespace tarvel
