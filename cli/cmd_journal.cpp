// tarvel journal: engine events (a list, or a snapshot holding them) worded as the live journal
// words them, in the language asked for; and the journal printing shared with tarvel simulate.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_io.h"
#include "cli_project.h"
#include "journal_output.h"
#include "canvas/board_view_texts.h"
#include "document/read_document.h"
#include "views/live_journal.h"
#include "views/live_names.h"

namespace tarvel::cli {

void writeJournal(const Json& entries, std::ostream& out) {
  for (const Json& e : entries) {
    out << canvas::formatDuration(e.value("timeS", 0.0)) << ' ' << e.value("level", std::string()) << ' '
        << e.value("title", std::string()) << '\n';
    const std::string detail = e.value("detail", std::string());
    if (!detail.empty()) out << "  " << detail << '\n';
  }
}

void writeNoSupply(const Json& texts, std::ostream& out) {
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    out << it.key() << ": " << it->value("short", std::string()) << '\n';
    out << "  " << it->value("hint", std::string()) << '\n';
  }
}

int runJournal(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 2) {
    err << "Usage: tarvel journal FILE EVENTS.json [--lang uk|en|de|pl] [--json] [--locales DIR]\n";
    return 2;
  }
  i18n::Messages messages;
  int code = 0;
  const auto opened = openCommandProject(args, messages, err, code);
  if (!opened) return code;
  const Document& document = *opened;

  // Events files are what the tool itself writes: bounded like a project file.
  const std::string& eventsPath = args.positional[1];
  const FileRead file = readFileBounded(eventsPath, kMaxDocumentFileBytes);
  if (!file.ok) {
    err << file.error << '\n';
    return 1;
  }
  if (file.size > kMaxDocumentFileBytes) {
    err << eventsPath << ": the file is too large\n";
    return 1;
  }
  JsonParseResult events = parseJson(file.bytes);
  // A snapshot (what tarvel simulate prints) carries its events; a list is taken as it is.
  if (events.ok && events.value.is_object() && events.value.contains("events")) {
    events.value = Json(events.value["events"]);
  }
  if (!events.ok || !events.value.is_array()) {
    err << args.positional[1] << ": not a list of events (a JSON array, or a snapshot with \"events\")\n";
    return 1;
  }
  const views::LiveNames names(document, messages);
  const Json entries = views::journalJson(events.value, names);
  if (args.has("--json")) {
    out << writeJson(entries, 2) << '\n';
  } else {
    writeJournal(entries, out);
  }
  return 0;
}

}  // namespace tarvel::cli
