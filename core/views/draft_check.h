// What the editor tells the service about a project an assistant drafted, and which projects are
// worth taking along when a guest signs in.
#pragma once

#include <memory>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// Whether a person put anything on the board: a device on a rail, or any wire, line, fixture,
// appliance or room. A new project's default rail and bars alone are not content.
bool hasContent(const Document& document);

// The draft check report: {ok: true, report: {diagnostics: [{code, level, message}], dead_lines:
// [{id, name}]}}, or {ok: false, error} when the engine cannot build the board. The diagnostics
// are the static design check's (its all-on pass included); a line is dead when the board end of
// one of its phase cores or of its neutral is not energised on the board as it stands.
Json draftCheckReport(std::shared_ptr<const Document> document, const i18n::Messages& messages);

}  // namespace tarvel::views
