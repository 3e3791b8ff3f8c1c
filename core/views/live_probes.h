// Probes in Live: what a probe on a device, line, wire or appliance reads from a snapshot (with a
// note on its earthing), the energy it counts between snapshots, and the list of at most four.
#pragma once

#include "document/document.h"
#include "json/json.h"
#include "views/live_names.h"

namespace tarvel::views {

inline constexpr std::size_t kMaxProbes = 4;

// A probe {target, kind, sinceS, lastS, wh} after one more snapshot: the power read now times the
// simulated time since the last one is added; when time went backwards (a restart) it counts
// afresh from the snapshot's time.
Json advanceProbe(const Json& probe, const Document& document, const Json& snapshot);

// The probe list with one more {target, kind} set at `timeS`: a probe of the same target and kind
// is not added twice; a fifth drops the oldest.
Json addProbe(const Json& probes, const Json& probe, double timeS);

// The card of a probe: {target, kind, name, kindText, values: {v, a, w, kwh} (null where the kind
// has none), texts: {v, a, w, kwh} ("—" where none), note: {text, level} or null, since}.
Json probeCard(const Json& probe, const Document& document, const Json& snapshot, const LiveNames& names);

}  // namespace tarvel::views
