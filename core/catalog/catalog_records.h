// The document records a catalog entry becomes when the user places it: a device on a rail, a
// terminal bar, comb busbars, a source or an appliance, with new ids and starting states.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_entry.h"
#include "document/document.h"

namespace tarvel {

// The source type an entry of a source kind becomes (station → power_station), or none when the
// entry is not a source.
std::optional<std::string> sourceTypeOfEntry(const CatalogEntry& entry);

// Each builder refuses an entry of the wrong kind or with settings the record cannot take; `error`
// says which, for the command to turn into its own message.
struct NewDevice {
  bool ok = false;
  Device device;
  std::string error;
};
// A rail device: id from its kind's prefix in the element id space, catalogRef = slug, a copy of
// the settings, the kind's starting state. Fitting it on the rail is the placing command's business.
NewDevice newDeviceFromEntry(const Document& document, const CatalogEntry& entry, double position);

struct NewBusbar {
  bool ok = false;
  Busbar busbar;
  std::string error;
};
// A terminal bar (kind bus) from a busbar entry: id nbus/pebus/lbus/bus by conductor, the pins of
// the entry; `at` is rounded to whole millimetres.
NewBusbar newTerminalBarFromEntry(const Document& document, const CatalogEntry& entry,
                                  std::optional<Point> at = std::nullopt);

// The terminals a comb's teeth landed on, per conductor (the comb's conductor for a single-phase
// comb; L1, L2 or L3 for a three-phase one), in slot order.
struct CombTeeth {
  std::string conductor;
  std::vector<std::string> terminals;
};
struct NewCombs {
  bool ok = false;
  std::vector<Busbar> combs;
  std::string error;
};
// Comb records from a comb entry. Single-phase: one comb of the entry's conductor holding every
// tooth. Three-phase: one comb per phase L1, L2, L3 that has teeth, in that order, each with its own
// id and all grouped under the first one's id.
NewCombs newCombsFromEntry(const Document& document, const CatalogEntry& entry, const std::vector<CombTeeth>& teeth);

struct NewSource {
  bool ok = false;
  Source source;
  std::size_t insertAt = 0;  // index in `sources`: a grid goes after the last grid, others at the end
  std::string error;
};
// A source: a grid takes its voltage, frequency and impedance from the entry (230 V, 50 Hz, 0.4 Ω
// when missing) and is available; other types copy the settings and start full (batteries, stations),
// fuelled and stopped (generators, with the phases of three-phase settings moved onto the record) or
// under a clear sky (solar). `at` is rounded to whole millimetres.
NewSource newSourceFromEntry(const Document& document, const CatalogEntry& entry, std::optional<Point> at = std::nullopt);

struct NewAppliance {
  bool ok = false;
  Appliance appliance;
  std::string error;
};
// An appliance plugged into `fixtureId`: id from the slug, power 100 W, power factor 1 and no
// inrush unless the entry says otherwise, its profile, heating role, critical flag and phases
// copied; on when plugged into a light, off otherwise. The user's own appliances (slugs custom.…)
// keep `custom` as their reference with their name and icon.
NewAppliance newApplianceFromEntry(const Document& document, const CatalogEntry& entry, const std::string& fixtureId,
                                   bool intoLight);

// Why placing the entry would give a record that a saved project could not be read back with (the
// document reader's own message), or empty when it places cleanly. Entries of kinds that are not
// placed as records of their own (combs, which need teeth, and kinds this version does not know)
// report nothing. Used to keep the service's entries from putting unreadable records into projects.
std::string placementProblem(const CatalogEntry& entry);

}  // namespace tarvel
