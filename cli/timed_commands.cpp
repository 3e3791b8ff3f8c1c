/*
 * Turns --dispatch T:JSON options into engine commands stamped with simulated times, and drives a
 * Simulation through them. readDispatches checks every option with parseDispatch, refuses times at
 * or past the end of the run and sorts the rest by time. runTimed then advances in whole ticks to
 * each command's time, dispatches it, and finally advances to the end, handing the snapshot events
 * of each advance to a callback. runTimed relies on that sorted order, since an earlier time than
 * the clock is skipped rather than rewound.
 */
#include "timed_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "json/json.h"

namespace tarvel::cli {

// strtod must consume the whole text: "2.5" and "1e2" pass, "5s" fails on the trailing s, "inf"
// and "nan" parse but fail isfinite, and negatives fail the last test.
bool parseSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// Splits at the first colon only, so colons inside the JSON part stay with the JSON.
bool parseDispatch(const std::string& text, TimedCommand& out, std::string& error) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || !parseSeconds(text.substr(0, colon), out.atS)) {
    error = "--dispatch takes T:JSON with T a number of seconds \u2265 0, got " + text;
    return false;
  }
  // A parse failure and JSON that readEngineCommand does not accept as a command both end in the
  // same error below.
  auto parsed = parseJson(text.substr(colon + 1));
  std::optional<engine::EngineCommand> command;
  if (parsed.ok) command = engine::readEngineCommand(parsed.value);
  if (!command) {
    error = "--dispatch takes a command as a JSON object with a \"type\", got " + text.substr(colon + 1);
    return false;
  }
  out.command = std::move(*command);
  return true;
}

bool readDispatches(const ParsedArgs& args, double untilS, std::vector<TimedCommand>& out, std::ostream& err) {
  for (const auto& text : args.all("--dispatch")) {
    TimedCommand c;
    std::string error;
    if (!parseDispatch(text, c, error)) {
      err << error << '\n';
      return false;
    }
    // A command is applied at the start of the tick after it is queued: one queued when the run
    // ends would never act.
    if (c.atS >= untilS) {
      err << "--dispatch at " << formatNumber(c.atS) << " s: the run ends at " << formatNumber(untilS)
          << " s, so the command would never be applied\n";
      return false;
    }
    out.push_back(std::move(c));
  }
  // A stable sort keeps command-line order for equal times, so two commands given for the same
  // second are dispatched in the order they were written.
  std::stable_sort(out.begin(), out.end(), [](const TimedCommand& a, const TimedCommand& b) { return a.atS < b.atS; });
  return true;
}

void runTimed(engine::Simulation& sim, std::vector<TimedCommand> commands, double untilS,
              const std::function<void(const Json&)>& onEvent) {
  const double tick = sim.options().tickS;
  // Runs whole ticks up to the time t (nothing when less than half a tick remains).
  auto runTo = [&](double t) {
    // Rounds to the nearest whole tick. With a 0.05 s tick and 0.12 s to go, 2.4 + 0.5 floors to 2
    // ticks (0.1 s); with 0.02 s to go, 0.9 floors to 0 and nothing runs, so a command lands
    // within half a tick of its time.
    const double ticks = std::floor((t - sim.timeS()) / tick + 0.5);
    if (ticks < 1) return;
    sim.advance(ticks * tick);
    for (const Json& e : sim.snapshot().events) onEvent(e);
  };
  for (auto& c : commands) {
    runTo(c.atS);
    sim.dispatch(std::move(c.command));
  }
  runTo(untilS);
}

}  // namespace tarvel::cli
