// tarvel inspect: what the editor's inspector shows for a selection of a project, as JSON: texts,
// values, choices, the editable parameters and every action with its dry-run verdict.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "catalog/catalog.h"
#include "editing/command_table.h"
#include "views/design_check.h"
#include "views/inspector_view.h"
#include "json/json.h"

namespace tarvel::cli {

int runInspect(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const char* usage = "Usage: tarvel inspect FILE KIND:ID... [--lang uk|en|de|pl] [--locales DIR]\n";
  const auto parsed = parseArgs(argv, {{"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.empty()) {
    err << usage;
    return 2;
  }
  // The selection as the page holds it: one {id, kind} per argument (device:qf1, source:grid).
  Json selection = Json::array();
  for (std::size_t i = 1; i < args.positional.size(); ++i) {
    const std::string& item = args.positional[i];
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) {
      err << "Not KIND:ID: " << item << '\n' << usage;
      return 2;
    }
    selection.push_back({{"id", item.substr(colon + 1)}, {"kind", item.substr(0, colon)}});
  }
  i18n::Messages messages;
  int code = 0;
  const auto document = openCommandProject(args, messages, err, code);
  if (!document) return code;
  const Json check = views::designCheck(document, messages);
  editing::CommandContext context{editing::CommandTexts(messages), editing::builtinCatalogLookup(),
                                  editing::builtinSpecLookup()};
  const Json model = views::inspectorModel(*document, context, builtinCatalog(), selection,
                                           check.value("ok", false) ? check["findings"] : Json(), messages);
  out << writeJson(model, 2) << '\n';
  return 0;
}

}  // namespace tarvel::cli
