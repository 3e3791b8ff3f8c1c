// tarvel simulate: runs the live engine on a project file for a stretch of simulated time and
// prints the final snapshot (or the journal of the run), with engine commands injected at given times.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "journal_output.h"
#include "timed_commands.h"
#include "engine/engine_command.h"
#include "engine/simulation.h"
#include "json/json.h"
#include "views/live_journal.h"
#include "views/live_names.h"
#include "views/no_supply.h"

namespace tarvel::cli {

using engine::Simulation;

int runSimulate(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--seconds"}, {"--scenario"}, {"--dispatch", true, true}, {"--events", false},
                                       {"--tick"}, {"--journal", false}, {"--explain", false},
                                       {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel simulate FILE [--seconds S] [--scenario ID] [--dispatch T:JSON]... [--events] [--tick S] "
           "[--journal [--explain]] [--lang L]\n";
    return 2;
  }
  const bool journal = args.has("--journal");
  if (args.has("--explain") && !journal) {
    err << "--explain goes with --journal\n";
    return 2;
  }
  std::string lang;
  i18n::Messages messages;
  if (journal && !loadCommandMessages(args, lang, messages, err)) return 2;
  double untilS = 0;
  if (auto s = args.value("--seconds"); s && !parseSeconds(*s, untilS)) {
    err << "--seconds takes a number of seconds \u2265 0, got " << *s << '\n';
    return 2;
  }
  std::vector<TimedCommand> commands;
  if (!readDispatches(args, untilS, commands, err)) return 2;

  // Engine options go through the engine's own check, which gives the refusal its wording.
  Json options = Json::object();
  if (auto tick = args.value("--tick")) {
    char* end = nullptr;
    const double v = std::strtod(tick->c_str(), &end);
    options["tickS"] = (end && *end == '\0' && !tick->empty()) ? Json(v) : Json(*tick);
  }
  const auto engineOptions = engine::readSimulationOptions(options);
  if (!engineOptions.ok) {
    err << engineOptions.error << '\n';
    return 1;
  }

  // The file is read as the editor opens one: bounded, decoded as a browser decodes it.
  auto document = std::make_shared<Document>();
  if (!readProjectFile(args.positional[0], MessageSource{}, *document, err)) return 1;

  auto built = Simulation::create(std::move(document), engineOptions.options);
  if (!built.simulation) {
    err << built.error << '\n';
    return 1;
  }
  Simulation& sim = *built.simulation;
  if (auto scenario = args.value("--scenario")) {
    if (auto error = sim.loadScenario(*scenario)) {
      err << *error << '\n';
      return 1;
    }
  }

  const bool printEvents = args.has("--events");
  std::vector<Json> events;
  runTimed(sim, std::move(commands), untilS, [&](const Json& e) {
    if (printEvents) err << writeJson(e) << '\n';
    events.push_back(e);
  });

  if (journal) {
    const views::LiveNames names(sim.document(), messages);
    Json list = Json::array();
    for (const Json& e : events) list.push_back(e);
    writeJournal(views::journalJson(list, names), out);
    if (args.has("--explain")) writeNoSupply(views::noSupplyTexts(views::noSupplyCodes(sim), names), out);
    return 0;
  }

  engine::Snapshot final = sim.snapshot();
  final.events = std::move(events);
  out << engine::writeSnapshot(final) << '\n';
  return 0;
}

}  // namespace tarvel::cli
