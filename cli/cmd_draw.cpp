// tarvel draw: the panel drawing of a project as an SVG file, as the editor shows the board (light,
// without grips, hit areas or handles), optionally as Live shows it after a stretch of simulated
// time with engine commands injected.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "canvas/board_scene.h"
#include "cli_io.h"
#include "cli_project.h"
#include "engine/simulation.h"
#include "timed_commands.h"

namespace tarvel::cli {

int runDraw(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  // --dispatch is the only repeatable option, collected in order; --curves is a flag.
  const auto parsed = parseArgs(argv, {{"-o"}, {"--live"}, {"--dispatch", true, true}, {"--lang"}, {"--locales"},
                                       {"--curves", false}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  const auto output = args.value("-o");
  // -o is required because the SVG is only ever written to a file; stdout receives just the output
  // path.
  if (args.positional.size() != 1 || !output) {
    err << "Usage: tarvel draw FILE -o OUT.svg [--live S] [--dispatch T:JSON]... [--lang L] [--curves]\n";
    return 2;
  }
  double liveS = 0;
  const bool live = args.has("--live");
  // Parsed only when given, so liveS stays 0 without --live.
  if (auto s = args.value("--live"); s && !parseSeconds(*s, liveS)) {
    err << "--live takes a number of seconds \u2265 0, got " << *s << '\n';
    return 2;
  }
  // Refused before any file is read, since dispatches need a running simulation.
  if (!live && !args.all("--dispatch").empty()) {
    err << "--dispatch needs --live: commands act on the running engine\n";
    return 2;
  }
  std::vector<TimedCommand> commands;
  // Dispatches are parsed before the catalogues and project file are read, so a malformed one
  // fails fast with exit 2.
  if (!readDispatches(args, liveS, commands, err)) return 2;

  std::string lang;
  i18n::Messages messages;
  if (!loadCommandMessages(args, lang, messages, err)) return 2;
  auto document = std::make_shared<Document>();
  if (!readProjectFile(args.positional[0], readerMessageSource(messages, lang), *document, err)) return 1;

  canvas::SceneOptions options;
  options.messages = &messages;
  options.wireStyle = args.has("--curves") ? canvas::WireStyle::Curve : canvas::WireStyle::Orthogonal;
  engine::SimulationResult built;
  if (live) {
    // The simulation runs on the same shared document that the scene is drawn from.
    built = engine::Simulation::create(document);
    if (!built.simulation) {
      err << built.error << '\n';
      return 1;
    }
    // Events the engine emits while running are ignored; only the final snapshot is drawn.
    runTimed(*built.simulation, std::move(commands), liveS, [](const Json&) {});
    options.edit = false;
    // options.live points into the simulation held by `built`, which stays alive until the scene
    // is built below.
    options.live = &built.simulation->snapshot();
  }
  // Written atomically: on failure any earlier file at the output path is left as it was.
  if (auto error = writeFileAtomically(*output, canvas::writeSvg(canvas::buildScene(*document, options)))) {
    err << *error << '\n';
    return 1;
  }
  out << *output << '\n';
  return 0;
}

}  // namespace tarvel::cli
