// The editable-parameter table and SetProperties (see editable_parameters.h).
#include "editing/editable_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "catalog/catalog_entry.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "document/record_json.h"

namespace tarvel::editing {
namespace {

// ---- building descriptors ----

// Builds the field list of one element: message lookups relative to `editor.`.
class FieldList {
 public:
  // Holds a reference to `texts`, which must outlive the list.
  explicit FieldList(const CommandTexts& texts) : texts_(texts) {}

  std::string text(std::string_view key, Json params = Json::object()) const { return texts_.t(key, std::move(params)); }
  // An empty unit key gives an empty unit, as for efficiency fields.
  std::string unit(std::string_view key) const { return key.empty() ? std::string() : text("units." + std::string(key)); }

  // Each builder returns a reference to the field just appended; it is valid only until the next
  // field is added, so callers set hint, absent or label on it at once.
  FieldDescriptor& number(std::string path, std::string_view labelKey, double min, double max, std::string_view unitKey,
                          double step = 1) {
    FieldDescriptor f;
    f.path = std::move(path);
    f.label = text(labelKey);
    f.unit = unit(unitKey);
    f.type = "number";
    f.min = min;
    f.max = max;
    f.step = step;
    fields_.push_back(std::move(f));
    return fields_.back();
  }

  FieldDescriptor& choice(std::string path, std::string_view labelKey, std::vector<FieldOption> options) {
    FieldDescriptor f;
    f.path = std::move(path);
    f.label = text(labelKey);
    f.type = "choice";
    f.options = std::move(options);
    fields_.push_back(std::move(f));
    return fields_.back();
  }

  // A choice of numbers labelled "value unit".
  FieldDescriptor& numbers(std::string path, std::string_view labelKey, std::initializer_list<double> values,
                           std::string_view unitKey) {
    const std::string u = unit(unitKey);
    std::vector<FieldOption> options;
    // Each option is labelled by formatNumber of its value followed by a space and the unit text,
    // or the bare number when there is no unit.
    for (const double v : values) options.push_back({Json(v), u.empty() ? formatNumber(v) : formatNumber(v) + " " + u});
    FieldDescriptor& f = choice(std::move(path), labelKey, std::move(options));
    // The chosen unit is also kept on the field, so range messages can name it.
    f.unit = u;
    return f;
  }

  // A choice of named values: value → message key of its label.
  FieldDescriptor& named(std::string path, std::string_view labelKey,
                         std::initializer_list<std::pair<Json, std::string_view>> values) {
    std::vector<FieldOption> options;
    // The stored value is the Json given; only the shown label comes from the message key.
    for (const auto& [value, key] : values) options.push_back({value, text(key)});
    return choice(std::move(path), labelKey, std::move(options));
  }

  void curve() {
    named("spec.curve", "properties.curve.label",
          {{Json("B"), "properties.curve.b"}, {Json("C"), "properties.curve.c"}, {Json("D"), "properties.curve.d"}});
  }
  void residual() {
    named("spec.residualMa", "properties.residual.label",
          {{Json(10.0), "properties.residual.ma10"},
           {Json(30.0), "properties.residual.ma30"},
           {Json(100.0), "properties.residual.ma100"},
           {Json(300.0), "properties.residual.ma300"}});
  }
  void neutral() {
    named("spec.neutralBonded", "properties.neutral.label",
          {{Json(false), "properties.neutral.floating"}, {Json(true), "properties.neutral.bonded"}});
  }
  void restoreDelay(std::string_view labelKey = "properties.restoreDelay") {
    number("spec.restoreDelayS", labelKey, 1, 900, "s");
  }

  std::vector<FieldDescriptor> take() { return std::move(fields_); }

 private:
  const CommandTexts& texts_;
  std::vector<FieldDescriptor> fields_;
};

// False when the phase count is absent.
bool threePhaseSpec(const DeviceSpec& s) { return s.phases && *s.phases == 3; }

// "HH:MM" of whole hours, as the sunrise and sunset choices show them.
std::string clockOfHour(int hour) {
  char buffer[8];
  // The whole-hour ranges used here (4 to 22) always fit the buffer: 7 gives "07:00".
  std::snprintf(buffer, sizeof buffer, "%02d:00", hour);
  return buffer;
}

FieldDescriptor& hourChoice(FieldList& list, std::string path, std::string_view labelKey, int from, int to) {
  std::vector<FieldOption> options;
  // Values are seconds after midnight: hour 6 is stored as 21600.
  for (int h = from; h <= to; ++h) options.push_back({Json(h * 3600.0), clockOfHour(h)});
  return list.choice(std::move(path), labelKey, std::move(options));
}

// The printed label of a PLC output (Q0.0…), else its key.
std::string plcOutputLabel(const Device& device, int index) {
  // Output index 0 is keyed "Q1"; the terminal's printed label is shown when it has one.
  const std::string key = "Q" + std::to_string(index + 1);
  for (const auto& t : deviceTerminals(device)) {
    if (t.key == key) return t.label.value_or(key);
  }
  return key;
}

// Fields depend on the kind and on what the spec holds; a kind matched by no branch gets an empty
// list, which still means the element exists.
void deviceFields(FieldList& f, const Device& device) {
  const DeviceSpec& s = device.spec;
  const std::string& k = s.kind;
  const bool dc = isDcDevice(s);
  if (k == "terminal_block") {
    // A terminal block offers its core choice only when its spec has outputs.
    if (s.outputs) {
      f.named("spec.conductors.0", "properties.core.label",
              {{Json("L"), "properties.core.l"},
               {Json("L1"), "properties.core.l1"},
               {Json("L2"), "properties.core.l2"},
               {Json("L3"), "properties.core.l3"},
               {Json("N"), "properties.core.n"},
               {Json("PE"), "properties.core.pe"}});
    }
  } else if (k == "breaker" && s.motor) {
    // A motor breaker's thermal setting ranges over the motor's own minA to maxA in steps of 0.1
    // A.
    f.number("spec.ratedA", "properties.thermalSetting", s.motor->minA, s.motor->maxA, "a", 0.1).hint =
        f.text("properties.motorHint");
  } else if (k == "breaker") {
    // DC breakers offer a separate list of ratings.
    if (dc) f.numbers("spec.ratedA", "properties.rated", {16, 32, 63, 80, 100, 125}, "a");
    else f.numbers("spec.ratedA", "properties.rated", {6, 10, 13, 16, 20, 25, 32, 40, 50, 63, 80, 100, 125}, "a");
    f.curve();
  } else if (k == "rcbo" || k == "afdd") {
    f.numbers("spec.ratedA", "properties.rated", {6, 10, 13, 16, 20, 25, 32, 40, 50, 63}, "a");
    f.curve();
    // An rcbo always offers the residual setting; an afdd only when its spec already has one.
    if (k == "rcbo" || s.residualMa) f.residual();
  } else if (k == "spd") {
    f.numbers("spec.maxKa", "properties.spdMax", {20, 40, 50, 65, 80}, "ka");
    f.named("spec.testClass", "properties.spdClass",
            {{Json("T1+T2"), "properties.testClass.t1t2"}, {Json("T2"), "properties.testClass.t2"}});
  } else if (k == "rcd") {
    f.numbers("spec.ratedA", "properties.rated", {16, 25, 40, 63, 80, 100}, "a");
    f.residual();
  } else if (k == "fuse") {
    if (dc) f.numbers("spec.ratedA", "properties.ratedFuse", {16, 32, 63, 100, 125, 160, 200, 250}, "a");
    else f.numbers("spec.ratedA", "properties.ratedFuse", {2, 4, 6, 10, 16, 20, 25, 32, 40, 50, 63}, "a");
  } else if (k == "isolator") {
    if (dc) f.numbers("spec.ratedA", "properties.rated", {63, 100, 125, 160, 250}, "a");
    else f.numbers("spec.ratedA", "properties.rated", {32, 40, 63, 80, 100}, "a");
  } else if (k == "changeover") {
    f.numbers("spec.ratedA", "properties.rated", {32, 40, 63, 80, 100, 125}, "a");
  } else if (k == "contactor") {
    f.numbers("spec.ratedA", "properties.ratedContacts", {16, 20, 25, 40, 63}, "a");
    f.number("spec.coilMinV", "properties.coilMin", 50, 230, "v");
  } else if (k == "intermediate_relay") {
    f.numbers("spec.ratedA", "properties.ratedContacts", {5, 6, 8, 10, 16}, "a");
    f.number("spec.coilMinV", "properties.coilMin", 50, 230, "v");
  } else if (k == "plc") {
    f.number("spec.minV", "properties.plcMinV", 50, 230, "v");
    // The output count is clamped to 0 to 64 before use: 8 outputs give fields spec.outputsOn.0 to
    // spec.outputsOn.7.
    const int outputs = s.outputs ? static_cast<int>(std::clamp(*s.outputs, 0.0, 64.0)) : 0;
    for (int q = 0; q < outputs; ++q) {
      FieldDescriptor& out = f.named("spec.outputsOn." + std::to_string(q), "properties.plcOutput",
                                     {{Json(false), "properties.plcState.open"},
                                      {Json(true), "properties.plcState.closed"}});
      // The generic label from named() is replaced by one naming the output's printed terminal.
      out.label = f.text("properties.plcOutput", {{"q", plcOutputLabel(device, q)}});
      // A PLC read without its output list has every output open.
      out.absent = false;
    }
  } else if (k == "power_supply") {
    f.numbers("spec.ratedW", "properties.psuPower", {30, 60, 100, 120, 240}, "w");
    f.number("spec.minV", "properties.psuMinV", 50, 230, "v");
  } else if (k == "thermal_relay") {
    // Range bounds fall back to 0 when the spec lacks minA or maxA.
    f.number("spec.settingA", "properties.thermalSetting", s.minA.value_or(0), s.maxA.value_or(0), "a", 0.1);
  } else if (k == "meter") {
    // A three-phase meter with a CT gets no fields at all.
    if (threePhaseSpec(s) && s.ct.value_or(false)) return;
    if (threePhaseSpec(s)) f.numbers("spec.ratedA", "properties.meterMax", {60, 80, 100, 120}, "a");
    else f.numbers("spec.ratedA", "properties.meterMax", {40, 63, 80, 100}, "a");
  } else if (k == "current_transformer") {
    // Labels pair each primary with the secondary: with no secondaryA stored, 100 shows as "100/5"
    // plus the unit text.
    const double secondary = s.secondaryA.value_or(5);
    std::vector<FieldOption> options;
    for (const double a : {50, 75, 100, 150, 200, 250, 300, 400, 500, 600}) {
      options.push_back({Json(a), formatNumber(a) + "/" + formatNumber(secondary) + " " + f.unit("a")});
    }
    f.choice("spec.ratedA", "properties.ctPrimary", std::move(options));
  } else if (k == "socket") {
    f.numbers("spec.ratedA", "properties.ratedSocket", {10, 16}, "a");
  } else if (k == "indicator") {
    // A three-phase indicator gets no colour choice.
    if (threePhaseSpec(s)) return;
    f.named("spec.color", "properties.lampColor",
            {{Json("green"), "properties.lamp.green"},
             {Json("red"), "properties.lamp.red"},
             {Json("yellow"), "properties.lamp.yellow"}});
  } else if (k == "current_relay") {
    f.numbers("spec.ratedA", "properties.ratedContact", {16, 25, 32, 40}, "a");
    f.number("spec.thresholdA", "properties.threshold", 1, 63, "a", 0.5);
    f.restoreDelay();
  } else if (k == "time_relay") {
    f.numbers("spec.ratedA", "properties.ratedContact", {16, 25, 32}, "a");
  } else if (k == "phase_relay") {
    // The asymmetry setting is offered only when the spec already holds a value.
    if (s.asymmetryV) f.number("spec.asymmetryV", "properties.asymmetry", 10, 100, "v");
    f.restoreDelay();
  } else if (k == "phase_selector") {
    f.number("spec.uMinV", "properties.phaseBadBelow", 150, 229, "v");
    f.number("spec.uMaxV", "properties.phaseBadAbove", 231, 280, "v");
    f.number("spec.switchDelayS", "properties.switchDelay", 0.1, 10, "s", 0.1);
    f.restoreDelay("properties.offDelay");
  } else if (k == "voltage_relay") {
    f.numbers("spec.ratedA", "properties.rated", {32, 40, 50, 63}, "a");
    f.number("spec.uMinV", "properties.offBelow", 100, 229, "v");
    f.number("spec.uMaxV", "properties.offAbove", 231, 300, "v");
    f.restoreDelay();
  }
}

// What a micro-inverter may be plugged into: socket points of the plan and socket devices.
std::vector<FieldOption> plugOptions(const Document& d, FieldList& f) {
  // The first option's value is the empty string, meaning plugged into nothing.
  std::vector<FieldOption> options = {{Json(""), f.text("properties.plugIn.none")}};
  for (const auto& fx : d.fixtures) {
    if (fx.kind != "outlet") continue;
    std::string line = fx.lineId;
    for (const auto& l : d.lines) {
      // Outlet fixtures show their line's name, falling back to the raw lineId when no line has
      // that id.
      if (l.id == fx.lineId) line = l.name;
    }
    options.push_back({Json(fx.id), line + " · " + fx.id});
  }
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      if (dev.spec.kind != "socket") continue;
      // Socket devices show their label before the id when they have a non-empty one, else just
      // the id.
      options.push_back({Json(dev.id), dev.label && !dev.label->empty() ? *dev.label + " · " + dev.id : dev.id});
    }
  }
  return options;
}

void sourceFields(FieldList& f, const Document& d, const Source& src) {
  const std::string& t = src.type;
  // Defaults stand in for an absent spec; only the inverter branch reads it.
  const SourceSpec spec = src.spec.value_or(SourceSpec{});
  if (t == "grid") {
    f.number("voltageV", "properties.voltage", 180, 280, "v");
    f.number("impedanceOhm", "properties.gridImpedance", 0.01, 5, "ohm", 0.01);
    f.numbers("frequencyHz", "properties.frequency", {50, 60}, "hz");
  } else if (t == "solar") {
    f.number("spec.peakW", "properties.stringPower", 10, 50000, "w", 10);
    f.number("spec.voltageV", "properties.stringVoltage", 10, 1000, "v");
    hourChoice(f, "spec.sunriseS", "properties.sunrise", 4, 9);
    hourChoice(f, "spec.sunsetS", "properties.sunset", 16, 22);
    f.number("state.cloudPercent", "properties.clouds", 0, 100, "percent");
  } else if (t == "pv_inverter") {
    f.number("spec.ratedOutputW", "properties.acOutput", 100, 30000, "w", 50);
    f.number("spec.efficiency", "properties.efficiency", 0.8, 1, "", 0.01);
    f.named("spec.antiIslanding", "properties.antiIslanding.label",
            {{Json(true), "properties.antiIslanding.yes"}, {Json(false), "properties.antiIslanding.no"}});
    // An absent fixtureId reads as "", so the inspector shows the none option.
    f.choice("fixtureId", "properties.plugIn.label", plugOptions(d, f)).absent = "";
  } else if (t == "stabilizer") {
    f.number("spec.ratedOutputW", "properties.rated", 500, 30000, "va", 500);
    f.number("spec.surgeW", "properties.peakPower", 500, 60000, "va", 500);
    f.number("spec.inputMinV", "properties.inputFrom", 90, 220, "v", 5);
    f.number("spec.inputMaxV", "properties.inputTo", 240, 300, "v", 5);
    f.number("spec.restoreDelayS", "properties.turnOnDelay", 0, 600, "s");
    f.named("spec.regulation", "properties.regulation.label",
            {{Json("relay"), "properties.regulation.relay"},
             {Json("triac"), "properties.regulation.triac"},
             {Json("servo"), "properties.regulation.servo"}});
    f.number("spec.efficiency", "properties.efficiency", 0.8, 1, "", 0.01);
  } else if (t == "battery") {
    f.numbers("spec.voltageV", "properties.voltage", {12.8, 25.6, 51.2, 102.4, 204.8, 409.6}, "v");
    f.number("spec.capacityAh", "properties.capacity", 5, 1000, "ah");
    f.number("spec.maxDischargeA", "properties.bmsMax", 5, 500, "a");
    f.number("state.socPercent", "properties.socStart", 0, 100, "percent");
  } else if (t == "inverter") {
    // Both DC bounds present give two range fields; otherwise a fixed battery voltage choice is
    // offered.
    if (spec.dcMinV && spec.dcMaxV) {
      f.number("spec.dcMinV", "properties.batteryFrom", 40, 1000, "v", 10);
      f.number("spec.dcMaxV", "properties.batteryTo", 40, 1000, "v", 10);
    } else {
      f.numbers("spec.dcVoltageV", "properties.batteryVoltage", {12, 24, 48}, "v");
    }
    f.number("spec.ratedOutputW", "properties.ratedOutput", 300, 150000, "w", 100);
    f.number("spec.surgeW", "properties.peakPower", 300, 300000, "w", 100);
    f.number("spec.acChargeMaxW", "properties.gridCharge", 0, 150000, "w", 100);
    f.number("spec.inverterEfficiency", "properties.efficiency", 0.5, 1, "", 0.01);
    // Solar input, priority and export limit are offered only when the spec already has pvMaxW.
    if (spec.pvMaxW) {
      f.number("spec.pvMaxW", "properties.pvMax", 100, 200000, "w", 100);
      f.named("spec.mode", "properties.priority.label",
              {{Json("self_consumption"), "properties.priority.self_consumption"},
               {Json("backup"), "properties.priority.backup"},
               {Json("grid_tie"), "properties.priority.grid_tie"}});
      f.number("spec.exportLimitW", "properties.exportLimit", 0, 100000, "w", 100);
    }
  } else if (t == "generator") {
    f.number("spec.ratedOutputW", "properties.ratedOutput", 300, 50000, "w", 100);
    f.number("spec.surgeW", "properties.surgeStart", 300, 60000, "w", 100);
    f.number("spec.startDelayS", "properties.startTime", 1, 120, "s");
    f.number("spec.tankL", "properties.tank", 1, 200, "l", 0.5);
    f.number("state.fuelL", "properties.fuelStart", 0, 200, "l", 0.1);
    f.number("spec.idleLPerH", "properties.idleConsumption", 0, 20, "lph", 0.05);
    f.number("spec.fullLPerH", "properties.fullConsumption", 0.1, 30, "lph", 0.05);
    f.neutral();
  } else if (t == "power_station") {
    f.number("spec.capacityWh", "properties.capacity", 100, 50000, "wh", 10);
    f.number("spec.ratedOutputW", "properties.inverterPower", 100, 20000, "w", 50);
    f.number("spec.surgeW", "properties.peakPower", 100, 40000, "w", 50);
    f.number("spec.acChargeMaxW", "properties.gridCharge", 0, 10000, "w", 50);
    f.number("spec.bypassMaxA", "properties.bypass", 1, 63, "a");
    f.number("spec.switchoverMs", "properties.switchover", 0, 1000, "ms");
    f.number("spec.inverterEfficiency", "properties.efficiency", 0.5, 1, "", 0.01);
    f.number("state.socPercent", "properties.socStart", 0, 100, "percent");
    f.neutral();
  }
}

void applianceFields(FieldList& f) {
  f.number("powerW", "properties.power", 1, 50000, "w");
  f.number("powerFactor", "properties.cosPhi", 0.3, 1, "", 0.01);
  f.number("inrush.multiplier", "properties.inrush", 1, 15, "inom", 0.5);
  f.number("inrush.ms", "properties.inrushMs", 0, 10000, "ms", 10);
}

// Only busbars of kind "bus" are found, so combs have no editable parameters.
const Busbar* terminalBar(const Document& d, std::string_view id) {
  for (const auto& b : d.panel.busbars) {
    if (b.id == id && b.kind == "bus") return &b;
  }
  return nullptr;
}

const Source* sourceById(const Document& d, std::string_view id) {
  for (const auto& s : d.sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

const Appliance* applianceById(const Document& d, std::string_view id) {
  for (const auto& a : d.appliances) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// The highest pin of a terminal bar that a wire uses (0 when none).
int highestWiredPin(const Document& d, const Busbar& bar) {
  int highest = 0;
  for (const auto& w : d.wires) {
    // Both ends of every wire are examined.
    for (const std::string* end : {&w.from, &w.to}) {
      const TerminalRef ref = parseTerminalRef(*end);
      if (ref.ownerId != bar.id) continue;
      const std::size_t dot = ref.key.rfind('.');
      // The pin number is the last dot-separated part of the key, or the whole key when it has no
      // dot; a key "x.12" gives 12, and a key with a non-digit in that part is skipped.
      const std::string digits = dot == std::string::npos ? ref.key : ref.key.substr(dot + 1);
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      highest = std::max(highest, std::atoi(digits.c_str()));
    }
  }
  return highest;
}

bool isListIndex(std::string_view part) {
  // At most five digits, so stoul cannot overflow and an index cannot reach 100000.
  return !part.empty() && part.size() < 6 &&
         std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes `value` at `path`, creating what is missing on the way: objects for named steps, and for a
// missing list the list of `fill` values as long as `length` (a PLC's outputs, all open).
void writeAtPath(Json& root, std::string_view path, const Json& value, const Json& fill, std::size_t length) {
  Json* at = &root;
  std::string_view rest = path;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    const bool last = dot == std::string_view::npos;
    // The next segment decides whether a missing child becomes a list (digits) or an object.
    const std::string_view next = last ? std::string_view() : rest.substr(dot + 1, rest.find('.', dot + 1) - dot - 1);
    if (at->is_array() && isListIndex(part)) {
      const std::size_t index = static_cast<std::size_t>(std::stoul(std::string(part)));
      while (at->size() <= index) at->push_back(fill);
      at = &(*at)[index];
    } else {
      // A non-object on a named step is replaced by an empty object, so the write always lands.
      if (!at->is_object()) *at = Json::object();
      const std::string key(part);
      Json& child = (*at)[key];
      if (!last && child.is_null()) {
        if (isListIndex(next)) child = Json(std::vector<Json>(length, fill));
        else child = Json::object();
      }
      at = &child;
    }
    if (last) break;
    rest.remove_prefix(dot + 1);
  }
  *at = value;
}

// How many list members a missing list gets: a PLC has one per output.
std::size_t listLength(const Json& element) {
  const Json* outputs = valueAtPath(element, "spec.outputs");
  // The count is clamped to 0 to 64, matching the PLC fields deviceFields builds.
  if (outputs && outputs->is_number()) return static_cast<std::size_t>(std::clamp(outputs->get<double>(), 0.0, 64.0));
  return 0;
}

// Numbers are stored as the reader stores them (doubles), so a patched element equals its read-back.
Json storedValue(const Json& value) { return value.is_number() ? Json(value.get<double>()) : value; }

// The record is patched through its JSON form; when the patched JSON does not read back as a
// record, false is returned and the record is left untouched.
template <class R>
bool rewrite(R& record, const Json& patch) {
  Json j = recordToJson(record);
  // The list length is read from the element before the patch is written.
  const std::size_t length = listLength(j);
  for (const auto& [path, value] : patch.items()) writeAtPath(j, path, storedValue(value), Json(false), length);
  auto next = recordFromJson<R>(j);
  if (!next) return false;
  record = std::move(*next);
  return true;
}

std::string rangeText(double v) { return formatNumber(v); }

}  // namespace

bool hasEditableParameters(std::string_view kind) {
  return kind == "device" || kind == "source" || kind == "appliance" || kind == "busbar";
}

// Busbars are found only when of kind "bus", the same rule editableFields uses.
std::optional<Json> editableElement(const Document& d, std::string_view kind, std::string_view id) {
  if (kind == "device") {
    const auto at = findDevice(d, id);
    if (at) return recordToJson(*at->device);
  } else if (kind == "source") {
    if (const Source* s = sourceById(d, id)) return recordToJson(*s);
  } else if (kind == "appliance") {
    if (const Appliance* a = applianceById(d, id)) return recordToJson(*a);
  } else if (kind == "busbar") {
    if (const Busbar* b = terminalBar(d, id)) return recordToJson(*b);
  }
  return std::nullopt;
}

// None when the kind is not one of the four or the element is missing; a found element may still
// yield an empty list.
std::optional<std::vector<FieldDescriptor>> editableFields(const Document& d, std::string_view kind,
                                                           std::string_view id, const CommandTexts& texts) {
  FieldList f(texts);
  if (kind == "device") {
    const auto at = findDevice(d, id);
    if (!at) return std::nullopt;
    deviceFields(f, *at->device);
  } else if (kind == "source") {
    const Source* s = sourceById(d, id);
    if (!s) return std::nullopt;
    sourceFields(f, d, *s);
  } else if (kind == "appliance") {
    if (!applianceById(d, id)) return std::nullopt;
    applianceFields(f);
  } else if (kind == "busbar") {
    if (!terminalBar(d, id)) return std::nullopt;
    // Pins 2 to 24, and whole numbers only.
    f.number("pins", "properties.pins", 2, 24, "").wholeNumber = true;
  } else {
    return std::nullopt;
  }
  return f.take();
}

// Follows a dotted path through objects and arrays: "spec.outputsOn.1" reads the second output. A
// missing key, an index past the end, a step into a scalar or a final null all give nullptr.
const Json* valueAtPath(const Json& value, std::string_view path) {
  const Json* at = &value;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    if (at->is_object()) {
      const auto it = at->find(std::string(part));
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array() && isListIndex(part)) {
      const std::size_t index = static_cast<std::size_t>(std::stoul(std::string(part)));
      if (index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (dot == std::string_view::npos) return at->is_null() ? nullptr : at;
    path.remove_prefix(dot + 1);
  }
}

bool sameFieldValue(const Json& a, const Json& b) {
  // Numbers compare as doubles, so integer 16 equals 16.0; a number never equals a non-number.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.is_number() != b.is_number()) return false;
  return a == b;
}

Json currentFieldValue(const Json& element, const FieldDescriptor& field) {
  const Json* v = valueAtPath(element, field.path);
  // A missing value reads as the field's `absent` value.
  return v ? *v : field.absent;
}

std::optional<Json> catalogFieldValue(std::string_view kind, const Json& element, const FieldDescriptor& field,
                                      const ItemLookup& findItem) {
  // Busbars have no catalog entry, and no lookup function means no catalog value.
  if (!findItem || kind == "busbar") return std::nullopt;
  const std::string ref = textMember(element, "catalogRef");
  if (ref.empty()) return std::nullopt;
  std::string_view path = field.path;
  // A device or source entry holds only the spec, so "spec.ratedA" is looked up as "ratedA" there
  // and a path outside spec (such as a grid's "voltageV") has none; appliance paths are used
  // whole.
  if (kind != "appliance") {
    if (path.substr(0, 5) != "spec.") return std::nullopt;
    path.remove_prefix(5);
  }
  const auto entry = findItem(ref);
  if (!entry) return std::nullopt;
  const Json* v = valueAtPath(entry->spec, path);
  if (!v) return std::nullopt;
  return *v;
}

CommandResult fieldValueProblem(const CommandTexts& texts, const FieldDescriptor& field, const Json& value,
                                const std::optional<Json>& catalogValue) {
  // A value equal to the catalog's is accepted even if it is outside the field's options or range.
  if (catalogValue && sameFieldValue(value, *catalogValue)) return CommandResult::success();
  if (field.type == "choice") {
    for (const auto& o : field.options) {
      if (sameFieldValue(o.value, value)) return CommandResult::success();
    }
    return refuse(texts.t("properties.invalid", {{"label", field.label}}));
  }
  // Non-numbers, NaN and infinities are refused before the range test.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    return refuse(texts.t("properties.needNumber", {{"label", field.label}}));
  }
  const double v = value.get<double>();
  // Bounds are inclusive: 900 passes a 1 to 900 field, 900.5 does not.
  if (v < field.min || v > field.max) {
    if (field.unit.empty()) {
      return refuse(texts.t("properties.range",
                            {{"label", field.label}, {"min", rangeText(field.min)}, {"max", rangeText(field.max)}}));
    }
    return refuse(texts.t("properties.rangeUnit", {{"label", field.label},
                                                   {"min", rangeText(field.min)},
                                                   {"max", rangeText(field.max)},
                                                   {"unit", field.unit}}));
  }
  // A terminal bar of 7.5 pins would make a project the reader refuses.
  if (field.wholeNumber && v != std::floor(v)) {
    return refuse(texts.t("properties.wholeNumber", {{"label", field.label}}));
  }
  return CommandResult::success();
}

// Holds only the fields whose catalog value exists and differs from the current one; an empty
// object when nothing needs resetting.
Json catalogResetPatch(std::string_view kind, const Json& element, const std::vector<FieldDescriptor>& fields,
                       const ItemLookup& findItem) {
  Json patch = Json::object();
  for (const auto& f : fields) {
    const auto inCatalog = catalogFieldValue(kind, element, f, findItem);
    if (inCatalog && !sameFieldValue(*inCatalog, currentFieldValue(element, f))) patch[f.path] = *inCatalog;
  }
  return patch;
}

// ---- SetProperties ----

SetProperties::SetProperties(const CommandTexts& texts, std::string kind, std::string id, Json patch,
                             ItemLookup findItem, SpecLookup slugWithSpec)
    : Command(texts.t("commands.device.params", {{"id", id}})),
      texts_(texts),
      kind_(std::move(kind)),
      id_(std::move(id)),
      patch_(patch.is_object() ? std::move(patch) : Json::object()),
      findItem_(std::move(findItem)),
      slugWithSpec_(std::move(slugWithSpec)) {}

// Checks in order: element found, patch non-empty, each path a field of this element, each value
// allowed, at least one value different; only then the cross-field rules.
CommandResult SetProperties::validate(const Document& d) const {
  const auto element = editableElement(d, kind_, id_);
  if (!element) return refuse(texts_.t("commands.notFound.element"));
  if (patch_.empty()) return refuse(texts_.t("commands.nothingChanged"));
  const auto fields = editableFields(d, kind_, id_, texts_);
  bool anyChange = false;
  for (const auto& item : patch_.items()) {
    // Named copies: clang before 16 cannot capture structured bindings in a lambda.
    const std::string& path = item.key();
    const Json& value = item.value();
    // Patch paths must match a field path exactly; a path the element does not offer refuses the
    // whole patch.
    const auto field = std::find_if(fields->begin(), fields->end(), [&](const auto& f) { return f.path == path; });
    if (field == fields->end()) return refuse(texts_.t("commands.properties.notEditable", {{"path", path}}));
    const CommandResult check = fieldValueProblem(texts_, *field, value, catalogFieldValue(kind_, *element, *field, findItem_));
    if (!check.ok) return check;
    // A patch of {"spec.ratedA": 16} on a device already rated 16 changes nothing and is refused
    // below.
    anyChange = anyChange || !sameFieldValue(value, currentFieldValue(*element, *field));
  }
  if (!anyChange) return refuse(texts_.t("commands.nothingChanged"));

  // The cross-field rules look at a copy of the element as the patch leaves it.
  if (kind_ == "device") {
    // The cross-field rules judge a copy of the element as the patch leaves it, so the stored
    // document is untouched.
    Device dev = *findDevice(d, id_)->device;
    rewrite(dev, patch_);
    const DeviceSpec& s = dev.spec;
    if (s.uMinV && s.uMaxV && !(*s.uMinV < *s.uMaxV)) return refuse(texts_.t("commands.properties.setpoints"));
  } else if (kind_ == "source") {
    Source src = *sourceById(d, id_);
    rewrite(src, patch_);
    if (src.spec && src.spec->surgeW && src.spec->ratedOutputW && *src.spec->surgeW < *src.spec->ratedOutputW) {
      return refuse(texts_.t("commands.properties.surge"));
    }
  } else if (kind_ == "busbar") {
    Busbar bar = *terminalBar(d, id_);
    rewrite(bar, patch_);
    const int used = highestWiredPin(d, bar);
    // With a wire on pin 8, setting pins to 6 is refused and the message names 8.
    if (bar.pins && *bar.pins < used) return refuse(texts_.t("commands.properties.pinTaken", {{"n", used}}));
  }
  return CommandResult::success();
}

Document SetProperties::apply(const Document& d) const {
  Document next = d;
  if (kind_ == "device") {
    const auto at = findDevice(d, id_);
    if (!at) return next;
    Device& dev = next.panel.rails[at->railIndex].devices[at->deviceIndex];
    // A patch that does not read back as a device returns `d` itself, so nothing is applied.
    if (!rewrite(dev, patch_)) return d;
    // After the rewrite, a device that had a catalogRef may be given the slug that slugWithSpec
    // finds for its new spec; a null result keeps the old ref.
    if (slugWithSpec_ && !dev.catalogRef.empty() && !dev.spec.kind.empty()) {
      if (auto slug = slugWithSpec_(dev.spec.kind, recordToJson(dev.spec))) dev.catalogRef = std::move(*slug);
    }
  } else if (kind_ == "source") {
    for (auto& s : next.sources) {
      // Every source with this id is rewritten; a failed rewrite returns the document unchanged.
      if (s.id == id_ && !rewrite(s, patch_)) return d;
    }
  } else if (kind_ == "appliance") {
    for (auto& a : next.appliances) {
      if (a.id == id_ && !rewrite(a, patch_)) return d;
    }
  } else if (kind_ == "busbar") {
    for (auto& b : next.panel.busbars) {
      // Only busbars of kind "bus" are patched, as in validate.
      if (b.id == id_ && b.kind == "bus" && !rewrite(b, patch_)) return d;
    }
  }
  return next;
}

}  // namespace tarvel::editing
