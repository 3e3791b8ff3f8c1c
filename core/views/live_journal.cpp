// Journal rules: which entry each engine event makes (see live_journal.h).
#include "views/live_journal.h"

#include <cmath>

#include "i18n/number_format.h"
#include "i18n/units.h"

namespace tarvel::views {
namespace {

// The prefix of every journal text key. logText adds it, and builders that call Messages directly
// prepend it themselves.
constexpr const char* kLog = "simulation.log.";

// One event being worded: typed access to its fields and the texts it is built from. Every getter
// answers "absent" for a missing or mistyped field, so no event can make the wording throw.
class JournalWriter {
 public:
  // Only references are kept, so the event and the names must outlive the writer, as they do for
  // the local writer in journalEntry.
  JournalWriter(const Json& event, const LiveNames& names) : e_(event), names_(names), m_(names.messages()) {}

  // A JSON null counts as absent, as does any key looked up in something that is not an object.
  const Json* field(const Json& in, const char* key) const {
    if (!in.is_object()) return nullptr;
    auto it = in.find(key);
    return it == in.end() || it->is_null() ? nullptr : &*it;
  }
  // A field of the wrong type gives nullopt rather than throwing. For example, a string "230"
  // under a number key is absent.
  std::optional<double> number(const Json& in, const char* key) const {
    const Json* j = field(in, key);
    if (!j || !j->is_number()) return std::nullopt;
    return j->get<double>();
  }
  std::optional<std::string> text(const Json& in, const char* key) const {
    const Json* j = field(in, key);
    if (!j || !j->is_string()) return std::nullopt;
    return j->get<std::string>();
  }
  const Json& event() const { return e_; }
  std::optional<double> number(const char* key) const { return number(e_, key); }
  std::optional<std::string> text(const char* key) const { return text(e_, key); }
  // When the event has no `measured` object, a reference to a static empty object is returned, so
  // the measured lookups always have something to search.
  const Json& measured() const {
    static const Json kEmpty = Json::object();
    const Json* j = field(e_, "measured");
    return j && j->is_object() ? *j : kEmpty;
  }
  std::optional<double> measuredNumber(const char* key) const { return number(measured(), key); }
  // The ids of a list field; absent or not a list gives none.
  std::vector<std::string> ids(const char* key) const {
    std::vector<std::string> out;
    const Json* j = field(e_, key);
    if (!j || !j->is_array()) return out;
    for (const Json& item : *j) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
  }

  const i18n::Messages& messages() const { return m_; }
  // Numbers go through the locale's decimal format with a precision of 3.
  std::string num(double v) const { return i18n::formatDecimal(m_.locale(), v, 3); }
  std::string power(double w) const { return i18n::formatPower(m_, w); }
  // An event with no target is named by passing "?" through nameOf.
  std::string name() const { return names_.nameOf(text("target").value_or("?")); }
  std::string nameOf(const std::string& id) const { return names_.nameOf(id); }
  const std::string& deviceKind() const { return names_.deviceKind(text("target").value_or("")); }
  // Display names joined by ", ", in the order the ids are given.
  std::string names(const std::vector<std::string>& ids) const {
    std::string out;
    for (const std::string& id : ids) {
      if (!out.empty()) out += ", ";
      out += names_.nameOf(id);
    }
    return out;
  }

  // A text under `simulation.log.`.
  std::string logText(const std::string& key, const Json& params = Json::object()) const {
    return m_.t(kLog + key, params);
  }
  // A text of a table whose key is a code the engine sends; an unknown code shows itself.
  std::string coded(const std::string& table, const std::string& code) const {
    // The table names passed in end with a dot, so plain concatenation gives the full key.
    const std::string key = table + code;
    return m_.find(key) ? m_.t(key) : code;
  }
  std::string cause(const std::string& code) const { return coded("simulation.causes.", code); }
  // An optional fragment: a leading space and the text when its value is present, else nothing.
  std::string fragment(const std::string& key, const Json& params, bool present) const {
    return present ? " " + logText(key, params) : std::string();
  }

 private:
  const Json& e_;
  const LiveNames& names_;
  const i18n::Messages& m_;
};

// Detail parts joined by single spaces, empty parts left out.
class JournalDetail {
 public:
  // Empty parts are skipped, so an optional piece that came out empty adds no double space.
  void add(const std::string& part) {
    if (part.empty()) return;
    if (!text_.empty()) text_ += ' ';
    text_ += part;
  }
  // Moves the text out. Call it once, as the last step of building an entry.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Every parameter is a string, including the numbers, which are formatted beforehand with num or
// power.
Json journalParams(std::initializer_list<std::pair<const char*, std::string>> values) {
  Json p = Json::object();
  for (const auto& [k, v] : values) p[k] = v;
  return p;
}

// Values are joined by " / ". A non-number entry shows as "–", so [230, null, 228] gives the first
// value, " / – / ", and then the third.
std::string joinedVolts(const JournalWriter& w, const Json* list) {
  std::string out;
  if (!list || !list->is_array()) return out;
  for (const Json& v : *list) {
    if (!out.empty()) out += " / ";
    out += v.is_number() ? w.num(v.get<double>()) : std::string("–");
  }
  return out;
}

// The appliances behind a trip: for a leakage the leaking ones with their current, else each with
// its power (and a note while it is starting).
std::string journalLoadList(const JournalWriter& w, const Json& contributors, bool leakage) {
  std::string list;
  if (!contributors.is_array()) return list;
  for (const Json& c : contributors) {
    // A contributor without an applianceId is still listed, under the name nameOf gives for "?".
    const std::string id = w.text(c, "applianceId").value_or("?");
    std::string item;
    if (leakage) {
      const auto ma = w.number(c, "leakageMa");
      // In a leakage list, contributors with no leakage value or a value of 0 or less are dropped.
      if (!ma || *ma <= 0) continue;
      item = w.logText("trip.leakItem", journalParams({{"name", w.nameOf(id)}, {"ma", w.num(*ma)}}));
    } else {
      item = w.nameOf(id);
      if (const auto p = w.number(c, "powerW")) item += " " + w.power(*p);
      const Json* inrush = w.field(c, "inrush");
      // The inrush text is appended directly, with no separator added here.
      if (inrush && inrush->is_boolean() && inrush->get<bool>()) item += w.logText("trip.inrush");
    }
    if (!list.empty()) list += ", ";
    list += item;
  }
  return list;
}

// The appliances named in a contributor list, by name.
std::vector<std::string> contributorIds(const JournalWriter& w) {
  // Unlike journalLoadList, entries without an applianceId string are skipped here rather than
  // shown as "?".
  std::vector<std::string> out;
  const Json* list = w.field(w.event(), "contributors");
  if (!list || !list->is_array()) return out;
  for (const Json& c : *list) {
    if (auto id = w.text(c, "applianceId")) out.push_back(*id);
  }
  return out;
}

// A protective relay that opened is always logged at warning level. The detail gives the cause's
// measurement, then the current it cut, the source and the disconnected appliances.
JournalEntry relayOpened(const JournalWriter& w) {
  const std::string cause = w.text("cause").value_or("");
  const auto phase = w.text(w.measured(), "phase");
  // The phase fragment is empty when no phase is measured, so the texts can always take an "on"
  // parameter.
  const std::string on = w.fragment("onPhase", journalParams({{"phase", phase.value_or("")}}), phase.has_value());
  const auto v = w.measuredNumber("voltageV");
  const auto threshold = w.measuredNumber("threshold");
  JournalDetail d;
  if (cause == "phase_loss") {
    d.add(w.logText("relay.phaseLoss", journalParams({{"on", on}})));
  } else if (cause == "phase_sequence") {
    d.add(w.logText("relay.phaseSequence"));
  } else if (cause == "asymmetry") {
    const std::string volts = joinedVolts(w, w.field(w.measured(), "phaseVoltages"));
    // Asymmetry, like the range case below, is only detailed when both the voltage and the
    // threshold are measured. Otherwise the cause part is left out.
    if (v && threshold) {
      d.add(w.logText(
          "relay.asymmetry",
          journalParams({{"on", on},
                         {"v", w.num(*v)},
                         {"threshold", w.num(*threshold)},
                         {"volts", w.fragment("phaseVoltages", journalParams({{"values", volts}}), !volts.empty())}})));
    }
  } else if (v && threshold) {
    // Any cause other than the named ones is worded as out of range. Only "undervoltage" reads as
    // below the threshold, and every other cause reads as above it.
    const std::string limit = w.logText(cause == "undervoltage" ? "relay.below" : "relay.above",
                                        journalParams({{"threshold", w.num(*threshold)}}));
    d.add(w.logText("relay.outOfRange", journalParams({{"on", on}, {"v", w.num(*v)}, {"limit", limit}})));
  }
  // The load line appears only for a positive current.
  if (const auto a = w.measuredNumber("currentA"); a && *a > 0) {
    d.add(w.logText("relay.loadOpened", journalParams({{"a", w.num(*a)}})));
  }
  if (const auto source = w.text("sourceId")) d.add(w.logText("source", journalParams({{"name", w.nameOf(*source)}})));
  const std::vector<std::string> contributors = contributorIds(w);
  if (!contributors.empty()) d.add(w.logText("relay.disconnected", journalParams({{"names", w.names(contributors)}})));
  // The time and target stay 0 and "" here, and journalEntry fills them in afterwards. An unknown
  // cause code shows as itself.
  return {"warning", 0, "", w.logText("relay.title", journalParams({{"name", w.name()}, {"cause", w.cause(cause)}})),
          d.take()};
}

JournalEntry relayRestored(const JournalWriter& w) {
  JournalDetail d;
  const auto v = w.number("voltageV");
  const auto s = w.number("afterS");
  // The detail needs both the voltage and the delay. With either one missing the entry has a title
  // only.
  if (v && s) d.add(w.logText("relay.restoredDetail", journalParams({{"v", w.num(*v)}, {"s", w.num(*s)}})));
  return {"info", 0, "", w.logText("relay.restoredTitle", journalParams({{"name", w.name()}})), d.take()};
}

JournalEntry transferSwitched(const JournalWriter& w) {
  const std::string to = w.text("to").value_or("");
  const std::string from = w.text("from").value_or("");
  const std::string reason = w.text("reason").value_or("");
  const auto vI = w.number("voltageI");
  const auto vII = w.number("voltageII");
  const auto after = w.number("afterS");
  // The reasons main_lost and main_restored are worded only when voltageI and afterS are both
  // present, and otherwise give no reason at all. reserve_only has a fixed text, and any other
  // non-empty reason shows raw.
  std::optional<std::string> why;
  if (reason == "main_lost" || reason == "main_restored") {
    if (vI && after) {
      why = w.logText(reason == "main_lost" ? "transfer.mainLost" : "transfer.mainRestored",
                      journalParams({{"v", w.num(*vI)}, {"s", w.num(*after)}}));
    }
  } else if (reason == "reserve_only") {
    why = w.logText("transfer.backupOnly");
  } else if (!reason.empty()) {
    why = reason;
  }
  JournalDetail d;
  // The detail needs a reason, the voltage on input II, and both positions. If any of these is
  // missing, the detail is empty.
  if (why && vII && !from.empty() && !to.empty()) {
    d.add(w.logText("transfer.detail", journalParams({{"from", from}, {"to", to}, {"why", *why}, {"v", w.num(*vII)}})));
  }
  // Switching to input "II" is a warning. Any other target position is logged as a return to the
  // main input, at info level.
  const bool backup = to == "II";
  return {backup ? "warning" : "info", 0, "",
          w.logText(backup ? "transfer.toBackup" : "transfer.toMain", journalParams({{"name", w.name()}})), d.take()};
}

JournalEntry surgeEntry(const JournalWriter& w) {
  const std::vector<std::string> absorbed = w.ids("absorbedBy");
  const std::vector<std::string> spent = w.ids("spent");
  const std::vector<std::string> exposed = w.ids("exposed");
  JournalDetail d;
  std::string level;
  // Level: info when protective devices absorbed the surge and none were spent, warning when some
  // were spent, and error when nothing absorbed it.
  if (!absorbed.empty()) {
    level = spent.empty() ? "info" : "warning";
    d.add(w.logText("surge.absorbed", journalParams({{"names", w.names(absorbed)}})));
    if (!spent.empty()) d.add(w.logText("surge.spent", journalParams({{"names", w.names(spent)}})));
  } else {
    level = "error";
    d.add(exposed.empty() ? w.logText("surge.noSpd")
                          : w.logText("surge.exposed", journalParams({{"names", w.names(exposed)}})));
  }
  // A surge with no numeric value shows "?" for its kA.
  const auto ka = w.number("value");
  return {level, 0, "", w.logText("surge.title", journalParams({{"name", w.name()}, {"ka", ka ? w.num(*ka) : "?"}})),
          d.take()};
}

JournalEntry sourceVoltage(const JournalWriter& w) {
  const auto v = w.number("value");
  const auto phase = w.text("phase");
  std::string title;
  // A phase with a positive voltage gives a per-phase reading. A phase at 0 V or below reads as
  // lost, so phase "L2" with value 0 gives phaseLost. Any event without a phase, or without a
  // value, gives the all-phases title with "?" for a missing value.
  if (phase && v && *v > 0) {
    title = w.logText("sourceVoltage.phase", journalParams({{"name", w.name()}, {"phase", *phase}, {"v", w.num(*v)}}));
  } else if (phase && v) {
    title = w.logText("sourceVoltage.phaseLost", journalParams({{"name", w.name()}, {"phase", *phase}}));
  } else {
    title = w.logText("sourceVoltage.all", journalParams({{"name", w.name()}, {"v", v ? w.num(*v) : "?"}}));
  }
  return {"info", 0, "", title, ""};
}

JournalEntry phaseSwitched(const JournalWriter& w) {
  const auto to = w.text("to");
  const std::string from = w.text("from").value_or("?");
  const std::string reason = w.text("reason").value_or("");
  static const std::pair<const char*, const char*> kReasons[] = {{"out_of_range", "phaseSwitch.outOfRange"},
                                                                 {"switched", "phaseSwitch.switched"},
                                                                 {"restored", "phaseSwitch.restored"},
                                                                 {"priority", "phaseSwitch.priority"}};
  JournalDetail d;
  bool known = false;
  // A known reason code adds its text with the phase it left. An unknown one is added raw, and an
  // empty reason adds nothing.
  for (const auto& [code, key] : kReasons) {
    if (reason != code) continue;
    d.add(w.logText(key, journalParams({{"from", from}})));
    known = true;
  }
  if (!known) d.add(reason);
  const std::string volts = joinedVolts(w, w.field(w.event(), "phaseVoltages"));
  if (!volts.empty()) d.add(w.logText("phaseSwitch.volts", journalParams({{"values", volts}})));
  // Having no target phase means the load was disconnected rather than moved, which is logged as a
  // warning.
  if (!to) {
    return {"warning", 0, "",
            w.logText("phaseSwitch.disconnected", journalParams({{"name", w.name()}, {"from", from}})), d.take()};
  }
  return {"info", 0, "", w.logText("phaseSwitch.movedTo", journalParams({{"name", w.name()}, {"to", *to}})), d.take()};
}

// device.tripped and source.overload: what opened, why, and what it carried.
JournalEntry tripEntry(const JournalWriter& w, bool sourceOverload) {
  const std::string cause = w.text("cause").value_or("");
  const Json* blownField = w.field(w.event(), "blown");
  const bool blown = blownField && blownField->is_boolean() && blownField->get<bool>();
  // The battery-management wording applies only to source.overload with a current limit or a short
  // circuit.
  const bool bms = sourceOverload && (cause == "current_limit" || cause == "short_circuit");
  // Heads are chosen in this order: battery management, then source output off, then blown fuse,
  // then plain trip.
  const char* head = bms ? "trip.bms" : sourceOverload ? "trip.outputOff" : blown ? "trip.blown" : "trip.tripped";
  const std::string title = w.logText(head, journalParams({{"name", w.name()}})) + ": " + w.cause(cause);

  const auto a = w.measuredNumber("currentA");
  const auto rated = w.measuredNumber("ratedA");
  const auto ratio = w.measuredNumber("ratio");
  const auto threshold = w.measuredNumber("threshold");
  const auto duration = w.measuredNumber("durationS");
  const std::string aText = a ? w.num(*a) : "";
  JournalDetail d;
  // The branch order matters. Because bms is tested before short_circuit, a source's short circuit
  // gets the battery-management detail, not the fuse or instant-trip detail.
  if (cause == "leakage") {
    const auto ma = w.measuredNumber("residualMa");
    const auto ratedMa = w.measuredNumber("ratedResidualMa");
    if (ma && ratedMa)
      d.add(w.logText("trip.leakage", journalParams({{"ma", w.num(*ma)}, {"rated", w.num(*ratedMa)}})));
  } else if (cause == "test") {
    d.add(w.logText("trip.test"));
  } else if (cause == "arc") {
    const auto line = w.text(w.measured(), "line");
    const std::string on =
        w.fragment("trip.arcOnLine", journalParams({{"line", line ? w.nameOf(*line) : ""}}), line.has_value());
    d.add(w.logText("trip.arc", journalParams({{"on", on}})));
  } else if (bms) {
    if (cause == "short_circuit") {
      // A battery short is detailed only when the current was measured. The restart hint below is
      // added either way.
      if (a) d.add(w.logText("trip.bmsShort", journalParams({{"a", aText}})));
    } else if (a && rated) {
      const std::string during =
          w.fragment("during", journalParams({{"s", duration ? w.num(*duration) : ""}}), duration.has_value());
      d.add(w.logText("trip.bmsLimit", journalParams({{"a", aText}, {"rated", w.num(*rated)}, {"during", during}})));
    }
    d.add(w.logText("trip.bmsRestart"));
  } else if (cause == "out_of_sync") {
    const auto against = w.text(w.measured(), "against");
    const auto loop = w.measuredNumber("loopVoltageV");
    if (a && loop) {
      d.add(w.logText(
          "trip.outOfSync",
          journalParams({{"against", against ? w.nameOf(*against) : "?"}, {"v", w.num(*loop)}, {"a", aText}})));
    }
  } else if (cause == "short_circuit") {
    if (blown && a && threshold) {
      d.add(w.logText("trip.shortBlown", journalParams({{"a", aText}, {"threshold", w.num(*threshold)}})));
    } else if (a) {
      const std::string at = w.fragment(
          "trip.instantThreshold", journalParams({{"a", threshold ? w.num(*threshold) : ""}}), threshold.has_value());
      d.add(w.logText("trip.short", journalParams({{"a", aText}, {"threshold", at}})));
    }
  } else if (cause == "out_of_fuel") {
    if (const auto p = w.measuredNumber("powerW"))
      d.add(w.logText("trip.outOfFuel", journalParams({{"power", w.power(*p)}})));
  } else if (sourceOverload) {
    const auto p = w.measuredNumber("powerW");
    const auto limit = w.measuredNumber("limitW");
    if (p && limit && a) {
      d.add(w.logText("trip.sourceOverload",
                      journalParams({{"power", w.power(*p)}, {"limit", w.power(*limit)}, {"a", aText}})));
    }
  } else if (a && ratio && rated) {
    // The heating time reads in whole seconds: "for 60 s", not "for 59.9 s".
    const std::string during = w.fragment(
        "during", journalParams({{"s", duration ? w.num(std::round(*duration)) : ""}}), duration.has_value());
    d.add(w.logText(
        "trip.overload",
        journalParams({{"a", aText}, {"ratio", w.num(*ratio)}, {"rated", w.num(*rated)}, {"during", during}})));
  }
  // A test trip carries no measurement. It also skips the contributor list below.
  if (cause != "test") {
    if (const auto v = w.measuredNumber("voltageV"))
      d.add(w.logText("trip.voltage", journalParams({{"v", w.num(*v)}})));
  }
  if (blown) d.add(w.logText("trip.replaceFuse"));
  if (const auto source = w.text("sourceId")) d.add(w.logText("source", journalParams({{"name", w.nameOf(*source)}})));
  // The contributors that caused a leakage trip are listed as "leaking" with their residual
  // current. For any other cause they are listed as "loads" with their power.
  if (const Json* contributors = w.field(w.event(), "contributors"); contributors && cause != "test") {
    const bool leakage = cause == "leakage";
    const std::string list = journalLoadList(w, *contributors, leakage);
    if (!list.empty()) d.add(w.logText(leakage ? "trip.leaking" : "trip.loads", journalParams({{"list", list}})));
  }
  // Trips and source overloads are always logged at error level.
  return {"error", 0, "", title, d.take()};
}

// Mode changes of generators and stations: "name: new mode", detail "old → new (reason)".
JournalEntry modeChange(const JournalWriter& w, const std::string& modes, const std::string& reasons,
                        const std::string& level) {
  // Without a previous mode there is no detail line, only the title with the new mode.
  const auto from = w.text("from");
  const std::string to = w.text("to").value_or("?");
  const auto reason = w.text("reason");
  JournalDetail d;
  if (from) {
    std::string detail = w.coded(modes, *from) + " → " + w.coded(modes, to);
    if (reason) detail += " (" + w.coded(reasons, *reason) + ")";
    d.add(detail);
  }
  return {level, 0, "", w.name() + ": " + w.coded(modes, to), d.take()};
}

JournalEntry generatorMode(const JournalWriter& w) {
  const std::string to = w.text("to").value_or("");
  // Overload and running out of fuel are errors, starting is a warning, and any other mode is
  // info.
  const std::string level = to == "overload" || to == "out_of_fuel" ? "error" : to == "starting" ? "warning" : "info";
  return modeChange(w, "simulation.generatorModes.", std::string(kLog) + "generator.", level);
}

JournalEntry relaySwitched(const JournalWriter& w) {
  const Json* closedField = w.field(w.event(), "closed");
  // Only a literal true counts as closed. A missing or mistyped field reads as opened.
  const bool closed = closedField && closedField->is_boolean() && closedField->get<bool>();
  const std::string reason = w.text("reason").value_or("");
  const std::string& kind = w.deviceKind();
  const std::string level = closed ? "info" : "warning";
  // Power supplies and PLCs use fixed automation texts. A PLC that opened reads as stopped only
  // for reason "disabled", and as unpowered for any other reason.
  if (kind == "power_supply" || kind == "plc") {
    const char* key = kind == "power_supply" ? (closed ? "psuOn" : "psuOff")
                      : closed               ? "plcRun"
                      : reason == "disabled" ? "plcStop"
                                             : "plcNoPower";
    const std::string k = std::string("automation.") + key;
    return {level, 0, "", w.logText(k, journalParams({{"name", w.name()}})), w.logText(k + "Detail")};
  }
  const auto a = w.number("currentA");
  const auto threshold = w.number("thresholdA");
  std::string detail;
  // A current-triggered switch is detailed only when both the current and the threshold are
  // present. Otherwise the detail stays empty.
  if (reason == "current_high" || reason == "current_low") {
    if (a && threshold) {
      detail = w.logText(reason == "current_high" ? "switchRelay.currentHigh" : "switchRelay.currentLow",
                         journalParams({{"a", w.num(*a)}, {"threshold", w.num(*threshold)}}));
    }
  } else if (reason == "schedule") {
    detail = w.logText("switchRelay.schedule");
  } else if (reason == "coil_on") {
    detail = w.logText("switchRelay.coilOn");
  } else if (reason == "coil_off") {
    detail = w.logText("switchRelay.coilOff");
  } else if (reason.empty() || reason == "disabled") {
    detail = w.logText("switchRelay.manual");
  } else {
    detail = reason;
  }
  return {level, 0, "",
          w.logText(closed ? "switchRelay.closed" : "switchRelay.opened", journalParams({{"name", w.name()}})), detail};
}

// A stabilizer's mode change: what it does now, and why, with its input voltage.
JournalEntry stabilizerMode(const JournalWriter& w, double inputV) {
  const std::string to = w.text("to").value_or("");
  const std::string reason = w.text("reason").value_or("");
  // "reset" is reached only when the new mode is none of the four named ones, and any other mode
  // reads as off. For example, to "protection" with reason "voltage_low" gives "low".
  const char* state = to == "passthrough"                              ? "working"
                      : to == "protection" && reason == "voltage_high" ? "high"
                      : to == "protection"                             ? "low"
                      : to == "overload"                               ? "overload"
                      : reason == "reset"                              ? "reset"
                                                                       : "off";
  const std::string level = to == "overload" || to == "protection" ? "warning" : "info";
  const std::string detailKey = std::string(kLog) + "stabilizer." + reason + "Detail";
  Json p = Json::object();
  // The input voltage reads in whole volts, so 231.6 V shows as 232.
  p["v"] = w.num(std::round(inputV));
  const i18n::Messages& m = w.messages();
  // A reason without its own detail text shows raw, and an empty reason gives no detail.
  std::string detail = reason.empty() ? std::string() : m.find(detailKey) ? m.t(detailKey, p) : reason;
  return {level, 0, "", w.name() + ": " + w.logText(std::string("stabilizer.") + state), detail};
}

JournalEntry stationMode(const JournalWriter& w) {
  // An event carrying an input voltage is taken as a stabilizer's, whatever the source. Any other
  // source.mode event uses the station mode and reason tables.
  if (const auto input = w.number("inputVoltageV")) return stabilizerMode(w, *input);
  const std::string to = w.text("to").value_or("");
  const std::string level = to == "overload" || to == "empty" ? "warning" : "info";
  return modeChange(w, std::string(kLog) + "stationModes.", std::string(kLog) + "stationReasons.", level);
}

JournalEntry pvStatus(const JournalWriter& w) {
  const std::string to = w.text("to").value_or("");
  const std::string level = to == "islanding" ? "error" : to == "no_grid" ? "warning" : "info";
  const std::string key = std::string(kLog) + "pv." + to;
  const i18n::Messages& m = w.messages();
  // A status with no text of its own shows as "name: status" with no detail.
  if (!m.find(key)) return {level, 0, "", w.name() + ": " + to, ""};
  Json p = Json::object();
  p["name"] = w.name();
  return {level, 0, "", m.t(key, p), m.t(key + "Detail")};
}

JournalEntry sourceAvailability(const JournalWriter& w) {
  const Json* value = w.field(w.event(), "value");
  // Only a literal true means the voltage is back. A missing value is logged as voltage lost.
  const bool available = value && value->is_boolean() && value->get<bool>();
  return {available ? "info" : "warning", 0, "",
          w.logText(available ? "voltageBack" : "voltageLost", journalParams({{"name", w.name()}})), ""};
}

}  // namespace

std::optional<JournalEntry> journalEntry(const Json& event, const LiveNames& names) {
  // Anything that is not an object makes no entry.
  if (!event.is_object()) return std::nullopt;
  const JournalWriter w(event, names);
  const std::string type = w.text("type").value_or("");
  std::optional<JournalEntry> entry;
  if (type == "relay.opened") {
    entry = relayOpened(w);
  } else if (type == "relay.restored") {
    entry = relayRestored(w);
  } else if (type == "transfer.switched") {
    entry = transferSwitched(w);
  } else if (type == "surge") {
    entry = surgeEntry(w);
  } else if (type == "source.voltage") {
    entry = sourceVoltage(w);
  } else if (type == "phase.switched") {
    entry = phaseSwitched(w);
  } else if (type == "device.tripped" || type == "source.overload") {
    entry = tripEntry(w, type == "source.overload");
  } else if (type == "generator.mode") {
    entry = generatorMode(w);
  } else if (type == "relay.switched") {
    entry = relaySwitched(w);
  } else if (type == "source.mode") {
    entry = stationMode(w);
  } else if (type == "pv.status") {
    entry = pvStatus(w);
  } else if (type == "source.availability") {
    entry = sourceAvailability(w);
  }
  if (!entry) return std::nullopt;  // device and appliance changes, and types without a rule
  // The builders leave the time and target empty, so they are set here once for every type. A
  // missing timeS reads as 0.
  entry->timeS = w.number("timeS").value_or(0);
  entry->target = w.text("target").value_or("");
  return entry;
}

Json journalEntryJson(const JournalEntry& entry) {
  Json j = Json::object();
  j["level"] = entry.level;
  j["timeS"] = entry.timeS;
  j["target"] = entry.target;
  j["title"] = entry.title;
  j["detail"] = entry.detail;
  return j;
}

// Events with no rule are dropped, so the result may be shorter than the input while keeping its
// order. Anything other than an array gives an empty list.
Json journalJson(const Json& events, const LiveNames& names) {
  Json out = Json::array();
  if (!events.is_array()) return out;
  for (const Json& e : events) {
    if (auto entry = journalEntry(e, names)) out.push_back(journalEntryJson(*entry));
  }
  return out;
}

}  // namespace tarvel::views
