// Texts of the board views (see board_view_texts.h).
#include "canvas/board_view_texts.h"

#include <cmath>
#include <cstdio>

#include "i18n/units.h"

namespace tarvel::canvas {
namespace {

// The English texts of these views, for callers that draw without a catalogue (exports from the
// command line, tests of geometry). Kept in step with assets/locales/en.json.
constexpr std::string_view kEnglishViewTexts = R"json({
 "panel": {
  "rail": {
   "gap": "Drag to move the rails apart on the scheme: room for the wires between the rows",
   "resize": "Drag to change the rail’s length",
   "select": "Select the rail: name, length, delete",
   "title": "{name} · {n} mod."
  },
  "source": {
   "bank": "battery {v} V {layout}",
   "battery": "Battery {id}",
   "batterySub": "{v} V · {ah} Ah · BMS {a} A",
   "bmsOff": "BMS CUT OFF",
   "charge": "charging {w}",
   "charging": "CHARGING",
   "clouds": "clouds {p} %",
   "discharging": "DISCHARGING",
   "export": "export {w}",
   "flat": "FLAT",
   "gen": "GEN · generator",
   "generator": "Generator {id}",
   "generatorModes": {
    "out_of_fuel": "out of fuel",
    "overload": "overload",
    "running": "running",
    "starting": "starting",
    "stopped": "stopped"
   },
   "generatorSub": "{w} W · tank {l} L",
   "grid": "Grid supply",
   "gridSub": "{v} V · {hz} Hz",
   "gridSub3": "3 × {v}/{lv} V · {hz} Hz",
   "high": "INPUT TOO HIGH",
   "input": "in",
   "inverter": "Inverter {id}",
   "inverterModes": {
    "backup": "backup",
    "grid_tie": "grid feed-in",
    "self_consumption": "self-consumption"
   },
   "inverterPvSub": "{w} W · DC {v} V · PV {pv} W · {mode}",
   "inverterSub": "{w} W · DC {v} V · charging {c} W",
   "left": "{t} left",
   "low": "INPUT TOO LOW",
   "modes": {
    "empty": "BATTERY EMPTY",
    "grid_lost": "NO GRID",
    "inverter": "FROM BATTERY",
    "overload": "OVERLOAD",
    "passthrough": "FROM GRID"
   },
   "night": "NO SUN",
   "off": "OFF",
   "onGenerator": "on generator",
   "output": "out",
   "overload": "OVERLOAD",
   "parallel": "parallel {group}, {phase}",
   "pv": "PV {w}",
   "pvInverter": "PV inverter {id}",
   "pvInverterPlugSub": "{w} W · in a socket",
   "pvInverterSub": "{w} W · grid-tie",
   "pvModes": {
    "islanding": "ISLANDING",
    "no_grid": "NO GRID",
    "producing": "FEEDING THE GRID",
    "standby": "STANDBY"
   },
   "ready": "READY",
   "solar": "PV string {id}",
   "solarSub": "{w} W · {n} panels · {v} V",
   "stabilizer": "Stabilizer {id}",
   "stabilizerIn": "in {s} s",
   "stabilizerInput": "input {v} V",
   "stabilizerModes": {
    "working": "WORKING"
   },
   "stabilizerOutput": "output steady",
   "stabilizerSub": "{kva} kVA · input {min}–{max} V",
   "starting": "STARTING",
   "station": "Power station {id}",
   "stationSub": "{wh} Wh · {w} W",
   "sun": "SUN",
   "voltageOff": "NO VOLTAGE",
   "voltageOn": "VOLTAGE"
  },
  "line": {
   "cable": "{cores}×{mm2} mm² · {m} m",
   "feeds": "→ feeds {panel}",
   "feedsHint": "The line feeds the panel “{panel}”: its end is on that panel’s incoming supply",
   "light": "Light",
   "socket": "⏚ Socket",
   "socket3": "⏚ 3-phase socket {a} A",
   "switch": "Light switch"
  },
  "comb": "Comb busbar {id} ({conductor}): {terminals}",
  "frame": {
   "from": "from “{name}”",
   "kinds": {
    "facade": "on the façade",
    "main": "main",
    "sub": "sub-panel"
   },
   "select": "Drag to move the panel; click to select it"
  },
  "units": {
   "a": "{v} A",
   "ah": "{v} Ah",
   "hz": "{v} Hz",
   "ka": "{v} kA",
   "kva": "{v} kVA",
   "kw": "{v} kW",
   "kwh": "{v} kWh",
   "l": "{v} L",
   "m": "{v} m",
   "ma": "{v} mA",
   "mm2": "{v} mm²",
   "percent": "{v}%",
   "v": "{v} V",
   "w": "{v} W",
   "wh": "{v} Wh"
  },
  "canvas": {
   "panel": "Panel"
  }
 }
})json";

const i18n::Messages& englishViewMessages() {
  static const i18n::Messages messages = [] {
    i18n::Messages m;
    m.load("en", kEnglishViewTexts);
    m.setLocale("en");
    return m;
  }();
  return messages;
}

}  // namespace

BoardViewTexts::BoardViewTexts(const i18n::Messages* messages)
    : messages_(messages ? messages : &englishViewMessages()) {}

std::string BoardViewTexts::t(std::string_view key, const Json& params) const { return messages_->t(key, params); }

bool BoardViewTexts::has(std::string_view key) const { return messages_->find(key).has_value(); }

std::string BoardViewTexts::power(double watts) const { return i18n::formatPower(*messages_, watts); }

std::string BoardViewTexts::unit(std::string_view unit, double value, int digits) const {
  return i18n::formatUnit(*messages_, "panel", unit, value, digits);
}

std::string formatDuration(double seconds) {
  const long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(std::floor(seconds + 0.5)) : 0;
  const long h = total / 3600;
  const long m = total / 60 % 60;
  const long s = total % 60;
  char buf[32];
  if (h > 0) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", h, m, s);
  else std::snprintf(buf, sizeof buf, "%02ld:%02ld", m, s);
  return buf;
}

}  // namespace tarvel::canvas
