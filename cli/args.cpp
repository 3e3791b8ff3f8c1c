// Parsing of a command's arguments against its declared options.
#include "args.h"

namespace tarvel::cli {

// Walks argv once, left to right. The first refusal returns at once with ok still false and error
// set, so whatever was parsed before it must not be used.
ArgsResult parseArgs(const std::vector<std::string>& argv, const std::vector<OptionSpec>& options) {
  ArgsResult r;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // A lone "-" and anything not starting with '-' is positional; after "--" every item is, even
    // "-x".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      r.args.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inlineValue;
    // Only long options split at the first '='. "--lang=de" gives name "--lang" and value "de",
    // "--x=a=b" gives value "a=b", and "-o=x" stays whole and is refused as unknown.
    if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name = a.substr(0, eq);
      inlineValue = a.substr(eq + 1);
    }
    const OptionSpec* spec = nullptr;
    for (const auto& o : options)
      if (o.name == name) spec = &o;
    if (!spec) {
      r.error = "Unknown option: " + name;
      return r;
    }
    // has() is true once the name has any stored value, so a second non-repeatable occurrence is
    // refused.
    if (!spec->repeatable && r.args.has(name)) {
      r.error = "Option given twice: " + name;
      return r;
    }
    if (!spec->takesValue) {
      if (inlineValue) {
        r.error = "Option takes no value: " + name;
        return r;
      }
      // A flag stores an empty value so that has() sees it.
      r.args.values[name].push_back("");
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argv.size()) {
        r.error = "Option needs a value: " + name;
        return r;
      }
      // The next item is taken even if it starts with '-': "-o --json" stores "--json" as the
      // value.
      inlineValue = argv[++i];
    }
    r.args.values[name].push_back(*inlineValue);
  }
  r.ok = true;
  return r;
}

}  // namespace tarvel::cli
