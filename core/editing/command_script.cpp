// Command scripts (see command_script.h).
#include "editing/command_script.h"

namespace tarvel::editing {

std::vector<ScriptLine> scriptLines(std::string_view text) {
  std::vector<ScriptLine> lines;
  std::size_t number = 0;
  // Lines are numbered from 1, and blank and comment lines are counted too, so the numbers match
  // the script as written. A trailing newline adds no empty last line, because the loop stops once
  // start passes the end.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Only a # that is first after trimming makes a comment. A # later in the line stays part of
    // the JSON text.
    if (line.empty() || line.front() == '#') continue;
    lines.push_back({number, line});
  }
  return lines;
}

ScriptCommand readScriptCommand(const Json& entry) {
  ScriptCommand out;
  if (!entry.is_object()) return out;
  const auto command = entry.find("command");
  const auto args = entry.find("args");
  // The size check allows no other keys. For example, {"command": "X", "note": 1} has size 2 but
  // no args, so it is not well formed.
  const bool wellFormed = command != entry.end() && command->is_string() && (args == entry.end() || args->is_object()) &&
                          entry.size() == (args != entry.end() ? 2u : 1u);
  // A malformed entry comes back with ok false, an empty name and empty args.
  if (!wellFormed) return out;
  out.ok = true;
  out.name = command->get<std::string>();
  if (args != entry.end()) out.args = *args;
  return out;
}

}  // namespace tarvel::editing
