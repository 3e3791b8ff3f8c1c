// tarvel export single-line: the single-line diagram of a project as the SVG file the dialog
// downloads, the print page, or the laid-out model as JSON.
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "catalog/catalog.h"
#include "cli_io.h"
#include "cli_project.h"
#include "json/json.h"
#include "outputs/single_line_export.h"

namespace tarvel::cli {

// --format has no default; leaving it out is a usage error.
int runExportSingleLine(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--format"}, {"-o"}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  const std::string format = args.value("--format").value_or("");
  // The format is checked before any catalogue or project file is read.
  if (args.positional.size() != 1 || (format != "svg" && format != "html" && format != "json")) {
    err << "Usage: tarvel export single-line FILE --format svg|html|json [-o OUT] [--lang L]\n";
    return 2;
  }
  i18n::Messages messages;
  int exitCode = 0;
  const auto document = openCommandProject(args, messages, err, exitCode);
  if (!document) return exitCode;

  // Devices are looked up by slug in the built-in catalog only.
  const outputs::CatalogLookup catalog = [](std::string_view slug) { return builtinCatalog().find(slug); };
  std::string bytes;
  // Only the JSON form gets a trailing newline; SVG and HTML are written as returned.
  if (format == "svg") bytes = outputs::singleLineExportSvg(*document, messages, catalog);
  else if (format == "html") bytes = outputs::singleLinePrintPage(*document, messages, catalog);
  else bytes = writeJson(outputs::singleLineModelJson(*document), 2) + "\n";

  // With -o, the bytes go to the file and stdout gets only the path; without it, the bytes go to
  // stdout.
  if (const auto output = args.value("-o")) {
    if (auto error = writeFileAtomically(*output, bytes)) {
      err << *error << '\n';
      return 1;
    }
    out << *output << '\n';
    return 0;
  }
  out << bytes;
  return 0;
}

}  // namespace tarvel::cli
