// tarvel simulate: runs the live engine on a project file for a stretch of simulated time and
// prints the final snapshot, with engine commands injected at given times.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "engine/engine_command.h"
#include "engine/simulation.h"
#include "json/json.h"

namespace tarvel::cli {
namespace {

using engine::EngineCommand;
using engine::Simulation;

bool parseSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out) && out >= 0;
}

struct TimedCommand {
  double atS = 0;
  EngineCommand command;
};

// "T:JSON": the time in simulated seconds and the command as a JSON object.
bool parseDispatch(const std::string& text, TimedCommand& out, std::string& error) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || !parseSeconds(text.substr(0, colon), out.atS)) {
    error = "--dispatch takes T:JSON with T a number of seconds \u2265 0, got " + text;
    return false;
  }
  auto parsed = parseJson(text.substr(colon + 1));
  std::optional<EngineCommand> command;
  if (parsed.ok) command = engine::readEngineCommand(parsed.value);
  if (!command) {
    error = "--dispatch takes a command as a JSON object with a \"type\", got " + text.substr(colon + 1);
    return false;
  }
  out.command = std::move(*command);
  return true;
}

}  // namespace

int runSimulate(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--seconds"}, {"--scenario"}, {"--dispatch", true, true}, {"--events", false},
                                       {"--tick"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel simulate FILE [--seconds S] [--scenario ID] [--dispatch T:JSON]... [--events] [--tick S]\n";
    return 2;
  }
  double untilS = 0;
  if (auto s = args.value("--seconds"); s && !parseSeconds(*s, untilS)) {
    err << "--seconds takes a number of seconds \u2265 0, got " << *s << '\n';
    return 2;
  }
  std::vector<TimedCommand> commands;
  for (const auto& text : args.all("--dispatch")) {
    TimedCommand c;
    std::string error;
    if (!parseDispatch(text, c, error)) {
      err << error << '\n';
      return 2;
    }
    // A command is applied at the start of the tick after it is queued: one queued when the run
    // ends would never act.
    if (c.atS >= untilS) {
      err << "--dispatch at " << formatNumber(c.atS) << " s: the run ends at " << formatNumber(untilS)
          << " s, so the command would never be applied\n";
      return 2;
    }
    commands.push_back(std::move(c));
  }
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TimedCommand& a, const TimedCommand& b) { return a.atS < b.atS; });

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
  const double tick = sim.options().tickS;
  // Runs whole ticks up to the time t (nothing when less than half a tick remains).
  auto runTo = [&](double t) {
    const double ticks = std::floor((t - sim.timeS()) / tick + 0.5);
    if (ticks < 1) return;
    sim.advance(ticks * tick);
    for (const Json& e : sim.snapshot().events) {
      if (printEvents) err << writeJson(e) << '\n';
      events.push_back(e);
    }
  };
  for (auto& c : commands) {
    runTo(c.atS);
    sim.dispatch(std::move(c.command));
  }
  runTo(untilS);

  engine::Snapshot final = sim.snapshot();
  final.events = std::move(events);
  out << engine::writeSnapshot(final) << '\n';
  return 0;
}

}  // namespace tarvel::cli
