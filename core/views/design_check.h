// The static design check as the editor and the tool show it: every finding worded in the
// interface language, and the counts by level for the top bar.
#pragma once

#include <memory>

#include "document/document.h"
#include "engine/diagnostic.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// {ok: true, counts: {error, warning, info}, findings: [{level, code, params, targets, message}]}
// in the check's order, or {ok: false, error} when the engine cannot build the board.
Json designCheck(std::shared_ptr<const Document> document, const i18n::Messages& messages);

// The same answer for findings already made (a Live snapshot's diagnostics).
Json designFindings(const Document& document, const std::vector<engine::Diagnostic>& diagnostics,
                    const i18n::Messages& messages);

// One finding as the check lists it, worded in the interface language (the engine's English text
// when the catalogue lacks it).
Json findingJson(const engine::Diagnostic& finding, const engine::LineNames& lineNames, const i18n::Messages& messages);

}  // namespace tarvel::views
