// What a document edit in Live means for the running engine: nothing, an update it can take
// without a restart (switching positions, scenarios, the project's name), or a restart.
#pragma once

#include <string_view>

#include "document/document.h"

namespace tarvel::views {

enum class LiveChange { Same, Update, Restart };

// Update when only the `state` of devices, appliances or fixtures, the scenarios, the variants or
// the project's metadata differ: none of them changes the network the engine was built from (a
// saved recording must reach the engine without throwing away the run). Anything else restarts.
LiveChange liveChangeOf(const Document& before, const Document& after);
std::string_view liveChangeName(LiveChange change);  // same | update | restart

}  // namespace tarvel::views
