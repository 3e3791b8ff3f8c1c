// tarvel export spec: the parts list as CSV (either tab), an XLSX workbook with both tabs, the
// clipboard text, or its whole model as JSON.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "catalog/catalog.h"
#include "cli_io.h"
#include "cli_project.h"
#include "outputs/spec_export.h"

namespace tarvel::cli {
namespace {

// Upper bound for the catalog overlay file: 32 << 20 = 33,554,432 bytes. exportCatalog also checks
// the size reported after the read against it, so an oversized file is refused either way.
constexpr std::uintmax_t kMaxOverlayBytes = 32u << 20;

// Printed after an argument error, or when FILE, --format or --tab is missing or invalid; each of
// those cases exits with 2.
constexpr const char* kSpecUsage =
    "Usage: tarvel export spec FILE --format csv|xlsx|text|json [--tab purchase|devices] [--columns KEYS]\n"
    "                          [--catalog OVERLAY.json] [--lang L] [-o OUT]\n";

// KEYS: device columns separated by commas, in any order; the table keeps its own order.
bool parseColumns(const std::string& text, std::vector<std::string>& columns, std::ostream& err) {
  // Keys are collected before `columns` is touched. A bad key returns false and leaves the
  // caller's defaults in place.
  std::vector<std::string> wanted;
  std::stringstream in(text);
  for (std::string key; std::getline(in, key, ',');) {
    // Empty pieces from ",,", a leading comma or a trailing comma are skipped rather than refused.
    if (key.empty()) continue;
    if (!outputs::findDeviceColumn(key)) {
      err << "--columns: unknown column " << key << " (columns: n, group, designation, name, rating, tag, text, "
          << "bottom, lines, cable, ratedA, phases)\n";
      return false;
    }
    wanted.push_back(key);
  }
  // Text made only of commas, such as "," or ",,", leaves nothing wanted and is refused.
  if (wanted.empty()) {
    err << "--columns needs at least one column\n";
    return false;
  }
  // The output follows kDeviceColumns' order, not the order typed. The inner break adds each table
  // column at most once, so "tag,n,tag" yields two columns, in table order.
  columns.clear();
  for (const auto& c : outputs::kDeviceColumns) {
    for (const auto& w : wanted) {
      if (w == c.key) {
        columns.emplace_back(c.key);
        break;
      }
    }
  }
  return true;
}

// The built-in catalog, with the service's answer laid over it when one is given. A damaged overlay
// leaves the built-in catalog (which holds no prices) and says so.
Catalog exportCatalog(const std::optional<std::string>& overlayPath, std::ostream& err) {
  // A reference to the shared built-in catalog; returning it copies it into the result.
  const Catalog& builtin = builtinCatalog();
  // Without --catalog the built-in catalog is used as it is, with no warning.
  if (!overlayPath) return builtin;
  const FileRead file = readFileBounded(*overlayPath, kMaxOverlayBytes);
  // Both a failed read and an oversized file only warn. The export still runs on the built-in
  // catalog, and the command's exit code is unaffected.
  if (!file.ok || file.size > kMaxOverlayBytes) {
    err << "warning: catalog overlay " << *overlayPath << " not read ("
        << (file.ok ? "too large" : file.error) << "): built-in catalog, no catalog prices\n";
    return builtin;
  }
  // The overlay text is laid over the built-in catalog; a refused overlay yields ok == false and
  // an error text.
  CatalogOverlay overlay = overlayCatalog(builtin, std::string_view(file.bytes));
  if (!overlay.ok) {
    err << "warning: catalog overlay " << *overlayPath << " refused (" << overlay.error
        << "): built-in catalog, no catalog prices\n";
    return builtin;
  }
  // Moves the merged catalog out of the overlay result instead of copying it.
  return std::move(overlay.catalog);
}

}  // namespace

// Exit codes: 2 for bad arguments or columns, whatever openCommandProject sets when the project
// will not open, 1 when the output file cannot be written, and 0 otherwise.
int runExportSpec(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--format"}, {"--tab"}, {"--columns"}, {"--catalog"}, {"--lang"},
                                       {"--locales"}, {"-o"}});
  if (!parsed.ok) {
    err << parsed.error << '\n' << kSpecUsage;
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  const std::string format = args.value("--format").value_or("");
  // --tab defaults to "purchase" and is validated for every format, but only the CSV branch reads
  // it.
  const std::string tab = args.value("--tab").value_or("purchase");
  if (args.positional.size() != 1 || (format != "csv" && format != "xlsx" && format != "text" && format != "json") ||
      (tab != "purchase" && tab != "devices")) {
    err << kSpecUsage;
    return 2;
  }
  const auto output = args.value("-o");
  // XLSX bytes are never written to the text stream, so an XLSX export without -o is a usage
  // error.
  if (format == "xlsx" && !output) {
    err << "An XLSX workbook is binary: name the file with -o OUT.xlsx\n";
    return 2;
  }
  // These columns feed the devices sheet, the workbook and the JSON model; the purchase CSV and
  // the text output do not use them.
  std::vector<std::string> columns = outputs::defaultDeviceColumns();
  if (auto text = args.value("--columns"); text && !parseColumns(*text, columns, err)) return 2;

  i18n::Messages messages;
  int exitCode = 0;
  const auto document = openCommandProject(args, messages, err, exitCode);
  if (!document) return exitCode;
  // The catalog is loaded only after the project opened, so a bad project fails before any overlay
  // warning is printed.
  const Catalog catalog = exportCatalog(args.value("--catalog"), err);

  const outputs::SpecView view = outputs::buildSpecView(*document, catalog, messages);
  std::string bytes;
  if (format == "csv") {
    bytes = outputs::sheetCsv(tab == "devices" ? outputs::devicesSheet(view, columns, messages)
                                                : outputs::purchaseSheet(view, messages),
                              messages);
  } else if (format == "xlsx") {
    bytes = outputs::specWorkbook(view, columns, messages);
  } else if (format == "text") {
    bytes = outputs::specText(view, document->meta.name, messages) + "\n";
  } else {
    Json model = outputs::specViewJson(view, messages);
    // The JSON model also carries the export file name and the device columns in effect, whether
    // default or from --columns.
    model["fileName"] = outputs::specFileName(document->meta.name, messages);
    model["columns"] = columns;
    bytes = writeJson(model, 2) + "\n";
  }
  if (!output) {
    out << bytes;
    return 0;
  }
  // writeFileAtomically returns an error text only on failure. On success, out gets the output
  // path instead of the bytes.
  if (auto error = writeFileAtomically(*output, bytes)) {
    err << *error << '\n';
    return 1;
  }
  out << *output << '\n';
  return 0;
}

}  // namespace tarvel::cli
