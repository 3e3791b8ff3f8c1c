// The catalogue check (see message_check.h).
#include "message_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "i18n/locale.h"
#include "i18n/message_format.h"
#include "i18n/messages.h"

namespace fs = std::filesystem;

namespace tarvel::tools {
namespace {

// Every catalogue key must start with one of these segments. A key in the code whose first segment
// is not listed is looked up under "editor.".
const std::set<std::string> kNamespaces = {"titles",  "app",   "editor",  "projects",    "account", "simulation", "floor",
                                           "panel",   "labels", "catalog", "photoImport", "embed",   "play"};

// uk and pl distinguish one, few and many; en and de one and other.
std::size_t pluralFormsOf(const std::string& locale) { return locale == "uk" || locale == "pl" ? 3 : 2; }

// A key needs at least two dot-separated segments, the first starting with a letter. "panel.title"
// matches, while "title", "a..b" and "x.y z" do not.
bool looksLikeKey(const std::string& s) {
  static const std::regex key(R"([A-Za-z][A-Za-z0-9_-]*(\.[A-Za-z0-9_-]+)+)");
  return std::regex_match(s, key);
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Skipped folders are test folders, node_modules, dist, e2e, any name starting with "build", and
// hidden folders.
bool isSkippedDir(const fs::path& p) {
  const std::string name = p.filename().string();
  return name == "tests" || name == "test" || name == "__tests__" || name == "node_modules" || name == "dist" ||
         name == "e2e" || name.rfind("build", 0) == 0 || (!name.empty() && name[0] == '.');
}

bool isTestFile(const std::string& name) {
  for (const char* marker : {".test.", ".spec.", "_test.", "_tests."}) {
    if (name.find(marker) != std::string::npos) return true;
  }
  return false;
}

void scanTree(const fs::path& root, const fs::path& dir, const std::set<std::string>& extensions,
              std::vector<KeyUse>& out) {
  std::error_code ec;
  // A missing folder adds no uses and reports nothing.
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e.path());
  // Entries are sorted so that uses, and the problems built from them, come out in the same order
  // on every file system.
  std::sort(entries.begin(), entries.end());
  for (const auto& p : entries) {
    if (fs::is_directory(p, ec)) {
      if (!isSkippedDir(p)) scanTree(root, p, extensions, out);
      continue;
    }
    if (extensions.count(p.extension().string()) == 0 || isTestFile(p.filename().string())) continue;
    // The file path is made relative to the repository root with forward slashes, so reports read
    // "web/src/x.ts:12".
    const auto found = findKeyUses(readFile(p), fs::relative(p, root, ec).generic_string());
    out.insert(out.end(), found.begin(), found.end());
  }
}

}  // namespace

std::vector<KeyUse> findKeyUses(const std::string& text, const std::string& file) {
  std::vector<KeyUse> uses;
  // `t(` not preceded by an identifier character, then a literal. The literal is read by hand so
  // escaped quotes do not end it.
  static const std::regex call(R"((^|[^A-Za-z0-9_$])t\s*\(\s*(['"`]))");
  auto begin = std::sregex_iterator(text.begin(), text.end(), call);
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::size_t quotePos = static_cast<std::size_t>(it->position(2));
    const char quote = text[quotePos];
    std::string literal;
    bool closed = false;
    bool dynamic = false;
    for (std::size_t i = quotePos + 1; i < text.size(); ++i) {
      const char c = text[i];
      // A backslash keeps the next character as-is, so \" does not close the literal, and \n is
      // stored as the letter n.
      if (c == '\\' && i + 1 < text.size()) {
        literal.push_back(text[++i]);
        continue;
      }
      if (c == quote) {
        closed = true;
        break;
      }
      // A newline ends an unclosed ' or " literal, which is then dropped. Backtick literals may
      // span lines.
      if (c == '\n' && quote != '`') break;
      // A template literal containing ${ builds its key at run time, so it is skipped.
      if (quote == '`' && c == '$' && i + 1 < text.size() && text[i + 1] == '{') dynamic = true;
      literal.push_back(c);
    }
    if (!closed || dynamic || !looksLikeKey(literal)) continue;
    const std::string first = literal.substr(0, literal.find('.'));
    KeyUse use;
    // t("projects.title") stays as written, while t("toolbar.undo") is recorded as
    // "editor.toolbar.undo".
    use.key = kNamespaces.count(first) != 0 ? literal : "editor." + literal;
    use.file = file;
    // The line is one plus the number of newlines before the opening quote.
    use.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(quotePos), '\n'));
    uses.push_back(std::move(use));
  }
  return uses;
}

std::vector<KeyUse> scanSources(const fs::path& root) {
  std::vector<KeyUse> uses;
  const std::set<std::string> cpp = {".h", ".hpp", ".cpp", ".cc"};
  const std::set<std::string> ts = {".ts", ".tsx"};
  // C++ sources are scanned under core and cli, and TypeScript under web/src.
  scanTree(root, root / "core", cpp, uses);
  scanTree(root, root / "cli", cpp, uses);
  scanTree(root, root / "web" / "src", ts, uses);
  return uses;
}

CheckReport checkCatalogues(const fs::path& localesDir, const std::vector<KeyUse>& uses) {
  CheckReport report;
  report.uses = uses.size();
  i18n::Messages messages;
  std::vector<std::string> loaded;
  for (const auto& code : i18n::localeCodes()) {
    const fs::path file = localesDir / (code + ".json");
    std::error_code ec;
    // A missing or unloadable catalogue is reported and left out of loaded, so later checks
    // compare only the catalogues that loaded.
    if (!fs::is_regular_file(file, ec)) {
      report.problems.push_back(code + ".json: missing");
      continue;
    }
    const auto result = messages.load(code, readFile(file));
    if (!result.ok) {
      report.problems.push_back(code + ".json: " + result.error);
      continue;
    }
    loaded.push_back(code);
    for (const auto& key : messages.keys(code)) {
      const std::string ns = key.substr(0, key.find('.'));
      if (kNamespaces.count(ns) == 0) report.problems.push_back(code + ".json: " + key + ": unknown namespace " + ns);
    }
  }

  // Every key of any catalogue, with what each language says.
  std::map<std::string, std::map<std::string, std::string>> texts;
  for (const auto& code : loaded) {
    for (const auto& key : messages.keys(code)) texts[key][code] = std::string(*messages.raw(code, key));
  }
  // The key count reported is that of the base locale only.
  report.keys = messages.keys(std::string(i18n::kBaseLocale)).size();

  for (const auto& [key, byLocale] : texts) {
    for (const auto& code : loaded) {
      // Every key found in any loaded catalogue must be present in all of them.
      if (byLocale.count(code) == 0) report.problems.push_back(code + ".json: missing " + key);
    }
    // A key counts as plural if any language's text contains " | ". Then each language must have
    // its own number of forms: "1 file | {n} files" passes for en but fails for uk, which needs 3.
    const bool plural = std::any_of(byLocale.begin(), byLocale.end(),
                                    [](const auto& kv) { return kv.second.find(" | ") != std::string::npos; });
    std::set<std::string> reference;
    std::string referenceLocale;
    // The reference is the first locale in the map's order, that is by code, and every other
    // locale must use the same set of placeholder names.
    for (const auto& [code, text] : byLocale) {
      const auto names = i18n::placeholderNames(text);
      if (referenceLocale.empty()) {
        reference = names;
        referenceLocale = code;
      } else if (names != reference) {
        report.problems.push_back(key + ": placeholders of " + code + " differ from " + referenceLocale);
      }
      if (plural) {
        const std::size_t forms = i18n::splitPluralForms(text).size();
        if (forms != pluralFormsOf(code)) {
          report.problems.push_back(key + ": " + code + " has " + std::to_string(forms) + " plural forms, needs " +
                                    std::to_string(pluralFormsOf(code)));
        }
      }
    }
  }

  // Each use is checked against every loaded catalogue, so one key missing from three catalogues
  // gives three problems.
  for (const auto& use : uses) {
    for (const auto& code : loaded) {
      if (!messages.raw(code, use.key)) {
        report.problems.push_back(use.file + ":" + std::to_string(use.line) + ": " + use.key + " is not in " + code +
                                  ".json");
      }
    }
  }
  return report;
}

}  // namespace tarvel::tools
