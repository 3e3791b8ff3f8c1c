// Display labels of undo steps (see display_label.h).
#include "editing/display_label.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/document_queries.h"
#include "document/unicode_letters.h"

namespace tarvel::editing {
namespace {

std::string inGuillemets(std::string_view name) { return "«" + std::string(name) + "»"; }

std::string upper(std::string_view id) {
  std::string s(id);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Names by id. The first kind to claim an id keeps it (rails have an id space of their own and
// could in principle share an id with an element).
class NameMap {
 public:
  void add(const std::string& id, std::string name) {
    if (!id.empty()) names_.emplace(id, std::move(name));
  }
  const std::unordered_map<std::string, std::string>& names() const { return names_; }

 private:
  std::unordered_map<std::string, std::string> names_;
};

NameMap namesOf(const Document& d, const CommandTexts& texts) {
  NameMap map;
  for (std::size_t i = 0; i < d.panel.rails.size(); ++i) {
    const Rail& r = d.panel.rails[i];
    map.add(r.id, r.name && !r.name->empty() ? inGuillemets(*r.name) : std::to_string(i + 1));
  }
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) map.add(dev.id, upper(dev.id));
  }
  for (const auto& b : d.panel.busbars) map.add(b.id, b.kind == "comb" ? std::string() : b.conductor);
  for (const auto& room : d.rooms) map.add(room.id, inGuillemets(room.name.value_or("")));
  for (const auto& l : d.lines) map.add(l.id, inGuillemets(l.name));
  DefaultNames names;
  names.panel = texts.t("panel.canvas.panel").text;
  for (const auto& p : panelsOf(d, names)) map.add(p.id, inGuillemets(p.name));
  for (const auto& s : d.scenarios) map.add(s.id, inGuillemets(s.name));
  for (const auto& v : d.variants) map.add(v.id, inGuillemets(v.name));
  const std::string grid = texts.t("panel.scene.grid").text;
  for (const auto& s : d.sources) {
    if (s.type == "grid") {
      const std::string_view rest = std::string_view(s.id).substr(std::min<std::size_t>(4, s.id.size()));
      if (s.id == "grid") map.add(s.id, inGuillemets(grid));
      else if (s.id.rfind("grid", 0) == 0 && allDigits(rest)) map.add(s.id, inGuillemets(grid + " " + std::string(rest)));
      else map.add(s.id, inGuillemets(grid + " " + s.id));
    } else {
      map.add(s.id, inGuillemets(texts.t("panel.singleLine.sources." + s.type).text));
    }
  }
  for (const auto& w : d.wires) map.add(w.id, std::string());
  for (const auto& a : d.appliances) map.add(a.id, std::string());
  for (const auto& f : d.fixtures) map.add(f.id, std::string());
  return map;
}

// The code point that ends just before byte `at`, and the one that starts at `at` (0 at the ends).
char32_t decodeAt(std::string_view s, std::size_t at) {
  if (at >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra && at + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  return c;
}

char32_t decodeBefore(std::string_view s, std::size_t at) {
  if (at == 0) return 0;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return decodeAt(s, start);
}

// Characters that make an id part of a longer word: letters of any script, digits, '_' and '-'.
bool joins(char32_t c) { return c != 0 && (c == '_' || c == '-' || isLetterOrDigit(c)); }

std::string replaceIds(std::string_view label, const NameMap& map) {
  std::vector<const std::pair<const std::string, std::string>*> byLength;
  byLength.reserve(map.names().size());
  for (const auto& entry : map.names()) byLength.push_back(&entry);
  std::sort(byLength.begin(), byLength.end(), [](const auto* a, const auto* b) {
    return a->first.size() != b->first.size() ? a->first.size() > b->first.size() : a->first < b->first;
  });
  std::string out;
  std::size_t i = 0;
  while (i < label.size()) {
    bool replaced = false;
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
      if (j == s.size() || s[j] == ',') continue;  // an empty item: drop this comma
    }
    a += s[i];
  }
  std::string b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (isSpace(a[i])) {
      std::size_t j = i;
      while (j < a.size() && isSpace(a[j])) ++j;
      if (j < a.size() && (a[j] == ',' || a[j] == ':' || a[j] == '.' || a[j] == ')')) {
        i = j - 1;
        continue;
      }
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

std::string displayLabel(std::string_view label, const Document& named, const CommandTexts& texts) {
  return tidy(replaceIds(label, namesOf(named, texts)));
}

}  // namespace tarvel::editing
