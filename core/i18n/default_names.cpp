// Default-name relabelling (see default_names.h).
#include "i18n/default_names.h"

#include <cctype>
#include <set>

#include "i18n/locale.h"

namespace tarvel::i18n {
namespace {

// The localised names a new project or template writes into a document, by key: everything under
// projects.names, and the project name of every template.
std::map<std::string, std::string> nameTexts(const Messages& messages, std::string_view locale) {
  // Keys get a "names." or "templates." prefix, so the two catalogue groups cannot collide. A
  // template key is kept only when it ends in ".project" and is longer than that suffix, so a bare
  // ".project" key is dropped.
  std::map<std::string, std::string> out;
  for (auto& [k, v] : messages.strings(locale, "projects.names")) out["names." + k] = v;
  for (auto& [k, v] : messages.strings(locale, "projects.templates")) {
    const std::string suffix = ".project";
    if (k.size() > suffix.size() && k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out["templates." + k] = v;
    }
  }
  return out;
}

// The built-in board name of documents made before boards were named in the interface language.
constexpr std::string_view kBuiltInBoardName = "Щиток";

}  // namespace

// Only a text with exactly one "{n}" gives a pattern; texts with none, or with two or more, give
// nothing. For example, "Rail {n}" splits into prefix "Rail " and suffix "".
std::optional<DefaultNameRelabeller::Pattern> DefaultNameRelabeller::patternOf(std::string_view text) {
  const auto at = text.find("{n}");
  if (at == std::string_view::npos) return std::nullopt;
  if (text.find("{n}", at + 3) != std::string_view::npos) return std::nullopt;
  return Pattern{std::string(text.substr(0, at)), std::string(text.substr(at + 3))};
}

DefaultNameRelabeller::NumberedKind DefaultNameRelabeller::buildKind(const Messages& messages,
                                                                     std::string_view current,
                                                                     std::string_view key) const {
  // The kind stays empty, with no current pattern, when the current catalogue lacks the key or its
  // text is not a one-"{n}" pattern; numbered() then relabels nothing for it. Another locale's
  // text is skipped when it equals the current one, so a pattern never maps onto itself.
  NumberedKind kind;
  const auto mine = messages.raw(current, key);
  if (!mine) return kind;
  kind.current = patternOf(*mine);
  if (!kind.current) return kind;
  for (const auto& l : locales()) {
    if (l.code == current) continue;
    const auto theirs = messages.raw(l.code, key);
    if (!theirs || *theirs == *mine) continue;
    if (auto p = patternOf(*theirs)) kind.others.push_back(std::move(*p));
  }
  return kind;
}

DefaultNameRelabeller::DefaultNameRelabeller(const Messages& messages, std::string_view current) {
  const auto mine = nameTexts(messages, current);
  // Any other-language text equal to some current default is dropped below, so a name that is
  // already a current default is never rewritten.
  std::set<std::string, std::less<>> currentValues;
  for (const auto& [k, v] : mine) currentValues.insert(v);

  // other text → the current texts it stands for; a text that stands for two different current
  // texts is ambiguous and dropped, as is one that already is a current text.
  std::map<std::string, std::set<std::string>, std::less<>> candidates;
  // Texts are paired across locales by key, and a key missing from the current catalogue
  // contributes nothing.
  for (const auto& l : locales()) {
    if (l.code == current) continue;
    for (const auto& [k, theirs] : nameTexts(messages, l.code)) {
      const auto it = mine.find(k);
      if (it == mine.end() || it->second == theirs) continue;
      candidates[theirs].insert(it->second);
    }
  }
  // For example, one text that two locales use for two different current names has two targets, so
  // it is skipped as ambiguous.
  for (auto& [theirs, targets] : candidates) {
    if (targets.size() != 1 || currentValues.count(theirs) != 0) continue;
    words_.emplace(theirs, *targets.begin());
  }

  rail_ = buildKind(messages, current, "editor.commands.rail.defaultName");
  line_ = buildKind(messages, current, "editor.commands.line.defaultName");
  storey_ = buildKind(messages, current, "editor.commands.floor.defaultName");
  room_ = buildKind(messages, current, "editor.commands.room.defaultName");

  // Board names go to their own map, which boardName() consults before the shared words. Each
  // other locale's text maps to the current one, and emplace keeps the first entry when texts
  // repeat.
  if (const auto board = messages.raw(current, "panel.canvas.panel")) {
    const std::string target(*board);
    for (const auto& l : locales()) {
      if (l.code == current) continue;
      const auto theirs = messages.raw(l.code, "panel.canvas.panel");
      if (theirs && *theirs != target) boards_.emplace(std::string(*theirs), target);
    }
    // The built-in name is added only when it differs from the current text, so it never maps to
    // itself.
    if (target != kBuiltInBoardName) boards_.emplace(std::string(kBuiltInBoardName), target);
  }
}

// The std::less<> comparator lets the string_view look up without building a std::string.
std::optional<std::string> DefaultNameRelabeller::word(std::string_view name) const {
  const auto it = words_.find(name);
  if (it == words_.end()) return std::nullopt;
  return it->second;
}

// Patterns are tried in locale order and the first match wins. The name must be strictly longer
// than prefix plus suffix, and everything between them must be ASCII digits, which are copied
// verbatim, leading zeros included. For example, other pattern "Rail "/"" with name "Rail 07" and
// current pattern P/S gives P + "07" + S.
std::optional<std::string> DefaultNameRelabeller::numbered(const NumberedKind& kind, std::string_view name) {
  if (!kind.current) return std::nullopt;
  for (const auto& p : kind.others) {
    if (name.size() <= p.prefix.size() + p.suffix.size()) continue;
    if (name.compare(0, p.prefix.size(), p.prefix) != 0) continue;
    if (name.compare(name.size() - p.suffix.size(), p.suffix.size(), p.suffix) != 0) continue;
    const std::string_view digits = name.substr(p.prefix.size(), name.size() - p.prefix.size() - p.suffix.size());
    bool allDigits = true;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!allDigits) continue;
    return kind.current->prefix + std::string(digits) + kind.current->suffix;
  }
  return std::nullopt;
}

std::optional<std::string> DefaultNameRelabeller::projectName(std::string_view name) const { return word(name); }

std::optional<std::string> DefaultNameRelabeller::railName(std::string_view name) const {
  // A whole-word match takes precedence over a numbered pattern.
  if (auto w = word(name)) return w;
  return numbered(rail_, name);
}

std::optional<std::string> DefaultNameRelabeller::lineName(std::string_view name) const {
  if (auto w = word(name)) return w;
  return numbered(line_, name);
}

std::optional<std::string> DefaultNameRelabeller::roomName(std::string_view name) const {
  if (auto w = word(name)) return w;
  return numbered(room_, name);
}

std::optional<std::string> DefaultNameRelabeller::storeyName(std::string_view name) const {
  if (auto w = word(name)) return w;
  return numbered(storey_, name);
}

std::optional<std::string> DefaultNameRelabeller::boardName(std::string_view name) const {
  const auto it = boards_.find(name);
  if (it != boards_.end()) return it->second;
  return word(name);
}

// Current patterns are not checked: a kind with no other-language patterns can relabel nothing.
bool DefaultNameRelabeller::empty() const {
  return words_.empty() && boards_.empty() && rail_.others.empty() && line_.others.empty() &&
         room_.others.empty() && storey_.others.empty();
}

}  // namespace tarvel::i18n
