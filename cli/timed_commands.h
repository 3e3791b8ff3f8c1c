// Engine commands given on the command line at simulated times (--dispatch T:JSON), and running a
// simulation through them: shared by the commands that run the live engine.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "args.h"
#include "engine/engine_command.h"
#include "engine/simulation.h"
#include "json/json.h"

namespace tarvel::cli {

struct TimedCommand {
  double atS = 0;
  engine::EngineCommand command;
};

// A number of seconds ≥ 0, the whole text.
bool parseSeconds(const std::string& text, double& out);
// "T:JSON": the time in simulated seconds and the command as a JSON object.
bool parseDispatch(const std::string& text, TimedCommand& out, std::string& error);
// Every --dispatch in time order; false after saying why on err (bad text, or a time at or after
// the end of the run, where the command would never act).
bool readDispatches(const ParsedArgs& args, double untilS, std::vector<TimedCommand>& out, std::ostream& err);
// Advances to untilS in whole ticks, applying each command at its time; the events of every
// advance go to onEvent.
void runTimed(engine::Simulation& sim, std::vector<TimedCommand> commands, double untilS,
              const std::function<void(const Json&)>& onEvent);

}  // namespace tarvel::cli
