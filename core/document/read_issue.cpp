// Texts of the reader's issues and of the file and server wrappers around them, in the two built-in
// languages; a loaded catalogue takes precedence key by key.
#include "document/read_issue.h"

#include <array>

namespace tarvel {
namespace {

// One built-in text: the message key, then its English and its Ukrainian wording, either of which
// may hold {name} placeholders.
struct BuiltIn {
  const char* key;
  const char* en;
  const char* uk;
};

// The built-in wording. English is the product's reference text; the Ukrainian is what the editor
// shows before a catalogue is loaded.
constexpr std::array<BuiltIn, 40> kTexts = {{
    {"projects.parse.invalid", "Invalid file", "Недійсний файл"},
    {"projects.parse.notJson", "The file is not JSON", "Файл не у форматі JSON"},
    {"projects.parse.empty", "Empty or invalid file", "Порожній або недійсний файл"},
    {"projects.parse.version", "Unsupported format version: {got} (expected {expected})",
     "Непідтримувана версія формату: {got} (потрібна {expected})"},
    {"projects.parse.missing", "No {path}", "Немає {path}"},
    {"projects.parse.badRail", "Invalid rail", "Недійсна DIN-рейка"},
    {"projects.parse.object", "{path}: an object expected", "{path}: має бути об’єкт"},
    {"projects.parse.nonEmptyString", "{path}: a non-empty string expected", "{path}: має бути непорожній рядок"},
    {"projects.parse.string", "{path}: a string expected", "{path}: має бути рядок"},
    {"projects.parse.either", "{path}: {a} or {b} expected", "{path}: має бути {a} або {b}"},
    {"projects.parse.oneOf", "{path}: one of {values} expected, got {got}",
     "{path}: має бути одне з {values}, а є {got}"},
    {"projects.parse.number", "{path}: a number expected", "{path}: має бути число"},
    {"projects.parse.integer", "{path}: a whole number expected", "{path}: має бути ціле число"},
    {"projects.parse.min", "{path}: must be ≥ {min}", "{path}: має бути ≥ {min}"},
    {"projects.parse.above", "{path}: must be > {min}", "{path}: має бути > {min}"},
    {"projects.parse.max", "{path}: must be ≤ {max}", "{path}: має бути ≤ {max}"},
    {"projects.parse.terminal", "{path}: a terminal as \"device:terminal\" expected",
     "{path}: має бути клема у вигляді «пристрій:клема»"},
    {"projects.parse.windows", "{path}: at most {max} intervals", "{path}: не більше {max} інтервалів"},
    {"projects.parse.events", "{path}: at most {max} events", "{path}: не більше {max} подій"},
    {"projects.parse.variants", "{path}: at most {max} variants", "{path}: не більше {max} варіантів"},
    {"projects.parse.reservedId", "Invalid id \"{id}\" ({what})", "Неприпустимий ідентифікатор «{id}» ({what})"},
    {"projects.parse.duplicateId", "Duplicate id \"{id}\" ({prev} and {what})",
     "Ідентифікатор «{id}» повторюється ({prev} і {what})"},
    {"projects.parse.stringMax", "{path}: a string of up to {max} characters expected",
     "{path}: має бути рядок до {max} символів"},
    {"projects.parse.icons", "{path}: up to {max} icon names", "{path}: не більше {max} назв значків"},
    {"projects.parse.id", "{path}: an id expected", "{path}: має бути ідентифікатор"},
    {"projects.parse.nested", "{path}: {cause}", "{path}: {cause}"},
    {"projects.parse.entities.device", "device", "апарат"},
    {"projects.parse.entities.source", "source", "джерело"},
    {"projects.parse.entities.busbar", "busbar", "шина"},
    {"projects.parse.entities.wire", "wire", "провід"},
    {"projects.parse.entities.line", "circuit", "лінія"},
    {"projects.parse.entities.fixture", "point", "точка"},
    {"projects.parse.entities.appliance", "appliance", "споживач"},
    {"projects.parse.entities.scenario", "scenario", "сценарій"},
    {"projects.parse.entities.variant", "variant", "варіант"},
    {"projects.parse.entities.rail", "rail", "рейка"},
    {"projects.parse.entities.panel", "panel", "щит"},
    {"projects.files.tooLarge", "The file is larger than 5 MB", "Файл більший за 5 МБ"},
    {"projects.files.openFailed", "Couldn’t open “{name}”: {error}", "Не вдалося відкрити «{name}»: {error}"},
    {"app.server.brokenDocument", "The project document on the server is damaged: {error}",
     "Документ проєкту на сервері пошкоджений: {error}"},
}};

// Linear search over the built-in table by exact key. It returns nullptr when the key has no
// built-in text, which documentMessage turns into returning the key itself.
const BuiltIn* builtIn(std::string_view key) {
  for (const auto& t : kTexts) {
    if (key == t.key) return &t;
  }
  return nullptr;
}

// Writes one placeholder value. Strings go in without quotes, numbers go through appendNumber,
// booleans become true/false, and null, arrays and objects go in as their JSON text. Example:
// {"got": 3} and {"got": "3"} both turn "{got}" into "3".
void appendParam(std::string& out, const Json& v) {
  if (v.is_string()) out += v.get_ref<const std::string&>();
  else if (v.is_number()) appendNumber(out, v.get<double>());
  else if (v.is_boolean()) out += v.get<bool>() ? "true" : "false";
  else out += writeJson(v);
}

}  // namespace

bool Issue::operator==(const Issue& other) const {
  if (code != other.code || params != other.params) return false;
  // When either side has no cause, the two are equal only if neither has one, so a null cause is
  // never dereferenced.
  if (!cause || !other.cause) return !cause && !other.cause;
  // Compares the pointed-to issues, not the pointers, so two separately built chains with the same
  // content are equal. The recursion follows both chains to their ends.
  return *cause == *other.cause;
}

std::string issueMessageKey(std::string_view code) { return "projects.parse." + std::string(code); }

// Scans the pattern once, left to right. A "{" starts a placeholder only when a later "}" exists,
// params is an object and it holds that name; otherwise the "{" is copied as an ordinary
// character. Example: "{path}: must be ≥ {min}" with {"path":"rails","min":0} gives "rails: must
// be ≥ 0"; with only {"path":"rails"}, "{min}" stays as written.
std::string fillPlaceholders(std::string_view pattern, const Json& params) {
  std::string out;
  out.reserve(pattern.size() + 32);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '{') {
      // The name runs to the first "}" after the brace, so "{a{b}" looks up the name "a{b".
      const std::size_t close = pattern.find('}', i + 1);
      if (close != std::string_view::npos && params.is_object()) {
        const std::string name(pattern.substr(i + 1, close - i - 1));
        auto it = params.find(name);
        if (it != params.end()) {
          appendParam(out, *it);
          // Scanning resumes after the closing brace, so a substituted value is never scanned
          // again and braces inside a parameter stay literal.
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string documentMessage(std::string_view key, const Json& params, const MessageSource& messages) {
  if (messages.lookup) {
    // A catalogue answer is returned as it is; the catalogue fills its own parameters, and
    // fillPlaceholders is not applied to it.
    if (auto text = messages.lookup(key, params)) return *text;
  }
  const BuiltIn* t = builtIn(key);
  // A key with neither catalogue nor built-in text comes back as the key itself, unfilled, so a
  // missing text shows as its key rather than as nothing.
  if (t == nullptr) return std::string(key);
  // Only "uk" selects Ukrainian; any other language, including an empty one, gets English.
  return fillPlaceholders(messages.lang == "uk" ? t->uk : t->en, params);
}

// Works on a copy, so the stored issue keeps its raw parameters; params that are not an object are
// replaced by an empty object.
Json issueMessageParams(const Issue& issue, const MessageSource& messages) {
  Json params = issue.params.is_object() ? issue.params : Json::object();
  for (const char* entity : {"what", "prev"}) {
    auto it = params.find(entity);
    // Only string values are translated. Example: "what": "wire" becomes "провід" in Ukrainian
    // through projects.parse.entities.wire, and an unknown name comes back as its full entity key.
    if (it != params.end() && it->is_string()) {
      *it = documentMessage("projects.parse.entities." + it->get<std::string>(), Json::object(), messages);
    }
  }
  // The inner issue's message, built with the same source and so recursively localised, fills
  // {cause}. A chain two levels deep therefore reads "outer path: inner path: message".
  if (issue.code == "nested" && issue.cause) params["cause"] = issueMessage(*issue.cause, messages);
  return params;
}

// Code to key, parameters to text, then documentMessage, so a catalogue receives parameters that
// are already localised.
std::string issueMessage(const Issue& issue, const MessageSource& messages) {
  return documentMessage(issueMessageKey(issue.code), issueMessageParams(issue, messages), messages);
}

// Language-only form with no catalogue: the result is always built-in text or the bare key.
std::string issueMessage(const Issue& issue, std::string_view lang) {
  MessageSource messages;
  messages.lang = std::string(lang);
  return issueMessage(issue, messages);
}

// Recursive; "cause" appears only when there is one, and "params" is always an object.
Json issueToJson(const Issue& issue) {
  Json out = Json::object();
  out["code"] = issue.code;
  out["params"] = issue.params.is_object() ? issue.params : Json::object();
  if (issue.cause) out["cause"] = issueToJson(*issue.cause);
  return out;
}

}  // namespace tarvel
