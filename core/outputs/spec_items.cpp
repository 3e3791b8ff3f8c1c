// Building and pricing the parts list (see spec_items.h).
#include "outputs/spec_items.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "catalog/device_kinds.h"
#include "document/document_queries.h"

namespace tarvel::outputs {
namespace {

// Leaves the key out when the value is unset. Descriptors therefore differ only where a value is
// actually set.
template <class T>
void putIfSet(Json& item, const char* key, const std::optional<T>& value) {
  if (value) item[key] = *value;
}

// Only true is written, so false and unset give the same descriptor and merge into one line.
void putIfTrue(Json& item, const char* key, const std::optional<bool>& value) {
  if (value && *value) item[key] = true;
}

// Puts the separator only between parts, never first. Example: {"L","N"} with " " gives "L N".
std::string joinedWith(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// The distribution-block fields (outputs, rating, input size) are added only when outputs is set.
Json terminalBlockDescriptor(const DeviceSpec& s) {
  Json d = Json::object();
  d["kind"] = s.kind;
  if (s.conductors) d["conductors"] = joinedWith(*s.conductors, " ");
  putIfSet(d, "crossSectionMm2", s.crossSectionMm2);
  putIfTrue(d, "input", s.input);
  if (s.outputs) {  // a distribution block
    d["outputs"] = *s.outputs;
    putIfSet(d, "ratedA", s.ratedA);
    putIfSet(d, "inputMm2", s.inputMm2);
  }
  return d;
}

}  // namespace

// Rounds to cents with std::round, halves away from zero. Example: 3.14159 gives 314.159, then
// 314, then 3.14.
double roundCents(double value) { return std::round(value * 100) / 100; }

// The descriptor keeps only the fields that tell one purchasable item from another. Serialized, it
// becomes the line key, so devices with equal descriptors collapse into one line with summed
// quantity.
Json deviceDescriptor(const DeviceSpec& s) {
  const std::string& kind = s.kind;
  if (kind == "terminal_block") return terminalBlockDescriptor(s);
  Json d = Json::object();
  d["kind"] = kind;
  if (kind == "blank") {
    // A blank without a width counts as one module.
    d["modules"] = s.widthModules.value_or(1);
  } else if (kind == "breaker") {
    putIfSet(d, "poles", s.poles);
    if (s.motor) {
      // A motor breaker is rated by the top of its range, and no dc flag is recorded for it.
      d["ratedA"] = s.motor->maxA;
      putIfSet(d, "curve", s.curve);
      d["motor"] = Json{{"minA", s.motor->minA}, {"maxA", s.motor->maxA}};
    } else {
      putIfSet(d, "ratedA", s.ratedA);
      putIfSet(d, "curve", s.curve);
      putIfTrue(d, "dc", s.dc);
    }
  } else if (kind == "fuse" || kind == "isolator") {
    putIfSet(d, "poles", s.poles);
    putIfSet(d, "ratedA", s.ratedA);
    putIfTrue(d, "dc", s.dc);
  } else if (kind == "rcd" || kind == "rcbo") {
    // RCDs and RCBOs default to 2P, so an unset pole count and an explicit "2P" merge into one
    // line.
    d["poles"] = s.poles.value_or("2P");
    putIfSet(d, "ratedA", s.ratedA);
    if (kind == "rcbo") putIfSet(d, "curve", s.curve);
    putIfSet(d, "residualMa", s.residualMa);
  } else if (kind == "afdd") {
    putIfSet(d, "poles", s.poles);
    putIfSet(d, "ratedA", s.ratedA);
    putIfSet(d, "curve", s.curve);
    putIfSet(d, "residualMa", s.residualMa);
  } else if (kind == "spd") {
    putIfSet(d, "poles", s.poles);
    putIfSet(d, "testClass", s.testClass);
    putIfSet(d, "maxKa", s.maxKa);
  } else if (kind == "changeover") {
    putIfSet(d, "poles", s.poles);
    putIfSet(d, "ratedA", s.ratedA);
    d["layout"] = s.layout.value_or("inputs-top");
    if (s.automatic) d["automatic"] = true;
  } else if (kind == "voltage_relay") {
    // Phases default to 1 and output to "power". throughNeutral is set only for a non-three-phase
    // power relay whose neutral passes through.
    const double phases = s.phases.value_or(1);
    const std::string output = s.output.value_or("power");
    putIfSet(d, "ratedA", s.ratedA);
    d["phases"] = phases;
    d["output"] = output;
    if (phases != 3 && output == "power" && s.neutral == "through") d["throughNeutral"] = true;
  } else if (kind == "meter") {
    putIfSet(d, "ratedA", s.ratedA);
    // A meter records phases only when three-phase, and the ct flag only in that case.
    if (s.phases == 3) {
      d["phases"] = 3;
      if (s.ct && *s.ct) d["ct"] = true;
    }
  } else if (kind == "current_transformer") {
    putIfSet(d, "ratedA", s.ratedA);
    putIfSet(d, "secondaryA", s.secondaryA);
  } else if (kind == "indicator") {
    // The default color depends on phases: "phase" for three-phase, "red" otherwise.
    if (s.phases == 3) {
      d["color"] = s.color.value_or("phase");
      d["phases"] = 3;
    } else {
      d["color"] = s.color.value_or("red");
    }
  } else if (kind == "contactor") {
    putIfSet(d, "poles", s.poles);
    putIfSet(d, "ratedA", s.ratedA);
  } else if (kind == "intermediate_relay") {
    putIfSet(d, "contacts", s.contacts);
  } else if (kind == "plc") {
    putIfSet(d, "inputs", s.inputs);
    putIfSet(d, "outputs", s.outputs);
  } else if (kind == "power_supply") {
    putIfSet(d, "outputV", s.outputV);
    putIfSet(d, "ratedW", s.ratedW);
  } else if (kind == "thermal_relay") {
    putIfSet(d, "minA", s.minA);
    putIfSet(d, "maxA", s.maxA);
  } else {
    // current_relay, time_relay, socket, phase_relay, phase_selector, and kinds this version does
    // not know: the rating is what tells one from another.
    putIfSet(d, "ratedA", s.ratedA);
  }
  return d;
}

namespace {

Json equipmentItem(const Source& source) {
  // A source without a spec is read as an empty spec, so its item can hold just the type.
  const SourceSpec spec = source.spec.value_or(SourceSpec{});
  Json item = Json::object();
  item["type"] = source.type;
  const std::string& t = source.type;
  if (t == "power_station") {
    putIfSet(item, "capacityWh", spec.capacityWh);
    putIfSet(item, "ratedOutputW", spec.ratedOutputW);
  } else if (t == "generator") {
    putIfSet(item, "ratedOutputW", spec.ratedOutputW);
    if (source.phases == 3) item["phases"] = 3;
  } else if (t == "battery") {
    putIfSet(item, "voltageV", spec.voltageV);
    putIfSet(item, "capacityAh", spec.capacityAh);
  } else if (t == "inverter") {
    putIfSet(item, "dcVoltageV", spec.dcVoltageV);
    if (spec.dcMinV && spec.dcMaxV) {
      item["dcMinV"] = *spec.dcMinV;
      item["dcMaxV"] = *spec.dcMaxV;
    }
    putIfSet(item, "ratedOutputW", spec.ratedOutputW);
    if (spec.phases == 3) item["phases"] = 3;
  } else if (t == "solar") {
    const double panels = spec.panels.value_or(1);
    // Per-panel watts come from total peak over panel count, rounded, and the check skips division
    // by zero. Example: 3300 W over 8 panels gives 412.5, rounded to 413.
    if (spec.peakW && panels > 0) item["panelW"] = std::round(*spec.peakW / panels);
    item["panels"] = panels;
  } else if (t == "pv_inverter") {
    putIfSet(item, "ratedOutputW", spec.ratedOutputW);
  } else if (t == "stabilizer") {
    putIfSet(item, "ratedOutputW", spec.ratedOutputW);
    putIfSet(item, "regulation", spec.regulation);
  }
  return item;
}

// Merges items by key. The first add fixes the section, item, key and unit; later adds only
// accumulate quantity, unmeasured count and references.
class SpecLineBuilder {
 public:
  void add(SpecSection section, Json item, std::string key, double quantity, std::string_view unit,
           const std::string* ref = nullptr, int unmeasured = 0) {
    // Stores the index of the line about to be pushed, but only when the key is new.
    auto [it, isNew] = index_.try_emplace(key, lines_.size());
    if (isNew) {
      SpecLine line;
      line.section = section;
      line.item = std::move(item);
      line.key = std::move(key);
      line.unit = unit;
      lines_.push_back(std::move(line));
    }
    SpecLine& line = lines_[it->second];
    line.quantity += quantity;
    line.unmeasured += unmeasured;
    // References are counted per distinct non-empty ref, in first-seen order. Example: refs a, a,
    // b give [(a,2),(b,1)].
    if (ref && !ref->empty()) {
      auto r = std::find_if(line.refs.begin(), line.refs.end(), [&](const auto& p) { return p.first == *ref; });
      if (r == line.refs.end()) line.refs.emplace_back(*ref, 1);
      else ++r->second;
    }
  }
  void add(SpecSection section, Json item, double quantity, std::string_view unit, const std::string* ref = nullptr,
           int unmeasured = 0) {
    // With no explicit key, the serialized item is the key, so equal items share one line.
    std::string key = writeJson(item);
    add(section, std::move(item), std::move(key), quantity, unit, ref, unmeasured);
  }
  std::vector<SpecLine> take() {
    // stable_sort groups lines by section and keeps insertion order within each section.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const SpecLine& a, const SpecLine& b) { return a.section < b.section; });
    // Moving the lines out leaves the builder unusable, so take is called once, after every add.
    return std::move(lines_);
  }

 private:
  std::vector<SpecLine> lines_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Writes one enclosure line per panel that owns at least one rail, with its rail count and the
// widest rail's modules.
void addEnclosures(const Document& document, SpecLineBuilder& out) {
  for (const Panel& panel : panelsOf(document)) {
    int rails = 0;
    double modules = 0;
    for (const Rail& rail : document.panel.rails) {
      if (panelOf(rail) != panel.id) continue;
      ++rails;
      modules = std::max(modules, rail.modules);
    }
    if (rails == 0) continue;
    // The key holds the panel id, rails and modules but not the name. Each panel stays a separate
    // line even when two panels match in size.
    Json keyed = Json::object();
    keyed["panel"] = panel.id;
    keyed["rails"] = rails;
    keyed["modules"] = modules;
    std::string key = writeJson(keyed);
    Json item = Json::object();
    item["panel"] = panel.id;
    // Without a `panels` list the one board is unnamed: the implicit name is only the editor's.
    if (!document.panels.empty() && !panel.name.empty()) item["name"] = panel.name;
    item["rails"] = rails;
    item["modules"] = modules;
    out.add(SpecSection::Enclosures, std::move(item), std::move(key), 1, "pcs");
  }
}

void addBusbars(const Document& document, SpecLineBuilder& out) {
  // Keeps the comb groups already listed, so every later member of a group is skipped.
  std::vector<std::string> groupsDone;
  for (const Busbar& bar : document.panel.busbars) {
    if (bar.kind == "bus") {
      Json item{{"kind", "bus"}, {"conductor", bar.conductor}, {"pins", bar.pins.value_or(0)}};
      out.add(SpecSection::Busbars, std::move(item), 1, "pcs");
      continue;
    }
    if (bar.kind != "comb") continue;
    if (bar.group) {
      // The combs of one group are one physical three-phase comb, listed once with all its teeth.
      if (std::find(groupsDone.begin(), groupsDone.end(), *bar.group) != groupsDone.end()) continue;
      groupsDone.push_back(*bar.group);
      std::size_t teeth = 0;
      for (const Busbar& other : document.panel.busbars) {
        // Teeth are summed over all combs of the group that have terminals.
        if (other.kind == "comb" && other.group == bar.group && other.terminals) teeth += other.terminals->size();
      }
      if (teeth == 0) continue;
      // A grouped comb is always listed as conductor L1 with three phases, whatever its members'
      // conductors.
      Json item{{"kind", "comb"}, {"conductor", "L1"}, {"teeth", teeth}, {"phases", 3}};
      out.add(SpecSection::Busbars, std::move(item), 1, "pcs");
      continue;
    }
    const std::size_t teeth = bar.terminals ? bar.terminals->size() : 0;
    if (teeth == 0) continue;
    Json item{{"kind", "comb"}, {"conductor", bar.conductor}, {"teeth", teeth}};
    out.add(SpecSection::Busbars, std::move(item), 1, "pcs");
  }
}

void addFixtures(const Document& document, SpecLineBuilder& out) {
  for (const Fixture& f : document.fixtures) {
    Json item = Json::object();
    item["kind"] = f.kind;
    if (f.kind == "outlet") {
      // An outlet without a rating counts as 16 A.
      item["ratedA"] = f.ratedA.value_or(16);
      if (f.phases == 3) item["phases"] = 3;
    }
    out.add(SpecSection::Fixtures, std::move(item), 1, "pcs");
  }
}

}  // namespace

// Items are added section by section. Because take sorts by section, addition order matters only
// within a section.
std::vector<SpecLine> specLines(const Document& document) {
  SpecLineBuilder out;
  addEnclosures(document, out);
  for (const Rail& rail : document.panel.rails) {
    for (const Device& device : rail.devices) {
      // The device's catalog reference rides along so priceSpecLines can look up offers and
      // prices.
      out.add(SpecSection::Devices, Json{{"device", deviceDescriptor(device.spec)}}, 1, "pcs", &device.catalogRef);
    }
  }
  addBusbars(document, out);
  for (const Line& line : document.lines) {
    const double length = line.cable.lengthM;
    // An unmeasured cable adds 0 m and one unmeasured count. Example: equal cables of 12 m and of
    // unset length give 12 m with one unmeasured.
    const bool measured = std::isfinite(length) && length > 0;
    Json item{{"cores", line.cable.cores}, {"crossSectionMm2", line.cable.crossSectionMm2}};
    out.add(SpecSection::Cables, std::move(item), measured ? length : 0, "m", nullptr, measured ? 0 : 1);
  }
  for (const Wire& wire : document.wires) {
    Json item{{"crossSectionMm2", wire.crossSectionMm2}, {"color", wire.color}};
    out.add(SpecSection::Wires, std::move(item), 1, "pcs");
  }
  addFixtures(document, out);
  for (const Source& source : document.sources) {
    // Grid sources and sources without a catalog reference are left out of the equipment section.
    if (source.type == "grid" || !source.catalogRef || source.catalogRef->empty()) continue;
    out.add(SpecSection::Equipment, equipmentItem(source), 1, "pcs", &*source.catalogRef);
  }
  return out.take();
}

void priceSpecLines(std::vector<SpecLine>& lines, const Document& document, const Catalog& catalog) {
  // Own prices are keyed by line key; the views point into document.meta, which outlives this
  // call.
  std::unordered_map<std::string_view, double> own;
  if (document.meta.specPrices) {
    for (const auto& [key, price] : *document.meta.specPrices) own.emplace(key, price);
  }
  for (SpecLine& line : lines) {
    // Clears earlier pricing, so running again over the same lines starts fresh.
    line.unitPrice.reset();
    line.total.reset();
    line.priceSource.clear();
    line.offer = nullptr;
    // Takes the offer of the first reference whose catalog entry has one: its extra fields, with
    // price, currency and slug written over them.
    for (const auto& [ref, count] : line.refs) {
      const CatalogEntry* entry = catalog.find(ref);
      const CatalogOffer* offer = entry ? entryOffer(*entry) : nullptr;
      if (!offer) continue;
      line.offer = offer->extra.is_object() ? offer->extra : Json::object();
      line.offer["price"] = offer->price ? Json(*offer->price) : Json(nullptr);
      line.offer["currency"] = offer->currency;
      line.offer["slug"] = ref;
      break;
    }
    // A finite, non-negative own price always wins, even for quantity 0. Example: 2.5 each for 3
    // pieces gives a total of 7.5.
    if (auto it = own.find(line.key); it != own.end() && std::isfinite(it->second) && it->second >= 0) {
      line.unitPrice = it->second;
      line.total = roundCents(it->second * line.quantity);
      line.priceSource = "manual";
      continue;
    }
    // Without an own price, a line with no quantity or no references stays unpriced.
    if (line.quantity == 0 || line.refs.empty()) continue;
    // A catalog price must cover the whole quantity: references that account for only part of it
    // would give a part price that looks like a whole one.
    double total = 0;
    int counted = 0;
    bool complete = true;
    for (const auto& [ref, count] : line.refs) {
      const CatalogEntry* entry = catalog.find(ref);
      const std::optional<double> price = entry ? entryPrice(*entry) : std::nullopt;
      if (!price || !std::isfinite(*price) || *price < 0) {
        complete = false;
        break;
      }
      total += *price * count;
      counted += count;
    }
    // Example: refs [(a,2),(b,1)] at 10 and 4 on a quantity of 3 give a total of 24 and a unit
    // price of 8. With only [(a,2)], counted is 2, not 3, and the line stays unpriced.
    if (!complete || counted != line.quantity) continue;
    line.total = roundCents(total);
    line.unitPrice = roundCents(total / line.quantity);
    line.priceSource = "catalog";
  }
}

// Lines without a total count as unpriced. The sum of already-rounded totals is rounded once more.
SpecTotals specTotals(const std::vector<SpecLine>& lines) {
  SpecTotals totals;
  double amount = 0;
  for (const SpecLine& line : lines) {
    if (line.total) {
      amount += *line.total;
      ++totals.priced;
    } else {
      ++totals.unpriced;
    }
  }
  totals.amount = roundCents(amount);
  return totals;
}

SpecPriceEdit specPriceEdit(std::string_view typed, bool hasOwnPrice, std::optional<double> shownPrice) {
  std::string text;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(typed[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // U+00A0 and U+202F: the grouping spaces of Ukrainian and Polish numbers, pasted back.
    if (c == 0xC2 && i + 1 < typed.size() && static_cast<unsigned char>(typed[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (c == 0xE2 && i + 2 < typed.size() && static_cast<unsigned char>(typed[i + 1]) == 0x80 &&
        static_cast<unsigned char>(typed[i + 2]) == 0xAF) {
      i += 2;
      continue;
    }
    text.push_back(static_cast<char>(c));
  }
  // Only the first comma becomes a point; a second comma then fails the character check below.
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  SpecPriceEdit edit;
  // Empty input clears an existing own price; without one it does nothing and is not invalid.
  if (text.empty()) {
    if (hasOwnPrice) edit.action = SpecPriceEdit::Action::Clear;
    return edit;
  }
  // A plain decimal number: digits with at most one point (what Number() reads from a price).
  std::size_t digits = 0;
  std::size_t points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else {
      edit.invalid = true;
      return edit;
    }
  }
  // invalid is preset so that each early return below reports the input as invalid.
  edit.invalid = true;
  if (digits == 0 || points > 1) return edit;
  // strtod sees only digits and at most one point, so "5." reads as 5 and ".5" as 0.5.
  const double price = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(price) || price < 0 || price > kMaxSpecPrice) return edit;
  edit.invalid = false;
  // Typing exactly the shown price with no own price yields no action; for example, shown 12.5 and
  // typed "12,5" change nothing. An existing own price is always set again.
  if (hasOwnPrice || !shownPrice || *shownPrice != price) {
    edit.action = SpecPriceEdit::Action::Set;
    edit.price = price;
  }
  return edit;
}

}  // namespace tarvel::outputs
