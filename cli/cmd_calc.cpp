// tarvel calc: the design calculation of a project, one row per circuit: as a table, as JSON (the
// model the editor's table shows) or as CSV for a spreadsheet.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "views/design_calculations.h"
#include "json/json.h"

namespace tarvel::cli {

int runCalc(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--csv", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1 || (args.has("--json") && args.has("--csv"))) {
    err << "Usage: tarvel calc FILE [--json | --csv] [--lang uk|en|de|pl] [--locales DIR]\n";
    return 2;
  }
  i18n::Messages messages;
  int code = 0;
  const auto document = openCommandProject(args, messages, err, code);
  if (!document) return code;
  const Json calc = views::designCalculations(document, messages);
  if (!calc["ok"].get<bool>()) {
    err << calc["error"].get<std::string>() << '\n';
    return 1;
  }
  if (args.has("--json")) {
    out << writeJson(calc, 2) << '\n';
  } else if (args.has("--csv")) {
    out << views::calculationsCsv(calc, messages);
  } else {
    out << views::calculationsTable(calc, messages);
    for (const Json& f : calc["findings"]) {
      out << f["level"].get<std::string>() << ' ' << f["code"].get<std::string>() << ": "
          << f["message"].get<std::string>() << '\n';
    }
  }
  return 0;
}

}  // namespace tarvel::cli
