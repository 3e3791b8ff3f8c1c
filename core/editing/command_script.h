// Command scripts: one command per line as {"command": NAME, "args": {...}}, blank lines and lines
// starting with # skipped. `tarvel apply --script` and the built-in templates read the same form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace tarvel::editing {

// What a malformed line is told.
inline constexpr std::string_view kScriptLineShape = R"(a line holds one JSON object: {"command": NAME, "args": {...}})";

// A line that holds something: its number from 1 and its text without surrounding blanks.
struct ScriptLine {
  std::size_t number = 0;
  std::string_view text;
};

// The lines of a script that are neither blank nor comments, in order. Views into `text`.
std::vector<ScriptLine> scriptLines(std::string_view text);

struct ScriptCommand {
  bool ok = false;  // false: the entry is not {"command": NAME} with an optional object "args"
  std::string name;
  Json args = Json::object();
};

// The command of one parsed line; nothing else may stand beside "command" and "args".
ScriptCommand readScriptCommand(const Json& entry);

}  // namespace tarvel::editing
