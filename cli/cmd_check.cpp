// tarvel check: the editor's static design check of a project, one finding per line (or as JSON,
// or as the report the editor sends the service for an assistant's draft), with exit code 1 when
// any finding is an error.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "views/design_check.h"
#include "views/draft_check.h"
#include "json/json.h"

namespace tarvel::cli {

int runCheck(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--report", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel check FILE [--json | --report] [--lang uk|en|de|pl] [--locales DIR]\n";
    return 2;
  }
  i18n::Messages messages;
  int code = 0;
  const auto document = openCommandProject(args, messages, err, code);
  if (!document) return code;
  const Json check = views::designCheck(document, messages);
  if (!check["ok"].get<bool>()) {
    err << check["error"].get<std::string>() << '\n';
    return 1;
  }
  if (args.has("--report")) {
    const Json report = views::draftCheckReport(document, messages);
    if (!report["ok"].get<bool>()) {
      err << report["error"].get<std::string>() << '\n';
      return 1;
    }
    out << writeJson(report["report"], 2) << '\n';
  } else if (args.has("--json")) {
    out << writeJson(check["findings"], 2) << '\n';
  } else {
    for (const Json& f : check["findings"]) {
      out << f["level"].get<std::string>() << ' ' << f["code"].get<std::string>() << ": "
          << f["message"].get<std::string>() << '\n';
    }
  }
  return check["counts"]["error"].get<int>() > 0 ? 1 : 0;
}

}  // namespace tarvel::cli
