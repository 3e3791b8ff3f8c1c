// tarvel copy: prints the clipboard entry the editor keeps when the user copies a device, an
// appliance or a plan point, as one line of JSON that `tarvel apply FILE Paste` takes back.
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "editing/clipboard.h"
#include "editing/command_texts.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::cli {

int runCopy(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  ArgsResult r = parseArgs(argv, {{"--lang"}, {"--locales"}});
  if (!r.ok) {
    err << r.error << '\n';
    return 2;
  }
  const ParsedArgs& args = r.args;
  if (args.positional.size() != 3) {
    err << "Usage: tarvel copy FILE device|appliance|fixture ID [--lang uk|en|de|pl] [--locales DIR]\n";
    return 2;
  }
  i18n::Messages messages;
  int code = 0;
  const auto document = openCommandProject(args, messages, err, code);
  if (!document) return code;

  const auto entry = editing::clipboardEntry(*document, {args.positional[2], args.positional[1]});
  if (!entry) {
    err << editing::CommandTexts(messages).t("clipboard.notCopyable").text << '\n';
    return 1;
  }
  out << writeJson(*entry) << '\n';
  return 0;
}

}  // namespace tarvel::cli
