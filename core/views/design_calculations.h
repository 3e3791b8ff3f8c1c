// The design calculation as the editor's table and `tarvel calc` show it: one row per circuit,
// every figure with the formula and the inputs it came from, the reasons a figure is missing, and
// the findings about the row; as JSON, as a text table and as CSV.
#pragma once

#include <memory>
#include <string>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// {ok: true, nominalV, columns: [{key, title}], rows: [...], findings: [{level, code, params,
// targets, message}]} or {ok: false, error} when the engine cannot build the board. A row:
// {line, name, status: ok | partial | skipped, gaps: [{code, params, message}], device,
// deviceKind, curve, ratedA, phases, feeder, cable {cores, crossSectionMm2, lengthM, text}, source,
// upstream, findings: [codes], values: {<column>: {value, formula, inputs}}, cells: [the text of
// each column as the table prints it]}.
Json designCalculations(std::shared_ptr<const Document> document, const i18n::Messages& messages);
std::string designCalculationsJson(std::shared_ptr<const Document> document, const i18n::Messages& messages);

// The rows as an aligned text table with a header, numbers in the interface language.
std::string calculationsTable(const Json& calculations, const i18n::Messages& messages);
// The rows as CSV: a byte-order mark, CR LF line ends, a semicolon between fields where the
// interface language writes a decimal comma (else a comma), fields quoted when they hold the
// separator, a quote or a line break.
std::string calculationsCsv(const Json& calculations, const i18n::Messages& messages);

}  // namespace tarvel::views
