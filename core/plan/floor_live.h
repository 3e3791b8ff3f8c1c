// The floor view's Live values from one engine snapshot: which points have voltage, which lights
// are lit or dark, which sockets draw power, the light switches' positions, each circuit's current
// and load, the lit rooms, and the appliances' live state. Worked out in the engine worker's core
// after every snapshot, as the board's live looks are.
#pragma once

#include "document/document.h"
#include "engine/snapshot.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::plan {

// {points: {id: {energised, lit, dark, drawing, dead, on?}}, lines: {id: {currentA, load, text}},
//  appliances: {id: {on, powered, running, powerW, power}}, litRooms: [ids]} (FloorLiveJson in
// tarvel-core.d.ts). Points off the plan are included: the legend and the 3D plan read them too.
Json floorLive(const Document& document, const engine::Snapshot& snapshot, const i18n::Messages* messages);

}  // namespace tarvel::plan
