// Reading and validating a project document (see read_document.h). The checks run in one fixed
// order and stop at the first problem, so a damaged file always gets the same single complaint, with
// the path of the offending field. Only then is the value moved into typed records.
#include "document/read_document.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "catalog/device_kinds.h"
#include "document/json_dom.h"
#include "document/record_io.h"
#include "document/wire_conventions.h"

namespace tarvel {
namespace {

// Absent keys give null. As the tree promises, a key repeated in the source resolves to its later
// value.
const DomValue* member(const DomValue& object, std::string_view key) { return object.find(key); }

// ---- paths, built only when a check fails ----

struct Path {
  // Each Path is built on the stack of the check that made it and points at its parent's Path, so
  // no text is made unless a check fails and pathText walks the chain. The root is the only Path
  // with no parent and adds no text.
  const Path* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
};

// The result stores the address of parent, so it is usable only while parent lives; checks pass
// paths down the call stack and keep none after they return.
Path at(const Path& parent, std::string_view key) { return Path{&parent, key, 0, false}; }
Path item(const Path& parent, std::size_t index) { return Path{&parent, {}, index, true}; }

// The field path as the reader names it: panel.rails[0].devices[2].position
std::string pathText(const Path& path) {
  std::vector<const Path*> chain;
  // Collects the nodes from the leaf up to, but not including, the parentless root, then writes
  // them root-first.
  for (const Path* p = &path; p->parent != nullptr; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Path* p = *it;
    // An index attaches straight to what precedes it, while a key gets a dot except at the start.
    // For example, root, then panel, rails, index 0, devices, gives panel.rails[0].devices.
    if (p->isIndex) {
      out += '[';
      out += std::to_string(p->index);
      out += ']';
    } else {
      if (!out.empty()) out += '.';
      out += p->key;
    }
  }
  return out;
}

// A field of a record: its value (null when the key is absent) and its path.
struct Field {
  const DomValue* value;
  Path path;
};

// The Field's path points at recordPath, so the Field must not outlive the Path it was built from.
Field field(const DomValue& record, std::string_view key, const Path& recordPath) {
  return Field{member(record, key), at(recordPath, key)};
}

// ---- values as JavaScript's String() writes them, for the `got` of a message ----

void appendJsText(std::string& out, const DomValue& v) {
  // Mirrors String(): a string is written unquoted, an array is joined with commas and nested
  // arrays are flattened the same way, and any object is written as a fixed tag. For example,
  // [1,null,"a"] gives 1,,a.
  switch (v.type) {
    case DomValue::Type::string:
      out += v.str();
      return;
    case DomValue::Type::boolean:
      out += v.flag() ? "true" : "false";
      return;
    case DomValue::Type::null:
      out += "null";
      return;
    case DomValue::Type::number:
      appendNumber(out, v.num());
      return;
    case DomValue::Type::array: {
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        if (!e.is_null()) appendJsText(out, e);  // join() writes null elements as nothing
      }
      return;
    }
    case DomValue::Type::object:
      out += "[object Object]";
      return;
  }
}

std::string jsText(const DomValue* v) {
  // A missing field is written as undefined, as String(undefined) would be, so the got value tells
  // an absent field from an explicit null.
  if (v == nullptr) return "undefined";
  std::string out;
  appendJsText(out, *v);
  return out;
}

// Length as a browser counts it (UTF-16 code units): characters beyond the basic plane count twice.
std::size_t textLength(std::string_view s) {
  // Counts lead bytes and skips continuation bytes (10xxxxxx). A lead byte of 0xF0 or above starts
  // a four-byte character, which is a surrogate pair in UTF-16 and counts 2. For example, a then €
  // then 😀 is 1+3+4 bytes and has length 1+1+2 = 4.
  std::size_t n = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

const std::vector<std::string_view>& deviceKindNames() {
  // A static local, built once on first use from deviceKinds() (thread-safe under C++11 rules).
  // Its views refer to the strings of that table.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& k : deviceKinds()) out.push_back(k.kind);
    return out;
  }();
  return names;
}

const std::vector<std::string_view>& sourceTypeNames() {
  // Built once, like the device kinds, from the source types of the catalogue; oneOf in source()
  // checks each type against it.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& t : sourceTypes()) out.push_back(t.type);
    return out;
  }();
  return names;
}

const std::vector<std::string_view>& wireColourValues() {
  // Kept as a vector like the other name lists. wire() uses it only to list the allowed colours in
  // its failure message; isWireColour decides acceptance.
  static const std::vector<std::string_view> names(kWireColourNames.begin(), kWireColourNames.end());
  return names;
}

// The values allowed for the sticker's color, color2, bottomColor and background.
constexpr std::string_view kLabelColours[] = {
    "red", "orange", "yellow", "green", "teal", "blue", "violet", "pink", "brown", "grey", "black"};
// The values allowed for an appliance's optional heating field.
constexpr std::string_view kHeatingRoles[] = {
    "electric_boiler", "heat_pump", "backup_heater", "gas_boiler",
    "solid_fuel_boiler", "circulation_pump", "floor_heating", "convector"};
// Used for phaseOrder, an inverter's parallel phase and a source.voltage event's phase.
constexpr std::string_view kPhases3[] = {"L1", "L2", "L3"};

// Ids that a JavaScript object used as a lookup table would confuse with its own members; the
// editor keys tables by id, so documents may not use them.
constexpr std::string_view kReservedIds[] = {
    "constructor",      "__proto__",        "__defineGetter__", "__defineSetter__",
    "__lookupGetter__", "__lookupSetter__", "hasOwnProperty",   "isPrototypeOf",
    "propertyIsEnumerable", "toString",     "toLocaleString",   "valueOf"};

// A numeric rule; a bound that is not set is not checked. min and max are inclusive, above is
// exclusive, and integer requires no fractional part.
struct Num {
  bool integer = false;
  std::optional<double> min = std::nullopt;
  std::optional<double> above = std::nullopt;
  std::optional<double> max = std::nullopt;
};
constexpr Num kAny{};
constexpr Num kAtLeast0{.min = 0};
// kAbove0 refuses 0 while kAtLeast0 accepts it. kFraction accepts the range (0, 1], so an
// efficiency of exactly 1 passes and 0 fails.
constexpr Num kAbove0{.above = 0};
constexpr Num kFraction{.above = 0, .max = 1};  // efficiencies, power factors

// Returns false from the enclosing check at the first failure. The failed check has already
// recorded issue, so the caller only passes false on; this is what limits the report to the first
// problem.
#define TRY(expr)            \
  do {                       \
    if (!(expr)) return false; \
  } while (0)

class Validator;

// One id space: the first holder of each id and what it was.
class Registry {
 public:
  // A reserved id fails as reservedId before the table is touched, so it is never recorded as
  // held.
  bool add(Validator& v, std::string_view id, const char* what);

 private:
  // The keys are views into the tree being validated, so a Registry must not outlive that tree.
  // The value is the kind of the first holder, which a duplicate reports as prev.
  std::unordered_map<std::string_view, const char*> held_;
};

// Walks the document depth-first in a fixed field order. Every false return follows a recorded
// issue, either from fail or from a nested variant.
class Validator {
 public:
  // Only the first failure is recorded, because every check stops as soon as one fails.
  std::optional<Issue> issue;

  // inner is true for a variant's embedded document; such a document's variants key is neither
  // checked nor read.
  bool document(const DomValue& doc, bool inner);

  // Replaces any earlier issue. The null third member is the nested cause, which only variant()
  // sets.
  bool fail(const char* code, Json params) {
    issue = Issue{code, std::move(params), nullptr};
    return false;
  }
  bool fail(const char* code) { return fail(code, Json::object()); }
  bool failAt(const char* code, const Path& path) {
    Json params = Json::object();
    params["path"] = pathText(path);
    return fail(code, std::move(params));
  }

 private:
  // ---- check primitives: each reports at the field's path ----

  bool object(const Field& f) { return f.value && f.value->is_object() ? true : failAt("object", f.path); }
  // An absent field, a non-string and the empty string all fail as nonEmptyString at the field's
  // path.
  bool nonEmptyString(const Field& f) {
    return f.value && f.value->is_string() && !f.value->str().empty()
               ? true
               : failAt("nonEmptyString", f.path);
  }
  bool string(const Field& f) { return f.value && f.value->is_string() ? true : failAt("string", f.path); }
  // Always fails. Callers make their own test and call it only on the failing branch, with the two
  // accepted forms as a and b.
  bool either(const Field& f, std::string_view a, std::string_view b) {
    Json params = Json::object();
    params["path"] = pathText(f.path);
    params["a"] = a;
    params["b"] = b;
    return fail("either", std::move(params));
  }
  // A missing or non-boolean value is reported as either true or false.
  bool boolean(const Field& f) { return f.value && f.value->is_boolean() ? true : either(f, "true", "false"); }
  // Always fails; values is the readable list of choices and got is the value as String() would
  // write it.
  bool oneOfFailed(const Field& f, std::string values, std::string got) {
    Json params = Json::object();
    params["path"] = pathText(f.path);
    params["values"] = std::move(values);
    params["got"] = std::move(got);
    return fail("oneOf", std::move(params));
  }
  template <class C>
  bool oneOf(const Field& f, const C& values) {
    // Only a string can match, so a number or other type goes straight to the failure. The message
    // lists every choice separated by commas; for example, feed "top" reports values bottom and
    // got top.
    if (f.value && f.value->is_string()) {
      const auto& s = f.value->str();
      for (auto v : values) {
        if (s == v) return true;
      }
    }
    std::string list;
    for (auto v : values) {
      if (!list.empty()) list += ", ";
      list += v;
    }
    return oneOfFailed(f, std::move(list), jsText(f.value));
  }
  // Lets call sites pass a brace list of literals, from which the template alone could not deduce
  // C.
  bool oneOf(const Field& f, std::initializer_list<std::string_view> values) {
    return oneOf<std::initializer_list<std::string_view>>(f, values);
  }
  bool number(const Field& f, const Num& rule) {
    // NaN and the infinities fail as number. The bounds are then tested in the order integer, min,
    // above, max, and the first broken one is reported; for example, 0.5 under {integer, min 1}
    // reports integer, not min.
    if (!f.value || !f.value->is_number() || !std::isfinite(f.value->num())) return failAt("number", f.path);
    const double v = f.value->num();
    if (rule.integer && v != std::trunc(v)) return failAt("integer", f.path);
    if (rule.min && v < *rule.min) return bound("min", "min", f, *rule.min);
    // A broken above bound carries its limit under the parameter name min, the same name that a
    // min failure uses.
    if (rule.above && !(v > *rule.above)) return bound("above", "min", f, *rule.above);
    if (rule.max && v > *rule.max) return bound("max", "max", f, *rule.max);
    return true;
  }
  bool bound(const char* code, const char* name, const Field& f, double limit) {
    Json params = Json::object();
    params["path"] = pathText(f.path);
    params[name] = limit;
    return fail(code, std::move(params));
  }
  // An absent list and a value of any other type are both reported as missing.
  bool list(const Field& f) { return f.value && f.value->is_array() ? true : failAt("missing", f.path); }
  // Accepts a string that contains at least one colon and neither starts nor ends with one. For
  // example, q1:out and a:b:c pass, while q1, :out and q1: fail.
  bool terminal(const Field& f) {
    if (f.value && f.value->is_string()) {
      const auto& s = f.value->str();
      if (!s.empty() && s.find(':') != std::string::npos && s.front() != ':' && s.back() != ':') return true;
    }
    return failAt("terminal", f.path);
  }
  // The length is counted in UTF-16 units, as a browser counts it. A missing or non-string value
  // also fails as stringMax, with the limit.
  bool stringMax(const Field& f, double max) {
    if (f.value && f.value->is_string() && textLength(f.value->str()) <= max) return true;
    return bound("stringMax", "max", f, max);
  }
  // Exactly the number 3 (a three-phase point or appliance); nothing else is stored.
  bool three(const Field& f) {
    if (f.value && f.value->is_number() && f.value->num() == 3) return true;
    return oneOfFailed(f, "3", jsText(f.value));
  }
  bool oneOrThree(const Field& f) {
    if (f.value && f.value->is_number() && (f.value->num() == 1 || f.value->num() == 3)) return true;
    return either(f, "1", "3");
  }
  // Callers reach this only when the field is present, so the (absent) in the message names the
  // only other accepted state.
  bool threeOrAbsent(const Field& f) {
    if (f.value && f.value->is_number() && f.value->num() == 3) return true;
    return either(f, "3", "(absent)");
  }
  // Requires a record with finite x and y; other keys in it are not looked at.
  bool position(const Field& f) {
    TRY(object(f));
    TRY(number(field(*f.value, "x", f.path), kAny));
    return number(field(*f.value, "y", f.path), kAny);
  }
  // The count of at most 200 is checked before any entry. Each entry needs finite fromS and toS,
  // with no order required between them, and an optional non-negative powerW.
  bool windows(const Field& f) {
    TRY(list(f));
    const auto& entries = *f.value;
    if (entries.size() > 200) return bound("windows", "max", f, 200);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Path p = item(f.path, i);
      const DomValue& w = entries[i];
      if (!w.is_object()) return failAt("object", p);
      TRY(number(field(w, "fromS", p), kAny));
      TRY(number(field(w, "toS", p), kAny));
      const Field power = field(w, "powerW", p);
      if (power.value) TRY(number(power, kAtLeast0));
    }
    return true;
  }
  // A list element that must be a record.
  bool element(const DomValue& e, const Path& p) { return e.is_object() ? true : failAt("object", p); }
  // The id must be a non-empty string before it reaches the registry, so the empty string is never
  // registered as an id.
  bool registerId(Registry& registry, const Field& id, const char* what) {
    TRY(nonEmptyString(id));
    return registry.add(*this, id.value->str(), what);
  }

  // ---- records ----
  bool meta(const DomValue& meta, const Path& p);
  bool rail(const DomValue& rails, std::size_t i, const Path& railsPath);
  bool device(const DomValue& d, const Path& p);
  bool spec(std::string_view kind, const DomValue& s, const Path& p);
  bool source(const DomValue& s, const Path& p);
  bool busbar(const DomValue& b, const Path& p);
  bool wire(const DomValue& w, const Path& p);
  bool line(const DomValue& l, const Path& p);
  bool fixture(const DomValue& x, const Path& p);
  bool appliance(const DomValue& a, const Path& p);
  bool scenario(const DomValue& s, const Path& p);
  bool event(const DomValue& e, const Path& p);
  bool variant(const DomValue& v, const Path& p);
  bool panel(const DomValue& b, const Path& p);

  template <class Check>
  bool eachOptionalList(const DomValue& owner, std::string_view key, const Path& ownerPath, Check check) {
    const Field f = field(owner, key, ownerPath);
    if (!f.value) return true;
    TRY(list(f));
    for (std::size_t i = 0; i < f.value->size(); ++i) {
      const Path p = item(f.path, i);
      const DomValue& e = (*f.value)[i];
      TRY(element(e, p));
      TRY(check(e, p));
    }
    return true;
  }

  // One id space shared by all seven element kinds, so an id used by a device cannot appear again
  // on a wire; the duplicate message names both kinds.
  Registry elements_;  // devices, sources, busbars, wires, lines, fixtures, appliances
  Registry rails_;
  Registry scenarios_;
  // Each variant's document is checked by its own Validator, so ids inside a variant are counted
  // apart from the outer document and from other variants.
  Registry variants_;
  Registry panels_;
};

bool Registry::add(Validator& v, std::string_view id, const char* what) {
  for (auto reserved : kReservedIds) {
    if (id == reserved) {
      Json params = Json::object();
      params["id"] = std::string(id);
      params["what"] = what;
      return v.fail("reservedId", std::move(params));
    }
  }
  // emplace keeps the first holder. For example, a device q1 and then a wire q1 fail as
  // duplicateId with prev device and what wire.
  auto [it, added] = held_.emplace(id, what);
  if (added) return true;
  Json params = Json::object();
  params["id"] = std::string(id);
  params["prev"] = it->second;
  params["what"] = what;
  return v.fail("duplicateId", std::move(params));
}

// The version, meta.name and panel.rails checks come first and report fixed codes without a path.
// The lists then follow in a set order, and that order decides which of two clashing ids is named
// as the duplicate.
bool Validator::document(const DomValue& doc, bool inner) {
  const Path root;
  // A top level that is not an object, such as an array, string or number, is reported as empty.
  if (!doc.is_object()) return fail("empty");

  const DomValue* version = member(doc, "schemaVersion");
  // Only the number 1 passes. The string "1" fails too, though got shows it as 1, because jsText
  // writes strings unquoted.
  if (!(version && version->is_number() && version->num() == 1)) {
    Json params = Json::object();
    params["got"] = jsText(version);
    params["expected"] = 1.0;
    return fail("version", std::move(params));
  }

  const DomValue* metaValue = member(doc, "meta");
  // meta.name may be any string, even an empty one. A missing or non-record meta is also reported
  // as a missing meta.name.
  const DomValue* name = metaValue && metaValue->is_object() ? member(*metaValue, "name") : nullptr;
  if (!name || !name->is_string()) {
    Json params = Json::object();
    params["path"] = "meta.name";
    return fail("missing", std::move(params));
  }
  TRY(meta(*metaValue, at(root, "meta")));

  const Field panelField = field(doc, "panel", root);
  // A missing or non-record panel is reported the same way as a missing panel.rails.
  const DomValue* rails = panelField.value && panelField.value->is_object() ? member(*panelField.value, "rails") : nullptr;
  if (!rails || !rails->is_array()) {
    Json params = Json::object();
    params["path"] = "panel.rails";
    return fail("missing", std::move(params));
  }

  const Field sources = field(doc, "sources", root);
  // sources is required, but only its list type is checked here. Its entries are checked after the
  // rails, so device ids are registered first and a source reusing one is the reported duplicate.
  TRY(list(sources));

  const Path railsPath = at(panelField.path, "rails");
  for (std::size_t i = 0; i < rails->size(); ++i) TRY(rail(*rails, i, railsPath));

  for (std::size_t i = 0; i < sources.value->size(); ++i) {
    const Path p = item(sources.path, i);
    TRY(element((*sources.value)[i], p));
    TRY(source((*sources.value)[i], p));
  }
  // panelField.value is known to be a record here, because rails was found inside it.
  TRY(eachOptionalList(*panelField.value, "busbars", panelField.path,
                       [&](const DomValue& e, const Path& p) { return busbar(e, p); }));
  TRY(eachOptionalList(doc, "wires", root, [&](const DomValue& e, const Path& p) { return wire(e, p); }));
  TRY(eachOptionalList(doc, "lines", root, [&](const DomValue& e, const Path& p) { return line(e, p); }));
  TRY(eachOptionalList(doc, "fixtures", root, [&](const DomValue& e, const Path& p) { return fixture(e, p); }));
  TRY(eachOptionalList(doc, "appliances", root, [&](const DomValue& e, const Path& p) { return appliance(e, p); }));

  // Rooms belong to the plan and are drawn whatever they hold; only their ids must be usable.
  TRY(eachOptionalList(doc, "rooms", root,
                       [&](const DomValue& e, const Path& p) { return nonEmptyString(field(e, "id", p)); }));

  TRY(eachOptionalList(doc, "scenarios", root, [&](const DomValue& e, const Path& p) { return scenario(e, p); }));

  // Variants do not nest: an inner document's variants key is ignored rather than refused.
  if (!inner) {
    const Field variants = field(doc, "variants", root);
    if (variants.value) {
      TRY(list(variants));
      // More than 50 variants fail before any of them is checked.
      if (variants.value->size() > 50) return bound("variants", "max", variants, 50);
      for (std::size_t i = 0; i < variants.value->size(); ++i) {
        const Path p = item(variants.path, i);
        TRY(element((*variants.value)[i], p));
        TRY(variant((*variants.value)[i], p));
      }
    }
  }

  // Panels come last, after every rail. A rail's panelId is therefore never checked against them;
  // it only has to be a non-empty string.
  return eachOptionalList(doc, "panels", root, [&](const DomValue& e, const Path& p) { return panel(e, p); });
}

// Every meta field except name is optional here; document() has already checked name.
bool Validator::meta(const DomValue& m, const Path& p) {
  const Field voltage = field(m, "nominalVoltageV", p);
  if (voltage.value) TRY(number(voltage, kAbove0));
  const Field system = field(m, "phaseSystem", p);
  if (system.value) TRY(oneOf(system, {"single", "three"}));
  const Field phases = field(m, "phases", p);
  if (phases.value) {
    TRY(object(phases));
    const Field colors = field(*phases.value, "colors", phases.path);
    if (colors.value) TRY(oneOf(colors, {"modern", "legacy"}));
    const Field names = field(*phases.value, "names", phases.path);
    if (names.value) TRY(oneOf(names, {"L", "ABC", "АБВ"}));
  }
  const Field prices = field(m, "specPrices", p);
  if (prices.value) {
    TRY(object(prices));
    // Each entry of specPrices must be a non-negative number. Its path is meta.specPrices followed
    // by the entry's key.
    for (const DomMember* m = prices.value->memberBegin(); m != prices.value->memberEnd(); ++m) {
      TRY(number(Field{&m->value, at(prices.path, m->key)}, kAtLeast0));
    }
  }
  return true;
}

// Takes the list and the index rather than the element, so the path and the badRail test are made
// here.
bool Validator::rail(const DomValue& rails, std::size_t i, const Path& railsPath) {
  const Path p = item(railsPath, i);
  const DomValue& r = rails[i];
  const DomValue* id = r.is_object() ? member(r, "id") : nullptr;
  // A rail that is not a record, or has no string id, fails as badRail without a path. The empty
  // string passes this test.
  if (!id || !id->is_string()) return fail("badRail");
  // modules, an integer from 1 to 200, is checked before the id is registered, so a rail that is
  // both duplicated and malformed reports the modules problem.
  TRY(number(field(r, "modules", p), Num{.integer = true, .min = 1, .max = 200}));
  TRY(rails_.add(*this, id->str(), "rail"));
  const Field panelId = field(r, "panelId", p);
  if (panelId.value) TRY(nonEmptyString(panelId));
  const Field stickers = field(r, "stickers", p);
  if (stickers.value) {
    TRY(object(stickers));
    const DomValue& s = *stickers.value;
    const Field height = field(s, "heightMm", stickers.path);
    // heightMm ranges from 5 to 75, and textScale and iconScale below from 0.3 to 3; each is
    // optional.
    if (height.value) TRY(number(height, Num{.min = 5, .max = 75}));
    for (const char* scale : {"textScale", "iconScale"}) {
      const Field f = field(s, scale, stickers.path);
      if (f.value) TRY(number(f, Num{.min = 0.3, .max = 3}));
    }
    const Field font = field(s, "font", stickers.path);
    if (font.value) TRY(oneOf(font, {"sans", "narrow", "serif", "mono"}));
  }
  const Field gap = field(r, "schemeGap", p);
  if (gap.value) TRY(number(gap, Num{.min = 0, .max = 600}));
  const Field devices = field(r, "devices", p);
  // devices is required, even when it is empty.
  TRY(list(devices));
  for (std::size_t j = 0; j < devices.value->size(); ++j) {
    const Path dp = item(devices.path, j);
    TRY(element((*devices.value)[j], dp));
    TRY(device((*devices.value)[j], dp));
  }
  return true;
}

bool Validator::device(const DomValue& d, const Path& p) {
  // The id is registered first, so a duplicate device is reported before any other problem it has.
  TRY(registerId(elements_, field(d, "id", p), "device"));
  TRY(nonEmptyString(field(d, "catalogRef", p)));
  const Field label = field(d, "label", p);
  if (label.value) TRY(stringMax(label, 40));

  const Field sticker = field(d, "sticker", p);
  if (sticker.value) {
    TRY(object(sticker));
    const DomValue& s = *sticker.value;
    // The same limits as kStickerTagMax and kStickerTextMax, counted in UTF-16 units.
    const std::pair<const char*, double> texts[] = {{"tag", 24}, {"text", 80}, {"bottom", 24}};
    for (const auto& [key, max] : texts) {
      const Field f = field(s, key, sticker.path);
      if (f.value) TRY(stringMax(f, max));
    }
    for (const char* key : {"color", "color2", "bottomColor", "background"}) {
      const Field f = field(s, key, sticker.path);
      if (f.value) TRY(oneOf(f, kLabelColours));
    }
    const Field icons = field(s, "icons", sticker.path);
    if (icons.value) {
      TRY(list(icons));
      // Up to four non-empty strings. Too many icons, or an empty or non-string one, are all
      // reported as icons with max 4.
      bool ok = icons.value->size() <= 4;
      for (const auto& icon : *icons.value) {
        ok = ok && icon.is_string() && !icon.str().empty();
      }
      if (!ok) return bound("icons", "max", icons, 4);
    }
  }

  const Field group = field(d, "group", p);
  // The limit equals kGroupMax.
  if (group.value) TRY(stringMax(group, 8));
  const Field feed = field(d, "feed", p);
  if (feed.value) TRY(oneOf(feed, {"bottom"}));

  const Field order = field(d, "phaseOrder", p);
  if (order.value) {
    // Needs an array of exactly three strings holding L1, L2 and L3 once each, in any order. For
    // example, [L1, L1, L3] counts L1 twice and fails; the message shows the value written back as
    // JSON.
    bool ok = order.value->is_array() && order.value->size() == 3;
    if (ok) {
      for (auto phase : kPhases3) {
        int count = 0;
        for (const auto& e : *order.value) count += e.is_string() && e.str() == phase;
        ok = ok && count == 1;
      }
    }
    if (!ok) return oneOfFailed(order, "L1, L2, L3 each once", writeJson(toJson(*order.value)));
  }

  // Here position is a single finite number, unlike the x/y record that a source or panel uses.
  TRY(number(field(d, "position", p), kAny));
  TRY(nonEmptyString(field(d, "state", p)));

  const Field specField = field(d, "spec", p);
  TRY(object(specField));
  const DomValue& s = *specField.value;
  const Field kind = field(s, "kind", specField.path);
  TRY(oneOf(kind, deviceKindNames()));
  // oneOf has passed, so kind is a string naming a catalogue kind.
  const std::string_view kindName = kind.value->str();
  // Only a blank device is exempt from ratedA.
  if (kindName != "blank") TRY(number(field(s, "ratedA", specField.path), kAbove0));
  const Field width = field(s, "widthModules", specField.path);
  if (width.value) TRY(number(width, Num{.above = 0, .max = 24}));
  return spec(kindName, s, specField.path);
}

// Checks the fields of each kind. A kind without a branch here passes with only the checks that
// device() has already made.
bool Validator::spec(std::string_view kind, const DomValue& s, const Path& p) {
  auto f = [&](const char* key) { return field(s, key, p); };
  auto optNumber = [&](const char* key, const Num& rule) {
    // An absent optional field passes; a present one must satisfy the rule.
    const Field x = f(key);
    return !x.value || number(x, rule);
  };

  if (kind == "breaker") {
    TRY(nonEmptyString(f("poles")));
    TRY(nonEmptyString(f("curve")));
    const Field motor = f("motor");
    if (motor.value) {
      TRY(object(motor));
      const Field minA = field(*motor.value, "minA", motor.path);
      TRY(number(minA, kAbove0));
      // maxA must be at least minA. minA was just checked to be a finite number, so its value is
      // usable as the bound; for example, minA 6 and maxA 4 fails as min with limit 6.
      return number(field(*motor.value, "maxA", motor.path), Num{.min = minA.value->num()});
    }
    return true;
  }
  if (kind == "fuse" || kind == "isolator") return nonEmptyString(f("poles"));
  if (kind == "rcd") return number(f("residualMa"), kAbove0);
  if (kind == "rcbo") {
    TRY(nonEmptyString(f("curve")));
    return number(f("residualMa"), kAbove0);
  }
  if (kind == "afdd") {
    TRY(nonEmptyString(f("poles")));
    TRY(nonEmptyString(f("curve")));
    return optNumber("residualMa", kAbove0);
  }
  if (kind == "spd") {
    TRY(nonEmptyString(f("poles")));
    TRY(number(f("maxKa"), kAbove0));
    TRY(number(f("upKv"), kAbove0));
    const Field testClass = f("testClass");
    // Only the exact strings T1+T2 and T2 pass; anything else, absence included, fails as either.
    const bool ok = testClass.value && testClass.value->is_string() &&
                    (testClass.value->str() == "T1+T2" ||
                     testClass.value->str() == "T2");
    return ok || either(testClass, "T1+T2", "T2");
  }
  if (kind == "changeover") {
    TRY(nonEmptyString(f("poles")));
    const Field automatic = f("automatic");
    if (automatic.value) {
      TRY(object(automatic));
      const DomValue& a = *automatic.value;
      // Once automatic is present, these three delays and thresholds are required and must be
      // non-negative.
      for (const char* key : {"transferDelayS", "returnDelayS", "uMinV"}) {
        TRY(number(field(a, key, automatic.path), kAtLeast0));
      }
      const Field stop = field(a, "stopDelayS", automatic.path);
      if (stop.value) TRY(number(stop, kAtLeast0));
      const Field generator = field(a, "startGenerator", automatic.path);
      if (generator.value) TRY(nonEmptyString(generator));
    }
    return true;
  }
  if (kind == "voltage_relay") {
    for (const char* key : {"uMinV", "uMaxV", "restoreDelayS"}) TRY(number(f(key), kAtLeast0));
    const Field phases = f("phases");
    if (phases.value) TRY(oneOrThree(phases));
    // Each optional choice field accepts exactly one of its two strings.
    const std::pair<const char*, std::pair<const char*, const char*>> choices[] = {
        {"output", {"power", "contact"}}, {"neutral", {"measuring", "through"}}};
    for (const auto& [key, ab] : choices) {
      const Field x = f(key);
      if (!x.value) continue;
      const bool ok = x.value->is_string() && (x.value->str() == ab.first ||
                                               x.value->str() == ab.second);
      if (!ok) return either(x, ab.first, ab.second);
    }
    return true;
  }
  if (kind == "phase_relay") {
    TRY(number(f("restoreDelayS"), kAtLeast0));
    TRY(optNumber("asymmetryV", kAbove0));
    TRY(optNumber("uMinV", kAtLeast0));
    return optNumber("uMaxV", kAtLeast0);
  }
  if (kind == "phase_selector") {
    for (const char* key : {"uMinV", "uMaxV", "switchDelayS", "restoreDelayS"}) TRY(number(f(key), kAtLeast0));
    return optNumber("returnDelayS", kAtLeast0);
  }
  if (kind == "current_relay") {
    TRY(number(f("thresholdA"), kAtLeast0));
    return number(f("restoreDelayS"), kAtLeast0);
  }
  // time_relay needs a windows list, with the same rules as a schedule profile.
  if (kind == "time_relay") return windows(f("windows"));
  if (kind == "contactor") {
    TRY(nonEmptyString(f("poles")));
    return number(f("coilMinV"), kAtLeast0);
  }
  if (kind == "intermediate_relay") {
    TRY(number(f("coilMinV"), kAtLeast0));
    // contacts is an integer from 1 to 4.
    return number(f("contacts"), Num{.integer = true, .min = 1, .max = 4});
  }
  if (kind == "plc") {
    TRY(number(f("inputs"), Num{.integer = true, .min = 0, .max = 64}));
    const Field outputs = f("outputs");
    TRY(number(outputs, Num{.integer = true, .min = 1, .max = 32}));
    TRY(number(f("minV"), kAtLeast0));
    const Field on = f("outputsOn");
    if (on.value) {
      TRY(list(on));
      // The outputsOn list may not be longer than outputs, which was checked above to be an
      // integer from 1 to 32. For example, outputs 4 with five entries fails as max 4; each entry
      // must then be a boolean.
      const double max = outputs.value->num();
      if (static_cast<double>(on.value->size()) > max) return bound("max", "max", on, max);
      for (std::size_t k = 0; k < on.value->size(); ++k) {
        const Field e{&(*on.value)[k], item(on.path, k)};
        TRY(boolean(e));
      }
    }
    return true;
  }
  if (kind == "power_supply") {
    TRY(number(f("outputV"), kAbove0));
    TRY(number(f("ratedW"), kAbove0));
    return number(f("minV"), kAtLeast0);
  }
  if (kind == "thermal_relay") {
    const Field minA = f("minA");
    TRY(number(minA, kAbove0));
    TRY(number(f("maxA"), Num{.min = minA.value->num()}));
    return optNumber("settingA", kAbove0);
  }
  if (kind == "terminal_block") {
    TRY(number(f("crossSectionMm2"), kAbove0));
    const Field input = f("input");
    // input may only be true or absent; false fails.
    if (input.value && !(input.value->is_boolean() && input.value->flag())) return either(input, "true", "(absent)");
    const Field conductors = f("conductors");
    TRY(list(conductors));
    const std::size_t n = conductors.value->size();
    // An empty conductor list is also reported as max 12.
    if (n < 1 || n > 12) return bound("max", "max", conductors, 12);
    for (std::size_t k = 0; k < n; ++k) {
      const Field e{&(*conductors.value)[k], item(conductors.path, k)};
      TRY(oneOf(e, kConductorClasses));
    }
    const Field outputs = f("outputs");
    if (outputs.value) {
      // With outputs (2 to 16), the block must have exactly one conductor; any other count is
      // reported as conductors max 1.
      TRY(number(outputs, Num{.integer = true, .min = 2, .max = 16}));
      // A distribution block splits one conductor into many outlets.
      if (n != 1) return bound("max", "max", conductors, 1);
    }
    return optNumber("inputMm2", kAbove0);
  }
  if (kind == "indicator") {
    const Field phases = f("phases");
    // An absent phases passes; a present one must be 1 or 3.
    return !phases.value || oneOrThree(phases);
  }
  if (kind == "meter") {
    const Field phases = f("phases");
    if (phases.value) TRY(oneOrThree(phases));
    const Field ct = f("ct");
    return !ct.value || boolean(ct);
  }
  if (kind == "current_transformer") {
    TRY(number(f("ratedA"), kAbove0));
    const Field secondary = f("secondaryA");
    // secondaryA must be exactly 1 or 5, and it is required.
    const bool ok = secondary.value && secondary.value->is_number() &&
                    (secondary.value->num() == 1 || secondary.value->num() == 5);
    return ok || either(secondary, "1", "5");
  }
  // Kinds such as blank reach here and pass.
  return true;
}

// The type decides which fields apply. A grid source has no catalogRef, spec or state; every other
// type needs catalogRef and a spec record.
bool Validator::source(const DomValue& s, const Path& p) {
  TRY(registerId(elements_, field(s, "id", p), "source"));
  const Field typeField = field(s, "type", p);
  TRY(oneOf(typeField, sourceTypeNames()));
  const Field pos = field(s, "position", p);
  if (pos.value) TRY(position(pos));
  const std::string_view type = typeField.value->str();

  if (type == "grid") {
    const Field phases = field(s, "phases", p);
    if (phases.value) TRY(oneOrThree(phases));
    // Zero is accepted for a grid's voltage, frequency and impedance; available must be a boolean.
    for (const char* key : {"voltageV", "frequencyHz", "impedanceOhm"}) TRY(number(field(s, key, p), kAtLeast0));
    return boolean(field(s, "available", p));
  }

  TRY(nonEmptyString(field(s, "catalogRef", p)));
  const Field specField = field(s, "spec", p);
  TRY(object(specField));
  const DomValue& spec = *specField.value;
  auto f = [&](const char* key) { return field(spec, key, specField.path); };
  auto optNumber = [&](const char* key, const Num& rule) {
    const Field x = f(key);
    return !x.value || number(x, rule);
  };
  // `state` is checked to be a record before any of its fields is looked at.
  const Field state = field(s, "state", p);
  // Dereferences state.value, so in each branch it is used only after object(state) has passed.
  auto stateField = [&](const char* key) { return field(*state.value, key, state.path); };

  if (type == "battery") {
    for (const char* key : {"voltageV", "capacityAh", "maxDischargeA", "internalResistanceOhm"}) {
      TRY(number(f(key), kAbove0));
    }
    TRY(object(state));
    return number(stateField("socPercent"), kAny);
  }
  if (type == "solar") {
    TRY(number(f("peakW"), kAtLeast0));
    TRY(number(f("voltageV"), kAbove0));
    // panels is optional and must be a positive integer; sunriseS and sunsetS below are seconds
    // within a day, with no order required between them.
    TRY(optNumber("panels", Num{.integer = true, .min = 1}));
    TRY(number(f("sunriseS"), Num{.min = 0, .max = 86400}));
    TRY(number(f("sunsetS"), Num{.min = 0, .max = 86400}));
    TRY(object(state));
    return number(stateField("cloudPercent"), Num{.min = 0, .max = 100});
  }
  if (type == "pv_inverter") {
    TRY(number(f("ratedOutputW"), kAbove0));
    TRY(number(f("efficiency"), kFraction));
    TRY(boolean(f("antiIslanding")));
    // An empty fixtureId is how an unplugged micro-inverter has been stored.
    const Field fixtureId = field(s, "fixtureId", p);
    // An absent fixtureId, the empty string and any non-empty string all pass; a number or null
    // fails as nonEmptyString.
    const bool empty = fixtureId.value && fixtureId.value->is_string() && fixtureId.value->str().empty();
    if (fixtureId.value && !empty) TRY(nonEmptyString(fixtureId));
    return true;
  }
  if (type == "stabilizer") {
    TRY(number(f("ratedOutputW"), kAbove0));
    TRY(number(f("surgeW"), kAbove0));
    TRY(number(f("inputMinV"), kAtLeast0));
    TRY(number(f("inputMaxV"), kAbove0));
    TRY(number(f("restoreDelayS"), kAtLeast0));
    TRY(number(f("efficiency"), kFraction));
    TRY(oneOf(f("regulation"), {"relay", "triac", "servo"}));
    const Field phases = f("phases");
    // A stabilizer's phases lives in spec and may only be 3.
    return !phases.value || threeOrAbsent(phases);
  }

  // inverter, power_station, generator
  TRY(number(f("ratedOutputW"), kAbove0));
  // Every type not handled above is checked from here as an inverter, a power station or, by
  // default, a generator; all three need these three fields.
  TRY(number(f("surgeW"), kAbove0));
  TRY(boolean(f("neutralBonded")));

  if (type == "inverter") {
    TRY(number(f("dcVoltageV"), kAbove0));
    TRY(optNumber("dcMinV", kAbove0));
    TRY(optNumber("dcMaxV", kAbove0));
    for (const char* key : {"acChargeMaxW", "bypassMaxA", "switchoverMs"}) TRY(number(f(key), kAtLeast0));
    TRY(number(f("inverterEfficiency"), kFraction));
    TRY(optNumber("pvMaxW", kAtLeast0));
    TRY(optNumber("exportLimitW", kAtLeast0));
    const Field mode = f("mode");
    if (mode.value) TRY(oneOf(mode, {"self_consumption", "backup", "grid_tie"}));
    const Field generatorInput = f("generatorInput");
    if (generatorInput.value) TRY(boolean(generatorInput));
    const Field phases = f("phases");
    if (phases.value) TRY(threeOrAbsent(phases));
    // parallel sits on the source record, not on its spec. When present it needs a group name and
    // one of L1, L2, L3.
    const Field parallel = field(s, "parallel", p);
    if (parallel.value) {
      TRY(object(parallel));
      TRY(nonEmptyString(field(*parallel.value, "group", parallel.path)));
      TRY(oneOf(field(*parallel.value, "phase", parallel.path), kPhases3));
    }
    return true;
  }
  if (type == "power_station") {
    // For a power station, state is checked before its spec fields.
    TRY(object(state));
    TRY(number(f("capacityWh"), kAbove0));
    for (const char* key : {"acChargeMaxW", "bypassMaxA", "switchoverMs"}) TRY(number(f(key), kAtLeast0));
    TRY(number(f("inverterEfficiency"), kFraction));
    return number(stateField("socPercent"), kAny);
  }
  // generator
  TRY(object(state));
  const Field phases = field(s, "phases", p);
  // A generator's phases sits on the source record and may be 1 or 3.
  if (phases.value) TRY(oneOrThree(phases));
  for (const char* key : {"startDelayS", "tankL", "idleLPerH", "fullLPerH"}) TRY(number(f(key), kAtLeast0));
  // fuelL is any finite number, with no bound against tankL; running must be a boolean.
  TRY(number(stateField("fuelL"), kAny));
  return boolean(stateField("running"));
}

// A comb bar lists terminals and may have a group, while a bus bar instead needs pins from 1 to
// 64. Terminals are not registered as ids.
bool Validator::busbar(const DomValue& b, const Path& p) {
  TRY(registerId(elements_, field(b, "id", p), "busbar"));
  const Field kind = field(b, "kind", p);
  TRY(oneOf(kind, {"comb", "bus"}));
  TRY(nonEmptyString(field(b, "conductor", p)));
  if (kind.value->str() == "comb") {
    const Field terminals = field(b, "terminals", p);
    TRY(list(terminals));
    for (std::size_t k = 0; k < terminals.value->size(); ++k) {
      // Each comb terminal needs only the shape that terminal() accepts; what it refers to is not
      // resolved.
      TRY(terminal(Field{&(*terminals.value)[k], item(terminals.path, k)}));
    }
    const Field group = field(b, "group", p);
    return !group.value || nonEmptyString(group);
  }
  return number(field(b, "pins", p), Num{.integer = true, .min = 1, .max = 64});
}

bool Validator::wire(const DomValue& w, const Path& p) {
  TRY(registerId(elements_, field(w, "id", p), "wire"));
  // from and to are checked only for their shape; nothing here checks that they name existing
  // devices.
  TRY(terminal(field(w, "from", p)));
  TRY(terminal(field(w, "to", p)));
  TRY(number(field(w, "crossSectionMm2", p), kAbove0));
  const Field color = field(w, "color", p);
  TRY(nonEmptyString(color));
  // Accepted when isWireColour agrees. Otherwise the message lists every named colour and then the
  // #rrggbb form.
  if (isWireColour(color.value->str())) return true;
  std::string values;
  for (auto c : wireColourValues()) {
    if (!values.empty()) values += ", ";
    values += c;
  }
  values += ", #rrggbb";
  return oneOfFailed(color, std::move(values), jsText(color.value));
}

bool Validator::line(const DomValue& l, const Path& p) {
  TRY(registerId(elements_, field(l, "id", p), "line"));
  // A line's name must be a string but may be empty. The cable needs 1 to 5 cores, a positive
  // cross-section and a non-negative length.
  TRY(string(field(l, "name", p)));
  const Field cable = field(l, "cable", p);
  TRY(object(cable));
  TRY(number(field(*cable.value, "cores", cable.path), Num{.integer = true, .min = 1, .max = 5}));
  TRY(number(field(*cable.value, "crossSectionMm2", cable.path), kAbove0));
  TRY(number(field(*cable.value, "lengthM", cable.path), kAtLeast0));
  const Field feeds = field(l, "feeds", p);
  return !feeds.value || nonEmptyString(feeds);
}

bool Validator::fixture(const DomValue& x, const Path& p) {
  TRY(registerId(elements_, field(x, "id", p), "fixture"));
  TRY(oneOf(field(x, "kind", p), {"outlet", "switch", "light"}));
  // lineId must be non-empty but is not matched against the lines.
  TRY(nonEmptyString(field(x, "lineId", p)));
  const Field rated = field(x, "ratedA", p);
  if (rated.value) TRY(number(rated, kAbove0));
  const Field phases = field(x, "phases", p);
  if (phases.value) TRY(three(phases));
  const Field height = field(x, "heightCm", p);
  if (height.value) TRY(number(height, kAbove0));
  const Field controls = field(x, "controls", p);
  if (controls.value) {
    TRY(list(controls));
    for (std::size_t k = 0; k < controls.value->size(); ++k) {
      // A control that is not a string is reported with the code id at that element's path; any
      // string, even an empty one, passes.
      if (!(*controls.value)[k].is_string()) return failAt("id", item(controls.path, k));
    }
  }
  return true;
}

bool Validator::appliance(const DomValue& a, const Path& p) {
  TRY(registerId(elements_, field(a, "id", p), "appliance"));
  const Field catalogRef = field(a, "catalogRef", p);
  TRY(nonEmptyString(catalogRef));
  const Field name = field(a, "name", p);
  // name is required when catalogRef is custom. When present on any appliance it must be a
  // non-empty string of at most 60 UTF-16 units.
  if (name.value || catalogRef.value->str() == "custom") {
    TRY(nonEmptyString(name));
    TRY(stringMax(name, 60));
  }
  const Field icon = field(a, "icon", p);
  if (icon.value) {
    TRY(nonEmptyString(icon));
    TRY(stringMax(icon, 32));
  }
  TRY(nonEmptyString(field(a, "fixtureId", p)));
  TRY(number(field(a, "powerW", p), kAtLeast0));
  // A power factor of 0 is refused, while 1 passes.
  TRY(number(field(a, "powerFactor", p), kFraction));
  const Field inrush = field(a, "inrush", p);
  // inrush is required, with non-negative multiplier and ms.
  TRY(object(inrush));
  TRY(number(field(*inrush.value, "multiplier", inrush.path), kAtLeast0));
  TRY(number(field(*inrush.value, "ms", inrush.path), kAtLeast0));
  // Only on and off are accepted, the two states that load normalisation tests and sets.
  TRY(oneOf(field(a, "state", p), {"on", "off"}));
  const Field phases = field(a, "phases", p);
  if (phases.value) TRY(three(phases));
  const Field heating = field(a, "heating", p);
  if (heating.value) TRY(oneOf(heating, kHeatingRoles));
  const Field profile = field(a, "profile", p);
  if (profile.value) {
    TRY(object(profile));
    const DomValue& pr = *profile.value;
    const Field type = field(pr, "type", profile.path);
    // A constant profile needs nothing more. cycle, schedule and ramp each need their own fields
    // below.
    TRY(oneOf(type, {"constant", "cycle", "schedule", "ramp"}));
    const std::string_view t = type.value->str();
    if (t == "cycle") {
      TRY(number(field(pr, "onS", profile.path), kAtLeast0));
      TRY(number(field(pr, "offS", profile.path), kAtLeast0));
    } else if (t == "schedule") {
      TRY(windows(field(pr, "windows", profile.path)));
    } else if (t == "ramp") {
      TRY(number(field(pr, "peakW", profile.path), kAtLeast0));
      TRY(number(field(pr, "peakS", profile.path), kAtLeast0));
    }
  }
  return true;
}

bool Validator::scenario(const DomValue& s, const Path& p) {
  TRY(registerId(scenarios_, field(s, "id", p), "scenario"));
  TRY(string(field(s, "name", p)));
  const Field seed = field(s, "seed", p);
  if (seed.value) TRY(number(seed, kAny));
  const Field events = field(s, "events", p);
  TRY(list(events));
  // At most 5000 events; the count is checked before any event.
  if (events.value->size() > 5000) return bound("events", "max", events, 5000);
  for (std::size_t k = 0; k < events.value->size(); ++k) {
    const Path ep = item(events.path, k);
    TRY(element((*events.value)[k], ep));
    TRY(event((*events.value)[k], ep));
  }
  return true;
}

// atS, type and target are required on every event. An event type with no branch here passes after
// those three.
bool Validator::event(const DomValue& e, const Path& p) {
  TRY(number(field(e, "atS", p), kAtLeast0));
  const Field type = field(e, "type", p);
  TRY(nonEmptyString(type));
  TRY(nonEmptyString(field(e, "target", p)));
  const std::string_view t = type.value->str();
  if (t == "outage.schedule") {
    // offS and onS must be at least 1, and untilS is an optional non-negative number.
    TRY(number(field(e, "offS", p), Num{.min = 1}));
    TRY(number(field(e, "onS", p), Num{.min = 1}));
    const Field until = field(e, "untilS", p);
    return !until.value || number(until, kAtLeast0);
  }
  if (t == "station.soc" || t == "fault.leakage" || t == "source.voltage" || t == "source.surge" || t == "fuel.refill") {
    TRY(number(field(e, "value", p), kAny));
    if (t == "source.voltage") {
      const Field phase = field(e, "phase", p);
      if (phase.value) TRY(oneOf(phase, kPhases3));
    }
    return true;
  }
  if (t == "solar.clouds") return number(field(e, "value", p), Num{.min = 0, .max = 100});
  return true;
}

// The document is checked by a fresh Validator, so its ids start from empty tables. A failure
// inside becomes a nested issue at the variant's document path, with the inner issue as its cause;
// for example, a duplicate id inside variants[0].document reports nested at that path, with
// duplicateId inside.
bool Validator::variant(const DomValue& v, const Path& p) {
  TRY(registerId(variants_, field(v, "id", p), "variant"));
  TRY(string(field(v, "name", p)));
  TRY(string(field(v, "savedAt", p)));
  const Field doc = field(v, "document", p);
  TRY(object(doc));
  Validator inner;
  if (inner.document(*doc.value, /*inner=*/true)) return true;
  Json params = Json::object();
  params["path"] = pathText(doc.path);
  // inner.issue is set, because document() returned false.
  issue = Issue{"nested", std::move(params), std::make_shared<const Issue>(std::move(*inner.issue))};
  return false;
}

bool Validator::panel(const DomValue& b, const Path& p) {
  TRY(registerId(panels_, field(b, "id", p), "panel"));
  TRY(string(field(b, "name", p)));
  TRY(oneOf(field(b, "kind", p), {"main", "sub", "facade"}));
  const Field pos = field(b, "position", p);
  return !pos.value || position(pos);
}

#undef TRY

// ---- building the result ----

template <class T>
bool readList(const DomValue& doc, std::string_view key, std::vector<T>& out) {
  const DomValue* v = member(doc, key);
  if (v == nullptr) return true;  // absent lists come back empty
  return record_io::read(*v, out, false);
}

bool finiteNumber(const DomValue* v) { return v && v->is_number() && std::isfinite(v->num()); }

// The plan is not validated but cleaned: what is not usable placement is dropped.
std::optional<Plan> cleanPlan(const DomValue* planValue) {
  if (planValue == nullptr || !planValue->is_object()) return std::nullopt;
  Plan plan;
  if (const DomValue* boards = member(*planValue, "boards"); boards && boards->is_object()) {
    Keyed<PlanBoard> kept;
    for (const DomMember* m = boards->memberBegin(); m != boards->memberEnd(); ++m) {
      const DomValue& b = m->value;
      if (!b.is_object()) continue;
      const DomValue* x = member(b, "x");
      const DomValue* y = member(b, "y");
      // A board without finite x and y is skipped. Its key in the boards record becomes its id.
      if (!finiteNumber(x) || !finiteNumber(y)) continue;
      PlanBoard board{x->num(), y->num(), std::nullopt};
      // A non-string floor is dropped, but the board is kept.
      if (const DomValue* f = member(b, "floor"); f && f->is_string()) board.floor = std::string(f->str());
      kept.emplace_back(std::string(m->key), std::move(board));
    }
    if (!kept.empty()) plan.boards = std::move(kept);
  }
  if (const DomValue* floors = member(*planValue, "floors"); floors && floors->is_array()) {
    std::vector<Floor> kept;
    for (const auto& f : *floors) {
      if (!f.is_object()) continue;
      const DomValue* id = member(f, "id");
      const DomValue* name = member(f, "name");
      if (!id || !id->is_string() || !name || !name->is_string()) continue;
      bool seen = false;
      // A floor needs string id and name. A repeated id keeps its first entry, found by a linear
      // scan of the floors already kept.
      for (const auto& k : kept) seen = seen || k.id == id->str();
      if (seen) continue;  // a storey listed twice keeps its first entry
      kept.emplace_back();
      record_io::read(f, kept.back(), false);
    }
    if (!kept.empty()) plan.floors = std::move(kept);
  }
  // ceilingCm is kept only when it is above 150; for example, 150 is dropped and 150.5 is kept.
  if (const DomValue* ceiling = member(*planValue, "ceilingCm"); finiteNumber(ceiling) && ceiling->num() > 150) {
    plan.ceilingCm = ceiling->num();
  }
  if (!plan.boards && !plan.floors && !plan.ceilingCm) return std::nullopt;
  return plan;
}

// `meta` as given, with phaseSystem "single" and nominalVoltageV 230 added when absent.
bool readMeta(const DomValue& given, Meta& out) {
  const bool hasSystem = member(given, "phaseSystem") != nullptr;
  const bool hasVoltage = member(given, "nominalVoltageV") != nullptr;
  if (hasSystem && hasVoltage) return record_io::read(given, out, false);
  std::vector<DomMember> members(given.memberBegin(), given.memberEnd());
  if (!hasSystem) {
    DomValue single;
    single.type = DomValue::Type::string;
    single.chars = "single";
    // 6 is the length of "single".
    single.count = 6;
    members.push_back(DomMember{"phaseSystem", single});
  }
  if (!hasVoltage) {
    DomValue volts;
    volts.type = DomValue::Type::number;
    volts.number = 230;
    members.push_back(DomMember{"nominalVoltageV", volts});
  }
  DomValue meta;
  meta.type = DomValue::Type::object;
  meta.count = static_cast<std::uint32_t>(members.size());
  meta.members = members.data();
  return record_io::read(meta, out, false);
}

// Copies a validated document into typed records. Fails only when a value does not have the shape
// the checks promised, which the caller reports as `invalid`.
bool build(const DomValue& doc, bool inner, Document& out) {
  // Dereferences meta, panel and each variant's fields without checking them, so document() must
  // have passed on this tree first.
  if (!readMeta(*member(doc, "meta"), out.meta)) return false;
  if (!readList(doc, "sources", out.sources)) return false;
  const DomValue& panel = *member(doc, "panel");
  if (!readList(panel, "rails", out.panel.rails) || !readList(panel, "busbars", out.panel.busbars)) return false;
  if (!readList(doc, "wires", out.wires) || !readList(doc, "lines", out.lines) ||
      !readList(doc, "fixtures", out.fixtures) || !readList(doc, "appliances", out.appliances) ||
      !readList(doc, "rooms", out.rooms) || !readList(doc, "scenarios", out.scenarios)) {
    return false;
  }
  if (!inner) {
    if (const DomValue* variants = member(doc, "variants")) {
      out.variants.reserve(variants->size());
      for (const auto& v : *variants) {
        Variant variant;
        variant.id = std::string(member(v, "id")->str());
        variant.name = std::string(member(v, "name")->str());
        variant.savedAt = std::string(member(v, "savedAt")->str());
        auto document = std::make_shared<Document>();
        // Each variant's document is built with inner set and held through a shared_ptr; a failure
        // in any of them fails the whole build.
        if (!build(*member(v, "document"), true, *document)) return false;
        variant.document = std::move(document);
        out.variants.push_back(std::move(variant));
      }
    }
  }
  if (!readList(doc, "panels", out.panels)) return false;
  // The plan is read last and cannot make the build fail.
  out.plan = cleanPlan(member(doc, "plan"));
  return true;
}

// Fills the message key, its parameters and the text from the issue, then keeps the issue itself
// for callers.
ReadResult refused(Issue issue, const MessageSource& messages) {
  ReadResult r;
  r.errorKey = issueMessageKey(issue.code);
  r.errorParams = issueMessageParams(issue, messages);
  r.error = issueMessage(issue, messages);
  r.issue = std::move(issue);
  return r;
}

ReadResult refused(const char* code, const MessageSource& messages) {
  return refused(Issue{code, Json::object(), nullptr}, messages);
}

ReadResult readTree(const DomValue& root, const MessageSource& messages) {
  Validator validator;
  // Validation must pass before build runs, because build relies on the shapes it checked.
  if (!validator.document(root, /*inner=*/false)) return refused(std::move(*validator.issue), messages);
  ReadResult r;
  // A validated tree that still fails to build is reported with the code invalid.
  if (!build(root, false, r.document)) return refused("invalid", messages);
  r.ok = true;
  return r;
}

// Wraps a failure in an outer message: {error} becomes the failure's own text.
ReadResult wrapped(ReadResult r, std::string_view key, Json params, const MessageSource& messages) {
  // The inner failure's text becomes the {error} parameter of the outer message. The key and
  // parameters of the result are replaced with the outer ones.
  params["error"] = r.error;
  r.error = documentMessage(key, params, messages);
  r.errorKey = std::string(key);
  r.errorParams = std::move(params);
  return r;
}

}  // namespace

ReadResult readDocument(std::string_view text, const MessageSource& messages) {
  const DomParseResult parsed = parseJsonDom(text);
  // Nesting deeper than the bound is reported as invalid, and any other parse failure as notJson.
  if (!parsed.ok) return refused(parsed.tooDeep ? "invalid" : "notJson", messages);
  return readTree(parsed.dom.root(), messages);
}

ReadResult readDocument(const Json& value, const MessageSource& messages) {
  // Depth is checked first, without recursion, because jsonDomOf and the validator both recurse.
  if (nestsDeeperThan(value, kMaxJsonDepth)) return refused("invalid", messages);
  // The tree's strings point into value, which the caller keeps alive for the whole read.
  const JsonDom dom = jsonDomOf(value);
  return readTree(dom.root(), messages);
}

ReadResult readDocument(Json&& value, const MessageSource& messages) {
  // Reads through a const reference; value itself is left unchanged.
  return readDocument(static_cast<const Json&>(value), messages);
}

ReadResult readServerDocument(std::string_view text, const MessageSource& messages) {
  ReadResult r = readDocument(text, messages);
  if (r.ok) return r;
  // Failures are wrapped in the server's broken-document message, which carries the inner text.
  return wrapped(std::move(r), "app.server.brokenDocument", Json::object(), messages);
}

ReadResult readServerDocument(const Json& value, const MessageSource& messages) {
  ReadResult r = readDocument(value, messages);
  if (r.ok) return r;
  return wrapped(std::move(r), "app.server.brokenDocument", Json::object(), messages);
}

ReadResult refuseLargeDocumentFile(std::string_view fileName, const MessageSource& messages) {
  ReadResult r;
  // The tooLarge message becomes the inner error, which is then wrapped in the named openFailed
  // message.
  r.error = documentMessage("projects.files.tooLarge", Json::object(), messages);
  r.errorKey = "projects.files.tooLarge";
  r.errorParams = Json::object();
  Json params = Json::object();
  params["name"] = std::string(fileName);
  return wrapped(std::move(r), "projects.files.openFailed", std::move(params), messages);
}

ReadResult openDocumentFile(std::string_view bytes, std::string_view fileName, const MessageSource& messages) {
  // The limit applies to the raw bytes, before any decoding.
  if (bytes.size() > kMaxDocumentFileBytes) return refuseLargeDocumentFile(fileName, messages);
  const std::string text = decodeUtf8Text(bytes);
  // text is a local that outlives this call, as the tree's strings require while the read runs.
  ReadResult r = readDocument(std::string_view(text), messages);
  if (r.ok) return r;
  Json params = Json::object();
  params["name"] = std::string(fileName);
  return wrapped(std::move(r), "projects.files.openFailed", std::move(params), messages);
}

}  // namespace tarvel
