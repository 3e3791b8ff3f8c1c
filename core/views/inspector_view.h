// The inspector's content for the current selection, worded in the interface language: titles,
// values, choices, the editable parameters with their custom markers and catalog values, and every
// action as the command it runs with its dry-run verdict. The page renders the rows generically.
#pragma once

#include "catalog/catalog.h"
#include "document/document.h"
#include "editing/command_table.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// selection: [{id, kind}]; diagnostics: the design check's findings ([{code, level, targets}], or
// null when none are known), or {findings, blank?} where blank is the slug of the blanking plate
// picked in the palette (a rail then offers to fill its free modules with it). Answers {kind, title?, id?, rows: [...]}; a row is one of
//   {type: text, label, value}                       a value shown as it is
//   {type: note, text, tone?: hint|warning}
//   {type: list, label, items: [text]}
//   {type: input|number, id, label, value, …, action}  typed values go into the action's args at
//                                                   `bind` (a list of keys)
//   {type: choice, id, label, value, options: [{value, label, action}]}
//   {type: field, path, label, unit, input: choice|number, value, options?, min?, max?, step?,
//    hint?, custom, inCatalog?, customOption?, action}   an editable parameter
//   {type: button, id, label, danger?, action}
// An action is {command, args, bind?, ok, reason?, key?} (a dry run against the document) or
// {view} for what the page does itself (saveBlock).
Json inspectorModel(const Document& document, const editing::CommandContext& context, const Catalog& catalog,
                    const Json& selection, const Json& diagnostics, const i18n::Messages& messages);

}  // namespace tarvel::views
