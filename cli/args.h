// Command-line arguments of one tool command: positionals and declared options, refused as a value
// when an option is unknown or lacks its value.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::cli {

struct OptionSpec {
  std::string name;       // "--lang", "-o"
  bool takesValue = true;
  bool repeatable = false;
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> values;  // option → its values in order

  bool has(const std::string& name) const { return values.count(name) > 0; }
  std::optional<std::string> value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
  }
  const std::vector<std::string>& all(const std::string& name) const {
    static const std::vector<std::string> none;
    auto it = values.find(name);
    return it == values.end() ? none : it->second;
  }
};

struct ArgsResult {
  bool ok = false;
  ParsedArgs args;
  std::string error;
};

// "--name value" and "--name=value" are both accepted; "--" ends the options.
ArgsResult parseArgs(const std::vector<std::string>& argv, const std::vector<OptionSpec>& options);

}  // namespace tarvel::cli
