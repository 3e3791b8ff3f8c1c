// The right-click menu of an element in Live: switching it (the same rule a click on the board
// follows, so the position Live starts from is stored the same way), the test button of an RCD,
// the grid and generator switches, resetting a source's protection, an appliance's earth leakage,
// a circuit's faults, a light switch, and adding or removing a probe. It reads the engine's
// snapshot, so it is built where the engine runs.
#pragma once

#include "document/document.h"
#include "editing/context_menu.h"

namespace tarvel::engine {
struct Snapshot;
}

namespace tarvel::canvas {

// Entries name what the page runs in `view`: "liveClick" (args {kind, id, testButton?}, sent to the
// engine as a click on the board), "dispatch" (args: the engine command), "probe" / "probeRemove"
// (args {id, kind}). `probed` says whether the element carries a probe now.
editing::Menu liveContextMenu(const Document& document, const engine::Snapshot& snapshot,
                              const editing::SelectionItem& target, bool probed, const editing::CommandContext& context);

}  // namespace tarvel::canvas
