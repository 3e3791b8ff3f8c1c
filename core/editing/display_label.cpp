// Display labels of undo steps (see display_label.h).
#include "editing/display_label.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document_queries.h"
#include "document/unicode_letters.h"

namespace tarvel::editing {
namespace {

// «name» as labels show named elements.
std::string inGuillemets(std::string_view name) { return "«" + std::string(name) + "»"; }

std::string upper(std::string_view id) {
  std::string s(id);
  // Each byte goes through unsigned char so bytes above 0x7F stay valid arguments to std::toupper.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool allDigits(std::string_view s) {
  // False for the empty string.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Collects one LabelName per id that occurs in the label; the first kind to add an id keeps it.
class NameCollector {
 public:
  explicit NameCollector(std::string_view label) : label_(label) {}

  // Notes an id the label mentions, unless an earlier kind claimed it.
  LabelName* add(const std::string& id, LabelName::Kind kind) {
    // The label test is a plain substring search; whole-word matching happens later in replaceIds.
    if (id.empty() || label_.find(id) == std::string_view::npos || !seen_.insert(id).second) return nullptr;
    names_.push_back(LabelName{id, kind, {}, 0, true});
    // The pointer is to the vector's last member and is meant to be filled in at once, before the
    // next add can reallocate.
    return &names_.back();
  }
  LabelNames take() { return std::move(names_); }

 private:
  std::string_view label_;
  std::unordered_set<std::string> seen_;
  LabelNames names_;
};

// Comb and Unnamed kinds yield an empty text, so their ids vanish from the label and tidy removes
// the gap they leave.
std::string textOf(const LabelName& n, const CommandTexts& texts) {
  using Kind = LabelName::Kind;
  switch (n.kind) {
    case Kind::Rail:
      // A rail without a name shows its 1-based position, e.g. 2 for the second rail.
      return n.hasName ? inGuillemets(n.text) : std::to_string(n.index);
    case Kind::Device:
      return upper(n.id);
    case Kind::Bar:
      return n.text;
    case Kind::Named:
      return inGuillemets(n.text);
    case Kind::Panel:
      return inGuillemets(n.hasName ? n.text : texts.t("panel.canvas.panel").text);
    case Kind::Grid: {
      const std::string grid = texts.t("panel.scene.grid");
      // std::min keeps substr in range for ids shorter than four bytes.
      const std::string_view rest = std::string_view(n.id).substr(std::min<std::size_t>(4, n.id.size()));
      if (n.id == "grid") return inGuillemets(grid);
      // "grid" shows «<grid word>», "grid12" shows «<grid word> 12», and any other id shows «<grid
      // word> <id>».
      if (n.id.rfind("grid", 0) == 0 && allDigits(rest)) return inGuillemets(grid + " " + std::string(rest));
      return inGuillemets(grid + " " + n.id);
    }
    case Kind::Source:
      return inGuillemets(texts.t("panel.singleLine.sources." + n.text).text);
    case Kind::Comb:
    case Kind::Unnamed:
      return {};
  }
  return {};
}

// The code point that ends just before byte `at`, and the one that starts at `at` (0 at the ends).
char32_t decodeAt(std::string_view s, std::size_t at) {
  // Positions past the end give 0. The lead byte fixes how many continuation bytes follow: for "é"
  // (C3 A9), extra is 1, c starts at 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  if (at >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  char32_t c = b0 & (0x3F >> extra);
  // A sequence cut short by the end of the string decodes only the bytes present.
  for (int k = 1; k <= extra && at + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  return c;
}

char32_t decodeBefore(std::string_view s, std::size_t at) {
  // 0 at the start of the string, so an id at the very beginning counts as starting a word.
  if (at == 0) return 0;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return decodeAt(s, start);
}

// Characters that make an id part of a longer word: letters of any script, digits, '_' and '-'.
bool joins(char32_t c) { return c != 0 && (c == '_' || c == '-' || isLetterOrDigit(c)); }

// Replaces each id that stands as a whole word with its shown text; any other byte is copied
// unchanged.
std::string replaceIds(std::string_view label, const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<const std::pair<std::string, std::string>*> byLength;
  byLength.reserve(names.size());
  for (const auto& entry : names) byLength.push_back(&entry);
  // Longest ids first, so where two ids could match at the same place the longer one wins; ties go
  // by text, so the result does not depend on the order of `names`.
  std::sort(byLength.begin(), byLength.end(), [](const auto* a, const auto* b) {
    return a->first.size() != b->first.size() ? a->first.size() > b->first.size() : a->first < b->first;
  });
  std::string out;
  std::size_t i = 0;
  while (i < label.size()) {
    bool replaced = false;
    // A match may start only where the preceding character does not join a word and must end where
    // the following one does not: in "qf31", id qf3 is left alone because '1' joins.
    if (!joins(decodeBefore(label, i))) {
      for (const auto* entry : byLength) {
        const std::string& id = entry->first;
        if (label.compare(i, id.size(), id) == 0 && !joins(decodeAt(label, i + id.size()))) {
          out += entry->second;
          i += id.size();
          replaced = true;
          break;
        }
      }
    }
    // Bytes are copied one at a time, so an unmatched multibyte character passes through intact.
    if (!replaced) out += label[i++];
  }
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Empty list items (", ," or a trailing ", "), spaces before , : . ) and runs of spaces go; the
// ends are trimmed.
std::string tidy(std::string_view s) {
  std::string a;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ',') {
      std::size_t j = i + 1;
      while (j < s.size() && isSpace(s[j])) ++j;
      // A comma followed only by whitespace up to another comma or the end is dropped; the next
      // comma is judged on its own.
      if (j == s.size() || s[j] == ',') continue;  // an empty item: drop this comma
    }
    a += s[i];
  }
  std::string b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (isSpace(a[i])) {
      std::size_t j = i;
      while (j < a.size() && isSpace(a[j])) ++j;
      // Whitespace before , : . or ) is skipped entirely: "QF3 ." becomes "QF3.".
      if (j < a.size() && (a[j] == ',' || a[j] == ':' || a[j] == '.' || a[j] == ')')) {
        i = j - 1;
        continue;
      }
      // A run of any whitespace becomes one ' ', and none is written at the very start.
      if (!b.empty() && b.back() != ' ') b += ' ';
      i = j - 1;
      continue;
    }
    b += a[i];
  }
  while (!b.empty() && b.back() == ' ') b.pop_back();
  std::size_t start = 0;
  while (start < b.size() && b[start] == ' ') ++start;
  return b.substr(start);
}

}  // namespace

// The scan order below is the precedence order: a rail and a device sharing an id show as the
// rail.
LabelNames labelNames(std::string_view label, const Document& d) {
  using Kind = LabelName::Kind;
  NameCollector c(label);
  for (std::size_t i = 0; i < d.panel.rails.size(); ++i) {
    const Rail& r = d.panel.rails[i];
    if (LabelName* n = c.add(r.id, Kind::Rail)) {
      // A rail whose name is present but empty counts as unnamed and shows its index.
      n->hasName = r.name && !r.name->empty();
      n->text = r.name.value_or("");
      n->index = i + 1;
    }
  }
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) c.add(dev.id, Kind::Device);
  }
  for (const auto& b : d.panel.busbars) {
    // A comb registers as Comb, so it shows nothing; other busbars show their conductor.
    if (LabelName* n = c.add(b.id, b.kind == "comb" ? Kind::Comb : Kind::Bar)) n->text = b.conductor;
  }
  for (const auto& room : d.rooms) {
    if (LabelName* n = c.add(room.id, Kind::Named)) n->text = room.name.value_or("");
  }
  for (const auto& l : d.lines) {
    if (LabelName* n = c.add(l.id, Kind::Named)) n->text = l.name;
  }
  // Without a list of boards, the main board's id is claimed as an unnamed Panel, which shows the
  // translated word for the board.
  if (d.panels.empty()) {
    if (LabelName* n = c.add(std::string(kMainPanelId), Kind::Panel)) n->hasName = false;
  }
  for (const auto& p : d.panels) {
    if (LabelName* n = c.add(p.id, Kind::Panel)) n->text = p.name;
  }
  for (const auto& s : d.scenarios) {
    if (LabelName* n = c.add(s.id, Kind::Named)) n->text = s.name;
  }
  for (const auto& v : d.variants) {
    if (LabelName* n = c.add(v.id, Kind::Named)) n->text = v.name;
  }
  for (const auto& s : d.sources) {
    if (LabelName* n = c.add(s.id, s.type == "grid" ? Kind::Grid : Kind::Source)) n->text = s.type;
  }
  for (const auto& w : d.wires) c.add(w.id, Kind::Unnamed);
  for (const auto& a : d.appliances) c.add(a.id, Kind::Unnamed);
  for (const auto& f : d.fixtures) c.add(f.id, Kind::Unnamed);
  return c.take();
}

// The texts are resolved now, in the current language, from the names stored with the step.
std::string displayLabel(std::string_view label, const LabelNames& names, const CommandTexts& texts) {
  std::vector<std::pair<std::string, std::string>> shown;
  shown.reserve(names.size());
  for (const auto& n : names) shown.emplace_back(n.id, textOf(n, texts));
  return tidy(replaceIds(label, shown));
}

std::string displayLabel(std::string_view label, const Document& named, const CommandTexts& texts) {
  // Collects names from `named` at call time, for a label whose document is still at hand.
  return displayLabel(label, labelNames(label, named), texts);
}

}  // namespace tarvel::editing
