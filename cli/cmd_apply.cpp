// tarvel apply: runs editing commands on a project file (one command, or a script of them, one per
// line) exactly as the editor runs them, and writes the result as the editor saves a project.
// Tests and templates build boards this way.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_io.h"
#include "cli_project.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/command_script.h"
#include "editing/command_table.h"
#include "editing/document_store.h"
#include "i18n/message_format.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::cli {
namespace {

constexpr const char* kUsage =
    "apply FILE COMMAND [JSON_ARGS] [-o OUT] [--lang uk|en|de|pl] [--locales DIR]\n"
    "       tarvel apply FILE --script SCRIPT [-o OUT] [--lang uk|en|de|pl] [--locales DIR]";

// A script larger than this is not something a person wrote.
constexpr std::uintmax_t kMaxScriptBytes = 64u << 20;

int usage(std::ostream& err) {
  err << "Usage: tarvel " << kUsage << '\n';
  return 2;
}

// Builds and runs one command; on refusal writes `where` and the reason and returns false.
bool runCommand(editing::DocumentStore& store, const editing::CommandContext& context, const std::string& name,
                const Json& args, const std::string& where, std::ostream& err) {
  const editing::BuiltCommand built = editing::buildCommand(name, args, store.document(), context);
  const editing::CommandResult r = built.ok() ? store.execute(*built.command) : built.error;
  if (r.ok) return true;
  err << where << r.reason << '\n';
  return false;
}

// The script form of editing/command_script.h. The first refusal stops the script and nothing is
// written.
int runScript(editing::DocumentStore& store, const editing::CommandContext& context, const std::string& path,
              std::ostream& err) {
  const FileRead file = readFileBounded(path, kMaxScriptBytes);
  if (!file.ok) {
    err << file.error << '\n';
    return 1;
  }
  if (file.size > kMaxScriptBytes) {
    err << path << ": the script is larger than 64 MB\n";
    return 1;
  }
  const std::string text = decodeUtf8Text(file.bytes);
  for (const editing::ScriptLine& line : editing::scriptLines(text)) {
    const std::string where = path + ":" + std::to_string(line.number) + ": ";
    const JsonParseResult parsed = parseJson(line.text);
    const editing::ScriptCommand command =
        parsed.ok ? editing::readScriptCommand(parsed.value) : editing::ScriptCommand{};
    if (!command.ok) {
      err << where << editing::kScriptLineShape << '\n';
      return 1;
    }
    if (!runCommand(store, context, command.name, command.args, where + command.name + ": ", err)) return 1;
  }
  return 0;
}

}  // namespace

int runApply(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  ArgsResult r = parseArgs(argv, {{"-o"}, {"--script"}, {"--lang"}, {"--locales"}});
  if (!r.ok) {
    err << r.error << '\n';
    return 2;
  }
  const ParsedArgs& args = r.args;
  const auto script = args.value("--script");
  const std::size_t n = args.positional.size();
  if (n == 0 || (script && n != 1) || (!script && (n < 2 || n > 3))) return usage(err);

  std::string lang;
  i18n::Messages messages;
  if (!loadCommandMessages(args, lang, messages, err)) return 2;

  Json commandArgs = Json::object();
  if (!script && n == 3) {
    JsonParseResult parsed = parseJson(args.positional[2]);
    if (!parsed.ok || !parsed.value.is_object()) {
      err << "JSON_ARGS must be a JSON object, e.g. '{\"railId\": \"r1\"}'\n";
      return 2;
    }
    commandArgs = std::move(parsed.value);
  }

  Document document;
  if (!readProjectFile(args.positional[0], readerMessageSource(messages, lang), document, err)) return 1;

  const editing::CommandTexts texts(messages);
  const editing::CommandContext context{texts, editing::builtinCatalogLookup()};
  editing::DocumentStore store(texts, std::move(document));
  if (script) {
    if (const int code = runScript(store, context, *script, err); code != 0) return code;
  } else if (!runCommand(store, context, args.positional[1], commandArgs, "", err)) {
    return 1;
  }

  const std::string text = writeDocument(store.document());
  return writeOutput(args.value("-o"), text, out, err);
}

}  // namespace tarvel::cli
