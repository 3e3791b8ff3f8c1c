// Settings from flags and environment (see settings.h).
#include "settings.h"

#include <charconv>
#include <filesystem>

namespace tarvel::server {
namespace {

// Succeeds only when the whole text is one decimal int inside [minValue, maxValue]; "80x" fails
// because ptr stops before the x, "" fails in from_chars, and out is left untouched on any
// failure, so the setting keeps its default.
bool parseInt(const std::string& text, int minValue, int maxValue, int& out) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  if (value < minValue || value > maxValue) return false;
  out = value;
  return true;
}

// Only these exact lowercase spellings count; "True" or " 1" are rejected.
bool parseBool(const std::string& text, bool& out) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") {
    out = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "no" || text == "off") {
    out = false;
    return true;
  }
  return false;
}

// "floor_plan=1,photo_import=0"
bool parseFeatures(const std::string& text, std::map<std::string, bool>& features) {
  std::size_t start = 0;
  // The <= lets the item after the last comma be read; the empty items made by ",," or a trailing
  // comma are skipped, so "a=1,,b=0," sets a on and b off.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    // An item without '=' or with an empty name rejects the whole text, though items before it
    // have already been written into features.
    if (eq == std::string::npos || eq == 0) return false;
    bool on = false;
    if (!parseBool(item.substr(eq + 1), on)) return false;
    // Names merge into the defaults: defaults not named keep their values, and when a name repeats
    // the later item wins.
    features[item.substr(0, eq)] = on;
  }
  return true;
}

struct Option {
  const char* flag;
  const char* env;
  bool takesValue;
};

// Environment variables are applied in this order; each flag listed here also needs its branch in
// apply, or reading its variable fails with "unknown option".
const Option kOptions[] = {
    {"--listen", "TARVEL_LISTEN", true},
    {"--port", "TARVEL_PORT", true},
    {"--db", "TARVEL_DB", true},
    {"--mail-dir", "TARVEL_MAIL_DIR", true},
    {"--web-root", "TARVEL_WEB_ROOT", true},
    {"--public-url", "TARVEL_PUBLIC_URL", true},
    {"--secure-cookies", "TARVEL_SECURE_COOKIES", true},
    {"--catalog", "TARVEL_CATALOG", true},
    {"--features", "TARVEL_FEATURES", true},
    {"--history-days", "TARVEL_HISTORY_DAYS", true},
    {"--photo-max-bytes", "TARVEL_PHOTO_MAX_BYTES", true},
    {"--version-window", "TARVEL_VERSION_WINDOW", true},
};

// Returns an empty string on success, else the message; environment values and flags both pass
// through here, so each source gets the same checks.
std::string apply(Settings& s, const std::string& flag, const std::string& value) {
  if (flag == "--listen") {
    if (value.empty()) return "--listen needs an address";
    s.listenAddress = value;
  } else if (flag == "--port") {
    if (!parseInt(value, 0, 65535, s.port)) return "--port needs a number from 0 to 65535";
  } else if (flag == "--db") {
    if (value.empty()) return "--db needs a file path";
    s.databasePath = value;
  } else if (flag == "--mail-dir") {
    if (value.empty()) return "--mail-dir needs a folder";
    s.mailDir = value;
  } else if (flag == "--web-root") {
    // webRoot, publicUrl and catalogFile take an empty value from a flag such as "--web-root=",
    // which brings back their default meaning.
    s.webRoot = value;
  } else if (flag == "--public-url") {
    std::string url = value;
    while (!url.empty() && url.back() == '/') url.pop_back();
    s.publicUrl = url;
  } else if (flag == "--secure-cookies") {
    if (!parseBool(value, s.secureCookies)) return "--secure-cookies needs 1 or 0";
  } else if (flag == "--catalog") {
    s.catalogFile = value;
  } else if (flag == "--features") {
    if (!parseFeatures(value, s.features)) return "--features needs name=1,name=0,...";
  } else if (flag == "--history-days") {
    if (!parseInt(value, 1, 36500, s.historyDays)) return "--history-days needs a number of days";
  } else if (flag == "--version-window") {
    if (!parseInt(value, 0, 86400, s.versionCoalesceS)) return "--version-window needs a number of seconds from 0 to 86400";
  } else if (flag == "--photo-max-bytes") {
    if (!parseInt(value, 1024, 64 * 1024 * 1024, s.photoMaxBytes)) {
      return "--photo-max-bytes needs a number of bytes from 1024 to 67108864";
    }
  } else {
    return "unknown option " + flag;
  }
  return {};
}

}  // namespace

std::string Settings::linkBase() const {
  if (!publicUrl.empty()) return publicUrl;
  return "http://" + listenAddress + ":" + std::to_string(port);
}

bool Settings::cookiesSecure() const {
  return secureCookies || publicUrl.rfind("https://", 0) == 0;
}

SettingsResult readSettings(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env) {
  SettingsResult result;
  for (const Option& option : kOptions) {
    auto it = env.find(option.env);
    // An empty variable is skipped as though it were unset.
    if (it == env.end() || it->second.empty()) continue;
    std::string error = apply(result.settings, option.flag, it->second);
    if (!error.empty()) {
      // The first bad environment value ends reading; no flags are looked at.
      result.error = std::string(option.env) + ": " + error;
      return result;
    }
  }
  // Flags come after the environment, so a flag overrides the setting its variable gave.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Help returns ok with the settings parsed so far, but only when no earlier argument has
    // already failed.
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      result.ok = true;
      return result;
    }
    std::string value;
    // Both "--port=8080" and "--port 8080" work; in the split form the next argument is always
    // taken as the value, so "--db --port" sets databasePath to "--port".
    std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      // A last argument without '=' fails here before apply sees it, so even an unknown flag in
      // that position reports that it needs a value.
      result.error = arg + " needs a value";
      return result;
    }
    std::string error = apply(result.settings, arg, value);
    if (!error.empty()) {
      result.error = error;
      return result;
    }
  }
  result.ok = true;
  return result;
}

std::string settingsUsage() {
  return "usage: tarvel-server [options]\n"
         "  --listen ADDR        address to listen on (TARVEL_LISTEN; default 127.0.0.1)\n"
         "  --port N             port, 0 for a free one (TARVEL_PORT; default 8080)\n"
         "  --db PATH            SQLite database file (TARVEL_DB; default data/tarvel.sqlite)\n"
         "  --mail-dir DIR       folder that receives outgoing mails (TARVEL_MAIL_DIR; default data/mail)\n"
         "  --web-root DIR       built web client (TARVEL_WEB_ROOT; default web/dist)\n"
         "  --public-url URL     address used in mailed links (TARVEL_PUBLIC_URL)\n"
         "  --secure-cookies 1|0 mark cookies Secure, for HTTPS deployments (TARVEL_SECURE_COOKIES)\n"
         "  --catalog FILE       JSON list of catalog entries served at /api/catalog (TARVEL_CATALOG)\n"
         "  --features a=1,b=0   feature switches served at /api/features (TARVEL_FEATURES)\n"
         "  --history-days N     days of project history listed (TARVEL_HISTORY_DAYS; default 30)\n"
         "  --photo-max-bytes N  largest panel photo accepted (TARVEL_PHOTO_MAX_BYTES; default 4194304)\n"
         "  --version-window S   one person's saves within S seconds make one version (TARVEL_VERSION_WINDOW;\n"
         "                       default 300; 0 keeps every save)\n"
         "\n"
         "  tarvel-server templates list|approve SLUG|reject SLUG REASON [--db PATH]\n"
         "                       review community template submissions\n";
}

std::string resolveWebRoot(const Settings& settings) {
  namespace fs = std::filesystem;
  if (!settings.webRoot.empty()) return settings.webRoot;
  std::error_code ec;
  // The check is relative to the working folder; errors land in ec instead of throwing, and a
  // failed check falls through to the build-time path.
  if (fs::is_directory("web/dist", ec)) return fs::absolute("web/dist", ec).string();
  // TARVEL_SOURCE_ROOT has to be defined when this file is compiled.
  return std::string(TARVEL_SOURCE_ROOT) + "/web/dist";
}

}  // namespace tarvel::server
