// Document writer and file names (see write_document.h).
#include "document/write_document.h"

#include "document/record_io.h"
#include "document/unicode_letters.h"

namespace tarvel {
namespace {

using record_io::TextWriter;

// An absent plan, or one without boards, floors or ceilingCm, is left out of the output.
bool hasContent(const std::optional<Plan>& plan) {
  return plan && (plan->boards || plan->floors || plan->ceilingCm);
}

// Writes d as a JSON object indented from level. Every key at this level shares the flag any, so
// the writer can tell the first member from later ones. Keys follow a fixed order, which toJson
// repeats.
void writeTo(TextWriter& w, const Document& d, int level, bool withVariants) {
  std::string& out = w.out();
  bool any = false;
  auto key = [&](std::string_view k) {
    w.item(any, level + 1);
    w.key(k);
  };
  out.push_back('{');
  key("schemaVersion");
  // The schema version is written as the literal digit 1.
  out.push_back('1');
  key("meta");
  record_io::write(w, d.meta, level + 1);
  key("sources");
  record_io::write(w, d.sources, level + 1);
  key("panel");
  {
    // The panel object has its own flag and sits one level deeper, holding rails then busbars.
    bool panelAny = false;
    out.push_back('{');
    w.item(panelAny, level + 2);
    w.key("rails");
    record_io::write(w, d.panel.rails, level + 2);
    w.item(panelAny, level + 2);
    w.key("busbars");
    record_io::write(w, d.panel.busbars, level + 2);
    w.newline(level + 1);
    out.push_back('}');
  }
  key("wires");
  record_io::write(w, d.wires, level + 1);
  key("lines");
  record_io::write(w, d.lines, level + 1);
  key("fixtures");
  record_io::write(w, d.fixtures, level + 1);
  key("appliances");
  record_io::write(w, d.appliances, level + 1);
  key("rooms");
  record_io::write(w, d.rooms, level + 1);
  key("scenarios");
  record_io::write(w, d.scenarios, level + 1);
  // Variants are written only by the top call. The nested writeTo passes false, so a variant's own
  // variants are never written and recursion stops one level down.
  if (withVariants && !d.variants.empty()) {
    key("variants");
    out.push_back('[');
    bool listAny = false;
    for (const Variant& v : d.variants) {
      w.item(listAny, level + 2);
      bool vAny = false;
      out.push_back('{');
      w.item(vAny, level + 3);
      w.key("id");
      appendQuoted(out, v.id);
      w.item(vAny, level + 3);
      w.key("name");
      appendQuoted(out, v.name);
      w.item(vAny, level + 3);
      w.key("savedAt");
      appendQuoted(out, v.savedAt);
      w.item(vAny, level + 3);
      w.key("document");
      // A variant is a snapshot of the project without its own variants.
      if (v.document) writeTo(w, *v.document, level + 3, false);
      else out += "{}";
      w.newline(level + 2);
      out.push_back('}');
    }
    w.newline(level + 1);
    out.push_back(']');
  }
  // An empty panels list is omitted, like an empty plan below.
  if (!d.panels.empty()) {
    key("panels");
    record_io::write(w, d.panels, level + 1);
  }
  if (hasContent(d.plan)) {
    key("plan");
    record_io::write(w, *d.plan, level + 1);
  }
  w.newline(level);
  out.push_back('}');
}

// Builds the same tree as writeTo, but as a Json value, with the same keys and the same conditions
// for variants, panels and plan.
Json toJson(const Document& d, bool withVariants) {
  using record_io::toJsonValue;
  Json out = Json::object();
  out["schemaVersion"] = 1.0;
  out["meta"] = toJsonValue(d.meta);
  out["sources"] = toJsonValue(d.sources);
  Json panel = Json::object();
  panel["rails"] = toJsonValue(d.panel.rails);
  panel["busbars"] = toJsonValue(d.panel.busbars);
  out["panel"] = std::move(panel);
  out["wires"] = toJsonValue(d.wires);
  out["lines"] = toJsonValue(d.lines);
  out["fixtures"] = toJsonValue(d.fixtures);
  out["appliances"] = toJsonValue(d.appliances);
  out["rooms"] = toJsonValue(d.rooms);
  out["scenarios"] = toJsonValue(d.scenarios);
  if (withVariants && !d.variants.empty()) {
    Json variants = Json::array();
    for (const Variant& v : d.variants) {
      Json e = Json::object();
      e["id"] = v.id;
      e["name"] = v.name;
      e["savedAt"] = v.savedAt;
      e["document"] = v.document ? toJson(*v.document, false) : Json::object();
      variants.push_back(std::move(e));
    }
    out["variants"] = std::move(variants);
  }
  if (!d.panels.empty()) out["panels"] = toJsonValue(d.panels);
  if (hasContent(d.plan)) out["plan"] = toJsonValue(*d.plan);
  return out;
}

// Decodes one UTF-8 sequence at s[i] (the text is valid UTF-8: it came through the reader).
char32_t decodeAt(std::string_view s, std::size_t& i) {
  // The lead byte gives the sequence length: F0 and above four bytes, E0 three, C0 two. Each
  // continuation byte contributes its low six bits, and a byte past the end reads as 0. For
  // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. The index i can pass the end of s, and the
  // caller clamps it.
  const auto c = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) {
    return i + k < s.size() ? static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F) : 0;
  };
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if (c >= 0xF0) {
    const char32_t cp = (static_cast<char32_t>(c & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    i += 4;
    return cp;
  }
  if (c >= 0xE0) {
    const char32_t cp = (static_cast<char32_t>(c & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    i += 3;
    return cp;
  }
  if (c >= 0xC0) {
    const char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) | cont(1);
    i += 2;
    return cp;
  }
  i += 1;  // a stray continuation byte: not a character
  return 0xFFFD;
}

}  // namespace

// Reserves 64 KiB up front and indents by 2; the trailing newline follows the closing brace.
std::string writeDocument(const Document& document) {
  std::string out;
  out.reserve(1 << 16);
  TextWriter w(out, 2);
  writeTo(w, document, 0, true);
  out.push_back('\n');
  return out;
}

Json documentToJson(const Document& document) { return toJson(document, true); }

std::string documentFileName(std::string_view projectName) {
  std::string kept;
  std::size_t i = 0;
  while (i < projectName.size()) {
    const std::size_t start = i;
    const char32_t c = decodeAt(projectName, i);
    // A sequence cut short by the end of the name leaves i past the end. Clamping keeps the substr
    // length within the name.
    if (i > projectName.size()) i = projectName.size();
    // The original bytes of each accepted character are appended, so multi-byte letters keep their
    // UTF-8 spelling.
    if (c == ' ' || c == '_' || c == '-' || isLetterOrDigit(c)) kept.append(projectName.substr(start, i - start));
  }
  const std::size_t first = kept.find_first_not_of(' ');
  // Only spaces are trimmed, from both ends, and inner spaces stay. For example, "  My plan! "
  // gives "My plan.tarvel.json", and "!!!" leaves nothing, which gives "project.tarvel.json".
  std::string name = first == std::string::npos ? std::string() : kept.substr(first, kept.find_last_not_of(' ') - first + 1);
  if (name.empty()) name = "project";
  return name + std::string(kDocumentFileExtension);
}

}  // namespace tarvel
