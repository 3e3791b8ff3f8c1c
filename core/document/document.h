// The project document as typed records: every stored field under its stored name, and the fields a
// record does not know kept verbatim, so that a document read and written again loses nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel {

// How the records are written:
// - Numbers are double: the file is JSON, where whole and fractional values are one type.
// - A field that a valid document may leave out is std::optional; a field the reader guarantees is
//   a plain value.
// - `extra` holds the fields the record does not know, in stored order, plus any known field whose
//   stored value has a type the record cannot hold (kept raw under its own key). It is null when
//   there are none, never an empty object.
// - `fields(self, visit)` lists the known fields in the order they are written; reading, writing
//   and conversion to JSON all go through it (record_json.h).
//
// Records do not use the field lists for equality: C++20's defaulted operator== compares the same
// members without a second list to keep in step.

// Keys and values of a JSON object whose keys are data (price overrides, plan boards).
template <class T>
using Keyed = std::vector<std::pair<std::string, T>>;

struct Point {
  double x = 0;
  double y = 0;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x", s.x);
    f("y", s.y);
  }
  bool operator==(const Point&) const = default;
};

// ---- meta ----

struct PhaseSettings {
  std::optional<std::string> colors;  // modern | legacy
  std::optional<std::string> names;   // L | ABC | АБВ
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("colors", s.colors);
    f("names", s.names);
  }
  bool operator==(const PhaseSettings&) const = default;
};

struct EnergyPrices {
  std::optional<double> gridPerKwh;
  std::optional<double> fuelPerL;
  std::optional<double> exportPerKwh;
  std::optional<bool> netMetering;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("gridPerKwh", s.gridPerKwh);
    f("fuelPerL", s.fuelPerL);
    f("exportPerKwh", s.exportPerKwh);
    f("netMetering", s.netMetering);
  }
  bool operator==(const EnergyPrices&) const = default;
};

struct Meta {
  std::string name;
  double nominalVoltageV = 230;
  std::string phaseSystem = "single";
  std::optional<PhaseSettings> phases;
  std::optional<Keyed<double>> specPrices;
  std::optional<EnergyPrices> prices;
  std::optional<std::string> projectType;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("name", s.name);
    f("nominalVoltageV", s.nominalVoltageV);
    f("phaseSystem", s.phaseSystem);
    f("phases", s.phases);
    f("specPrices", s.specPrices);
    f("prices", s.prices);
    f("projectType", s.projectType);
  }
  bool operator==(const Meta&) const = default;
};

// ---- devices on rails ----

struct MotorRange {
  double minA = 0;
  double maxA = 0;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("minA", s.minA);
    f("maxA", s.maxA);
  }
  bool operator==(const MotorRange&) const = default;
};

struct AutomaticTransfer {
  double transferDelayS = 0;
  double returnDelayS = 0;
  double uMinV = 0;
  std::optional<double> stopDelayS;
  std::optional<std::string> startGenerator;  // id of a generator source
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("transferDelayS", s.transferDelayS);
    f("returnDelayS", s.returnDelayS);
    f("uMinV", s.uMinV);
    f("stopDelayS", s.stopDelayS);
    f("startGenerator", s.startGenerator);
  }
  bool operator==(const AutomaticTransfer&) const = default;
};

// A time window in seconds of the day (a time relay's switching window or an appliance schedule).
struct TimeWindow {
  double fromS = 0;
  double toS = 0;
  std::optional<double> powerW;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("fromS", s.fromS);
    f("toS", s.toS);
    f("powerW", s.powerW);
  }
  bool operator==(const TimeWindow&) const = default;
};

// The parameters of a rail device. One flat record for the 24 kinds: which fields a kind uses is
// the catalog's business (catalog/device_kinds.h); a field a kind does not use is simply absent.
struct DeviceSpec {
  std::string kind;
  std::optional<double> ratedA;
  std::optional<std::string> poles;
  std::optional<std::string> curve;
  std::optional<double> residualMa;
  std::optional<double> widthModules;
  std::optional<bool> dc;
  std::optional<MotorRange> motor;
  std::optional<double> maxKa;
  std::optional<double> upKv;
  std::optional<std::string> testClass;
  std::optional<std::vector<std::string>> positions;
  std::optional<std::string> layout;
  std::optional<AutomaticTransfer> automatic;
  std::optional<double> phases;
  std::optional<std::string> output;
  std::optional<std::string> neutral;
  std::optional<double> uMinV;
  std::optional<double> uMaxV;
  std::optional<double> asymmetryV;
  std::optional<double> switchDelayS;
  std::optional<double> returnDelayS;
  std::optional<double> restoreDelayS;
  std::optional<double> thresholdA;
  std::optional<std::vector<TimeWindow>> windows;
  std::optional<bool> ct;
  std::optional<double> secondaryA;
  std::optional<std::string> color;
  std::optional<double> coilMinV;
  std::optional<double> contacts;
  std::optional<double> inputs;
  std::optional<double> outputs;
  std::optional<std::vector<bool>> outputsOn;
  std::optional<double> minV;
  std::optional<double> outputV;
  std::optional<double> ratedW;
  std::optional<double> minA;
  std::optional<double> maxA;
  std::optional<double> settingA;
  std::optional<std::vector<std::string>> conductors;
  std::optional<double> crossSectionMm2;
  std::optional<bool> input;
  std::optional<double> inputMm2;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("kind", s.kind);
    f("ratedA", s.ratedA);
    f("poles", s.poles);
    f("curve", s.curve);
    f("residualMa", s.residualMa);
    f("widthModules", s.widthModules);
    f("dc", s.dc);
    f("motor", s.motor);
    f("maxKa", s.maxKa);
    f("upKv", s.upKv);
    f("testClass", s.testClass);
    f("positions", s.positions);
    f("layout", s.layout);
    f("automatic", s.automatic);
    f("phases", s.phases);
    f("output", s.output);
    f("neutral", s.neutral);
    f("uMinV", s.uMinV);
    f("uMaxV", s.uMaxV);
    f("asymmetryV", s.asymmetryV);
    f("switchDelayS", s.switchDelayS);
    f("returnDelayS", s.returnDelayS);
    f("restoreDelayS", s.restoreDelayS);
    f("thresholdA", s.thresholdA);
    f("windows", s.windows);
    f("ct", s.ct);
    f("secondaryA", s.secondaryA);
    f("color", s.color);
    f("coilMinV", s.coilMinV);
    f("contacts", s.contacts);
    f("inputs", s.inputs);
    f("outputs", s.outputs);
    f("outputsOn", s.outputsOn);
    f("minV", s.minV);
    f("outputV", s.outputV);
    f("ratedW", s.ratedW);
    f("minA", s.minA);
    f("maxA", s.maxA);
    f("settingA", s.settingA);
    f("conductors", s.conductors);
    f("crossSectionMm2", s.crossSectionMm2);
    f("input", s.input);
    f("inputMm2", s.inputMm2);
  }
  bool operator==(const DeviceSpec&) const = default;
};

// A device's label on the label strip.
struct Sticker {
  std::optional<std::string> tag;
  std::optional<std::string> text;
  std::optional<std::string> bottom;
  std::optional<std::string> color;
  std::optional<std::string> color2;
  std::optional<std::string> bottomColor;
  std::optional<std::string> background;
  std::optional<std::vector<std::string>> icons;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("tag", s.tag);
    f("text", s.text);
    f("bottom", s.bottom);
    f("color", s.color);
    f("color2", s.color2);
    f("bottomColor", s.bottomColor);
    f("background", s.background);
    f("icons", s.icons);
  }
  bool operator==(const Sticker&) const = default;
};

struct Device {
  std::string id;
  std::string catalogRef;
  DeviceSpec spec;
  double position = 0;  // first occupied module, from 0 at the rail's left end
  std::string state;    // on | off | tripped; a changeover 0 | I | II
  std::optional<std::string> label;
  std::optional<Sticker> sticker;
  std::optional<std::string> group;
  std::optional<std::string> feed;  // "bottom": supplied on the bottom terminals
  std::optional<std::vector<std::string>> phaseOrder;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("catalogRef", s.catalogRef);
    f("spec", s.spec);
    f("position", s.position);
    f("state", s.state);
    f("label", s.label);
    f("sticker", s.sticker);
    f("group", s.group);
    f("feed", s.feed);
    f("phaseOrder", s.phaseOrder);
  }
  bool operator==(const Device&) const = default;
};

// Label look shared by every device of a rail.
struct RailStickers {
  std::optional<double> heightMm;
  std::optional<double> textScale;
  std::optional<double> iconScale;
  std::optional<std::string> font;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("heightMm", s.heightMm);
    f("textScale", s.textScale);
    f("iconScale", s.iconScale);
    f("font", s.font);
  }
  bool operator==(const RailStickers&) const = default;
};

struct Rail {
  std::string id;
  std::optional<std::string> name;  // stored files are not required to name their rails
  double modules = 0;
  std::vector<Device> devices;  // by position
  std::optional<std::string> panelId;
  std::optional<RailStickers> stickers;
  std::optional<double> schemeGap;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("modules", s.modules);
    f("devices", s.devices);
    f("panelId", s.panelId);
    f("stickers", s.stickers);
    f("schemeGap", s.schemeGap);
  }
  bool operator==(const Rail&) const = default;
};

// A terminal bar (`bus`: pins joined together) or a comb busbar (`comb`: joins device terminals).
struct Busbar {
  std::string id;
  std::string kind;
  std::string conductor;
  std::optional<double> pins;                           // bus
  std::optional<std::vector<std::string>> terminals;    // comb
  std::optional<std::string> group;                     // comb: first comb of a three-phase comb
  std::optional<Point> position;                        // bus: on the panel drawing
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("kind", s.kind);
    f("conductor", s.conductor);
    f("pins", s.pins);
    f("terminals", s.terminals);
    f("group", s.group);
    f("position", s.position);
  }
  bool operator==(const Busbar&) const = default;
};

struct PanelContent {
  std::vector<Rail> rails;
  std::vector<Busbar> busbars;
  bool operator==(const PanelContent&) const = default;
};

// ---- sources ----

// The ratings of a non-grid source; which fields a type uses is the catalog's business.
struct SourceSpec {
  std::optional<double> ratedOutputW;
  std::optional<double> surgeW;
  std::optional<bool> neutralBonded;
  std::optional<double> capacityWh;
  std::optional<double> acChargeMaxW;
  std::optional<double> bypassMaxA;
  std::optional<double> switchoverMs;
  std::optional<double> inverterEfficiency;
  std::optional<double> dcVoltageV;
  std::optional<double> dcMinV;
  std::optional<double> dcMaxV;
  std::optional<double> pvMaxW;
  std::optional<double> exportLimitW;
  std::optional<std::string> mode;
  std::optional<bool> generatorInput;
  std::optional<double> phases;
  std::optional<double> startDelayS;
  std::optional<double> tankL;
  std::optional<double> idleLPerH;
  std::optional<double> fullLPerH;
  std::optional<double> voltageV;
  std::optional<double> capacityAh;
  std::optional<double> maxDischargeA;
  std::optional<double> internalResistanceOhm;
  std::optional<double> peakW;
  std::optional<double> panels;
  std::optional<double> sunriseS;
  std::optional<double> sunsetS;
  std::optional<double> efficiency;
  std::optional<bool> antiIslanding;
  std::optional<double> inputMinV;
  std::optional<double> inputMaxV;
  std::optional<double> restoreDelayS;
  std::optional<std::string> regulation;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("ratedOutputW", s.ratedOutputW);
    f("surgeW", s.surgeW);
    f("neutralBonded", s.neutralBonded);
    f("capacityWh", s.capacityWh);
    f("acChargeMaxW", s.acChargeMaxW);
    f("bypassMaxA", s.bypassMaxA);
    f("switchoverMs", s.switchoverMs);
    f("inverterEfficiency", s.inverterEfficiency);
    f("dcVoltageV", s.dcVoltageV);
    f("dcMinV", s.dcMinV);
    f("dcMaxV", s.dcMaxV);
    f("pvMaxW", s.pvMaxW);
    f("exportLimitW", s.exportLimitW);
    f("mode", s.mode);
    f("generatorInput", s.generatorInput);
    f("phases", s.phases);
    f("startDelayS", s.startDelayS);
    f("tankL", s.tankL);
    f("idleLPerH", s.idleLPerH);
    f("fullLPerH", s.fullLPerH);
    f("voltageV", s.voltageV);
    f("capacityAh", s.capacityAh);
    f("maxDischargeA", s.maxDischargeA);
    f("internalResistanceOhm", s.internalResistanceOhm);
    f("peakW", s.peakW);
    f("panels", s.panels);
    f("sunriseS", s.sunriseS);
    f("sunsetS", s.sunsetS);
    f("efficiency", s.efficiency);
    f("antiIslanding", s.antiIslanding);
    f("inputMinV", s.inputMinV);
    f("inputMaxV", s.inputMaxV);
    f("restoreDelayS", s.restoreDelayS);
    f("regulation", s.regulation);
  }
  bool operator==(const SourceSpec&) const = default;
};

struct SourceState {
  std::optional<double> socPercent;
  std::optional<double> fuelL;
  std::optional<bool> running;
  std::optional<double> cloudPercent;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("socPercent", s.socPercent);
    f("fuelL", s.fuelL);
    f("running", s.running);
    f("cloudPercent", s.cloudPercent);
  }
  bool operator==(const SourceState&) const = default;
};

// An inverter working in parallel with others of the same group, on one phase.
struct ParallelGroup {
  std::string group;
  std::string phase;  // L1 | L2 | L3
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("group", s.group);
    f("phase", s.phase);
  }
  bool operator==(const ParallelGroup&) const = default;
};

struct Source {
  std::string id;
  std::string type;
  std::optional<std::string> catalogRef;
  std::optional<SourceSpec> spec;
  std::optional<SourceState> state;
  std::optional<double> voltageV;      // grid
  std::optional<double> frequencyHz;   // grid
  std::optional<double> impedanceOhm;  // grid
  std::optional<bool> available;       // grid
  std::optional<double> phases;        // grid, generator
  std::optional<ParallelGroup> parallel;  // inverter
  std::optional<std::string> fixtureId;   // pv_inverter
  std::optional<Point> position;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("type", s.type);
    f("catalogRef", s.catalogRef);
    f("spec", s.spec);
    f("state", s.state);
    f("voltageV", s.voltageV);
    f("frequencyHz", s.frequencyHz);
    f("impedanceOhm", s.impedanceOhm);
    f("available", s.available);
    f("phases", s.phases);
    f("parallel", s.parallel);
    f("fixtureId", s.fixtureId);
    f("position", s.position);
  }
  bool operator==(const Source&) const = default;
};

// ---- wiring and circuits ----

struct WireSides {
  std::optional<std::string> from;  // top | bottom
  std::optional<std::string> to;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("from", s.from);
    f("to", s.to);
  }
  bool operator==(const WireSides&) const = default;
};

struct Wire {
  std::string id;
  std::string from;  // terminal reference "owner:key"
  std::string to;
  double crossSectionMm2 = 0;
  std::string color;
  std::optional<WireSides> sides;
  std::optional<std::vector<Point>> waypoints;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("from", s.from);
    f("to", s.to);
    f("crossSectionMm2", s.crossSectionMm2);
    f("color", s.color);
    f("sides", s.sides);
    f("waypoints", s.waypoints);
  }
  bool operator==(const Wire&) const = default;
};

struct Cable {
  double cores = 0;
  double crossSectionMm2 = 0;
  double lengthM = 0;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cores", s.cores);
    f("crossSectionMm2", s.crossSectionMm2);
    f("lengthM", s.lengthM);
  }
  bool operator==(const Cable&) const = default;
};

// A cable circuit leaving the board.
struct Line {
  std::string id;
  std::string name;
  Cable cable;
  std::optional<std::string> feeds;  // id of the panel this line supplies
  std::optional<Point> position;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("cable", s.cable);
    f("feeds", s.feeds);
    f("position", s.position);
  }
  bool operator==(const Line&) const = default;
};

// A plan point: socket (`outlet`), light switch or light.
struct Fixture {
  std::string id;
  std::string kind;
  std::string lineId;
  std::optional<double> ratedA;
  std::optional<double> phases;
  std::optional<double> heightCm;
  std::optional<std::vector<std::string>> controls;  // switch: the lights it switches
  std::optional<std::string> state;                  // switch: "off"
  std::optional<Point> position;
  std::optional<std::string> roomId;
  std::optional<std::string> floor;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("kind", s.kind);
    f("lineId", s.lineId);
    f("ratedA", s.ratedA);
    f("phases", s.phases);
    f("heightCm", s.heightCm);
    f("controls", s.controls);
    f("state", s.state);
    f("position", s.position);
    f("roomId", s.roomId);
    f("floor", s.floor);
  }
  bool operator==(const Fixture&) const = default;
};

struct Inrush {
  double multiplier = 1;
  double ms = 0;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("multiplier", s.multiplier);
    f("ms", s.ms);
  }
  bool operator==(const Inrush&) const = default;
};

// How an appliance draws power over time; a constant load stores no profile.
struct ApplianceProfile {
  std::string type;  // constant | cycle | schedule | ramp
  std::optional<double> onS;
  std::optional<double> offS;
  std::optional<std::vector<TimeWindow>> windows;
  std::optional<double> peakW;
  std::optional<double> peakS;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("type", s.type);
    f("onS", s.onS);
    f("offS", s.offS);
    f("windows", s.windows);
    f("peakW", s.peakW);
    f("peakS", s.peakS);
  }
  bool operator==(const ApplianceProfile&) const = default;
};

struct Appliance {
  std::string id;
  std::string catalogRef;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::string fixtureId;
  double powerW = 100;
  double powerFactor = 1;
  Inrush inrush;
  std::string state;  // on | off
  std::optional<ApplianceProfile> profile;
  std::optional<bool> critical;
  std::optional<double> phases;
  std::optional<std::string> heating;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("catalogRef", s.catalogRef);
    f("name", s.name);
    f("icon", s.icon);
    f("fixtureId", s.fixtureId);
    f("powerW", s.powerW);
    f("powerFactor", s.powerFactor);
    f("inrush", s.inrush);
    f("state", s.state);
    f("profile", s.profile);
    f("critical", s.critical);
    f("phases", s.phases);
    f("heating", s.heating);
  }
  bool operator==(const Appliance&) const = default;
};

// ---- floor plan ----

struct Opening {
  std::optional<std::string> id;
  std::optional<std::string> kind;  // door | window
  std::optional<Point> at;
  std::optional<double> widthCm;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("kind", s.kind);
    f("at", s.at);
    f("widthCm", s.widthCm);
  }
  bool operator==(const Opening&) const = default;
};

// Only a room's id is checked when reading; its geometry belongs to the plan and may be anything.
struct Room {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::vector<Point>> polygon;
  std::optional<std::string> floor;
  std::optional<std::string> kind;
  std::optional<std::vector<Opening>> openings;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("polygon", s.polygon);
    f("floor", s.floor);
    f("kind", s.kind);
    f("openings", s.openings);
  }
  bool operator==(const Room&) const = default;
};

// ---- scenarios ----

struct ScenarioEvent {
  double atS = 0;
  std::string type;
  std::string target;
  std::optional<Json> value;  // a number for most types, whatever the command takes for others
  std::optional<std::string> phase;
  std::optional<double> offS;
  std::optional<double> onS;
  std::optional<double> untilS;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("atS", s.atS);
    f("type", s.type);
    f("target", s.target);
    f("value", s.value);
    f("phase", s.phase);
    f("offS", s.offS);
    f("onS", s.onS);
    f("untilS", s.untilS);
  }
  bool operator==(const ScenarioEvent&) const = default;
};

struct Scenario {
  std::string id;
  std::string name;
  std::optional<double> seed;
  std::vector<ScenarioEvent> events;  // by atS
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("seed", s.seed);
    f("events", s.events);
  }
  bool operator==(const Scenario&) const = default;
};

// ---- boards and plan ----

// One board of the project (element of `panels`).
struct Panel {
  std::string id;    // main | pn1, pn2…
  std::string name;
  std::string kind;  // main | sub | facade
  std::optional<Point> position;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("kind", s.kind);
    f("position", s.position);
  }
  bool operator==(const Panel&) const = default;
};

// Where a board hangs on the plan. Rebuilt by the reader's cleaning, so it keeps no other fields.
struct PlanBoard {
  double x = 0;
  double y = 0;
  std::optional<std::string> floor;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x", s.x);
    f("y", s.y);
    f("floor", s.floor);
  }
  bool operator==(const PlanBoard&) const = default;
};

struct Floor {
  std::string id;
  std::string name;
  Json extra;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
  }
  bool operator==(const Floor&) const = default;
};

// Plan placement, rebuilt by the reader's cleaning: each part is absent when it holds nothing.
struct Plan {
  std::optional<Keyed<PlanBoard>> boards;  // by panel id
  std::optional<std::vector<Floor>> floors;
  std::optional<double> ceilingCm;

  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("boards", s.boards);
    f("floors", s.floors);
    f("ceilingCm", s.ceilingCm);
  }
  bool operator==(const Plan&) const = default;
};

// ---- the document ----

struct Document;

// A saved snapshot of the project. The inner document is shared and immutable: copying a document
// (every command does) then costs a pointer per variant instead of up to twelve whole projects, and
// a variant never changes once saved. Equality compares the documents, not the pointers.
struct Variant {
  std::string id;
  std::string name;
  std::string savedAt;  // ISO 8601
  std::shared_ptr<const Document> document;  // never null; holds no variants of its own

  bool operator==(const Variant& other) const;
};

// The whole project. schemaVersion is always 1 and is not stored here. The top-level record and the
// `panel` record keep no unknown fields: the reader rebuilds them from the known keys only.
struct Document {
  Meta meta;
  std::vector<Source> sources;
  PanelContent panel;
  std::vector<Wire> wires;
  std::vector<Line> lines;
  std::vector<Fixture> fixtures;
  std::vector<Appliance> appliances;
  std::vector<Room> rooms;
  std::vector<Scenario> scenarios;
  std::vector<Variant> variants;  // written only when there is one
  std::vector<Panel> panels;      // written only when there is one; none means one main board
  std::optional<Plan> plan;       // written only when it holds something

  bool operator==(const Document&) const = default;
};

inline bool Variant::operator==(const Variant& other) const {
  if (id != other.id || name != other.name || savedAt != other.savedAt) return false;
  if (document == other.document) return true;
  if (!document || !other.document) return false;
  return *document == *other.document;
}

}  // namespace tarvel
