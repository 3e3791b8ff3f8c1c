// The tool's commands: one table from name to handler, so usage, dispatch and tests agree.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

// A command reads its arguments (after the command name) and writes results to out, errors to err.
// It returns the process exit code: 0 success, 1 a refused input or a failed check, 2 bad usage.
using CommandFn = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct Command {
  std::string_view name;
  std::string_view usage;    // arguments, e.g. "FILE [--lang en|uk]"
  std::string_view summary;  // one line for the help text
  CommandFn run;
};

const std::vector<Command>& commands();

// Runs the whole tool as main() does, with argv[0] left out.
int runTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace tarvel::cli
