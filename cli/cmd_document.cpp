// Project-file commands: validate, new, format.
#include <filesystem>
#include <ostream>

#include "args.h"
#include "cli_io.h"
#include "cli_project.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "json/json.h"

namespace tarvel::cli {
namespace {

// The tool speaks English unless asked; Ukrainian is the other built-in wording of the reader.
bool languageOf(const ParsedArgs& args, MessageSource& messages, std::ostream& err) {
  // Only "en" and "uk" are accepted. These commands load no catalogue files, so the MessageSource
  // carries only a language for the reader's built-in wording.
  const std::string lang = args.value("--lang").value_or("en");
  if (lang != "en" && lang != "uk") {
    err << "Unknown language: " << lang << " (en or uk)\n";
    return false;
  }
  messages.lang = lang;
  return true;
}

// The document's text to -o FILE, or to stdout without it.
int emit(const ParsedArgs& args, const std::string& text, std::ostream& out, std::ostream& err) {
  // Returns 0, or 1 after printing the write failure on err.
  return writeOutput(args.value("-o"), text, out, err);
}

// Exit code 2 marks wrong usage, as with a parse failure.
int usage(std::ostream& err, const char* text) {
  err << "Usage: tarvel " << text << '\n';
  return 2;
}

// Prints the parse error itself, so callers just return 2 when ok is false.
ArgsResult parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& options, std::ostream& err) {
  ArgsResult r = parseArgs(argv, options);
  if (!r.ok) err << r.error << '\n';
  return r;
}

}  // namespace

// Exit codes: 2 for bad options or language, 1 when the reader refuses the file, 0 after printing
// "ok".
int runValidate(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const ArgsResult r = parse(argv, {{"--lang"}}, err);
  if (!r.ok) return 2;
  if (r.args.positional.size() != 1) return usage(err, "validate FILE [--lang en|uk]");
  MessageSource messages;
  if (!languageOf(r.args, messages, err)) return 2;
  Document document;
  if (!readProjectFile(r.args.positional[0], messages, document, err)) return 1;
  out << "ok\n";
  return 0;
}

// NAME is passed through unchanged; the new document goes through the same writer as a saved
// project.
int runNew(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const ArgsResult r = parse(argv, {{"-o"}}, err);
  if (!r.ok) return 2;
  if (r.args.positional.size() != 1) return usage(err, "new NAME [-o FILE]");
  return emit(r.args, writeDocument(newDocument(r.args.positional[0])), out, err);
}

// The file is read completely before anything is written, and the write is atomic, so -o may name
// the input file itself.
int runFormat(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const ArgsResult r = parse(argv, {{"-o"}, {"--lang"}}, err);
  if (!r.ok) return 2;
  if (r.args.positional.size() != 1) return usage(err, "format FILE [-o OUT]");
  MessageSource messages;
  if (!languageOf(r.args, messages, err)) return 2;
  Document document;
  if (!readProjectFile(r.args.positional[0], messages, document, err)) return 1;
  return emit(r.args, writeDocument(document), out, err);
}

}  // namespace tarvel::cli
