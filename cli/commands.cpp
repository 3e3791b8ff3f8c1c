// The command table and the tool's dispatch and help.
#include "commands.h"

#include <ostream>

namespace tarvel::cli {

// Handlers, one file per command or family of commands.
int runValidate(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runNew(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runFormat(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runTerminals(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runLayout(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runApply(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runCatalog(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runSimulate(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runLab(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runCheck(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runCalc(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runDraw(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runJournal(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runCopy(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runExport(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runInspect(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runRoutes(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runTemplates(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runTemplate(const std::vector<std::string>&, std::ostream&, std::ostream&);

// A function-local static, built on the first call and kept for the whole run; printHelp and
// runTool both walk it, so row order is the help order, and when two rows share a name the earlier
// one always wins dispatch.
const std::vector<Command>& commands() {
  // The string_view fields point at string literals, which live for the whole program, so the
  // views held in the table never dangle.
  static const std::vector<Command> table = {
      {"validate", "FILE [--lang en|uk]", "check a project file: prints ok or its first problem", runValidate},
      {"new", "NAME [-o FILE]", "write the empty project", runNew},
      {"format", "FILE [-o OUT]", "rewrite a project file as the editor writes it", runFormat},
      {"terminals", "FILE [--json]", "list every terminal and check every wire end (exit 1 when a wire fails)",
       runTerminals},
      {"layout", "FILE [--cabinets]",
       "print where rails, sources, bars, lines, frames, terminals and wires sit on the board drawing (JSON)",
       runLayout},
      {"apply", "FILE (COMMAND [JSON_ARGS] | --script SCRIPT) [-o OUT] [--lang uk|en|de|pl] [--locales DIR]",
       "run editing commands on a project: prints the refusal and exits 1 when one is refused", runApply},
      {"templates", "[--json] [--lang uk|en|de|pl]",
       "list the built-in templates: those the new-project dialog shows, then those opened by id only", runTemplates},
      {"template", "ID [-o FILE] [--lang uk|en|de|pl]",
       "build a built-in template into a project file, as the editor starts a project from it (exit 1 on a defect)",
       runTemplate},
      {"copy", "FILE device|appliance|fixture ID [--lang uk|en|de|pl] [--locales DIR]",
       "print the clipboard entry of a device, appliance or plan point (one JSON line, the entry Paste takes)",
       runCopy},
      {"inspect", "FILE KIND:ID... [--lang uk|en|de|pl] [--locales DIR]",
       "print what the inspector shows for the selection (device:qf1, source:grid…; none: the empty inspector) as JSON",
       runInspect},
      {"catalog", "[--search Q] [--lang L] [--category C] [--json] [--all]", "list the device catalog as the sidebar groups it; --all --json prints every entry", runCatalog},
      {"simulate",
       "FILE [--seconds S] [--scenario ID] [--dispatch T:JSON]... [--events] [--tick S] [--journal [--explain]] "
       "[--lang L]",
       "run the live engine for S simulated seconds and print the final snapshot (--journal: the journal instead; "
       "--explain: and why appliances that are on have no supply)",
       runSimulate},
      {"journal", "FILE EVENTS.json [--lang uk|en|de|pl] [--json]",
       "word engine events (a list, or a snapshot holding them) as the live journal does", runJournal},
      {"lab", "FILE [--duration 1h|6h|day|week] [--outage GRID,FIRST_S,OFF_S,ON_S] [--scenario ID] [--variants] [--json] [--lang L]",
       "run the energy lab over a stretch of time and print the summary (--variants: every saved variant side by side)",
       runLab},
      {"check", "FILE [--json | --report] [--lang uk|en|de|pl]",
       "the design check of a project: one finding per line (exit 1 when any is an error)", runCheck},
      {"calc", "FILE [--json | --csv] [--lang uk|en|de|pl]",
       "the design calculation: per circuit design current, voltage drop, fault currents against the release, "
       "selectivity",
       runCalc},
      {"routes", "FILE [--json] [--lang uk|en|de|pl]",
       "per circuit the cable length measured on the floor plan (or why there is none), its stored length, breaker "
       "and points; --json adds the routes",
       runRoutes},
      {"draw", "FILE -o OUT.svg [--live S] [--dispatch T:JSON]... [--lang L] [--curves]",
       "write the panel drawing as SVG; with --live, as Live shows it after S simulated seconds", runDraw},
      {"export",
       "single-line FILE --format svg|html|json [-o OUT] [--lang L] | spec FILE --format csv|xlsx|text|json "
       "[--tab purchase|devices] [--columns KEYS] [--catalog OVERLAY.json] [--lang L] [-o OUT]",
       "write an output of the project: the single-line diagram as SVG, as its print page, or its model as JSON; "
       "the parts list as CSV, an XLSX workbook (needs -o), text or its model as JSON",
       runExport},
  };
  return table;
}

namespace {

// Lists every row in table order as two lines, name and usage first and the summary indented six
// spaces below, e.g. "  new NAME [-o FILE]" then "      write the empty project".
void printHelp(std::ostream& out) {
  out << "tarvel: the Tarvel command-line tool\n\nUsage: tarvel COMMAND [ARGS]\n\nCommands:\n";
  for (const auto& c : commands()) {
    out << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
  }
}

}  // namespace

int runTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  // The empty test comes first so argv[0] is never read on an empty list; no command at all is bad
  // usage (help on err, exit 2), while an explicit request for help goes to out and exits 0.
  // Because these words are checked before the table, a row named "help", "-h" or "--help" could
  // never be reached.
  if (argv.empty() || argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
    printHelp(argv.empty() ? err : out);
    return argv.empty() ? 2 : 0;
  }
  // A plain linear scan with an exact, case-sensitive compare of the first word against each row's
  // name.
  for (const auto& c : commands()) {
    // The handler gets a fresh copy of the arguments after the command name, so "tarvel validate
    // a.json --lang uk" calls runValidate with {"a.json", "--lang", "uk"}; its return value
    // becomes the process exit code unchanged.
    if (c.name == argv[0]) return c.run(std::vector<std::string>(argv.begin() + 1, argv.end()), out, err);
  }
  // An unknown command uses exit code 2, the same code the handlers use for bad usage.
  err << "Unknown command: " << argv[0] << " (tarvel --help lists the commands)\n";
  return 2;
}

}  // namespace tarvel::cli
