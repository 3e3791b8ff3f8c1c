// The empty project a user starts from: one grid source, one 18-module rail, an N and a PE bar.
#pragma once

#include <optional>
#include <string_view>

#include "document/document.h"
#include "document/document_queries.h"

namespace tarvel {

// meta {name (names.project when none is given), nominalVoltageV 230, phaseSystem single};
// sources: grid 230 V 50 Hz 0.4 Ω available; rail r1 (names.rail), 18 modules; bars nbus (N, 12
// pins) and pebus (PE, 8 pins); every list empty.
Document newDocument(std::optional<std::string_view> name = std::nullopt, const DefaultNames& names = {});

}  // namespace tarvel
