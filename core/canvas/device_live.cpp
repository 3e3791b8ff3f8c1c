// What a faceplate shows of the engine: one device's entry of the snapshot turned into DeviceLive
// (relay records, transfer state, meter reading, lamps, plugged appliances).
#include <cmath>

#include "canvas/faceplate.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {

namespace {

// Gives the number under `key` only when `record` is an object and the value is numeric; a
// non-object record, a missing key or a value of another type all give nullopt, so each caller
// picks its own default with value_or.
std::optional<double> liveRecordNumber(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Same checks as liveRecordNumber, for booleans: a number such as 1 or a string such as "true" is
// not a boolean and gives nullopt.
std::optional<bool> liveRecordBool(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// Same checks as liveRecordNumber, for strings: any non-string value gives nullopt.
std::optional<std::string> liveRecordString(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Whether a source reaches the net of a terminal.
bool socketTerminalEnergised(const engine::Snapshot& snapshot, const std::string& ref) {
  // Missing terminal or net tables, an unknown terminal and an unknown net all count as dead. The
  // terminal table maps a terminal ref to its net id, and the net is live when its energizedBy
  // list names at least one source.
  if (!snapshot.terminals || !snapshot.nets) return false;
  const std::string* net = engine::findEntry(*snapshot.terminals, ref);
  if (!net) return false;
  const engine::NetSnapshot* n = engine::findEntry(*snapshot.nets, *net);
  return n && !n->energizedBy.empty();
}

// A non-object `extra` leaves every field at its default, which the faceplate draws as idle.
void readDeviceRecords(DeviceLive& live, const Json& extra) {
  if (!extra.is_object()) return;
  if (const auto it = extra.find("transfer"); it != extra.end() && it->is_object()) {
    DeviceLive::Transfer t;
    t.manual = liveRecordBool(*it, "manual").value_or(false);
    t.to = liveRecordString(*it, "to");
    t.inS = liveRecordNumber(*it, "inS");
    // A side counts as having voltage only for a strictly positive number; a missing, zero,
    // negative or non-numeric value reads as no voltage.
    t.voltageI = liveRecordNumber(*it, "voltageI").value_or(0) > 0;
    t.voltageII = liveRecordNumber(*it, "voltageII").value_or(0) > 0;
    live.transfer = t;
  }
  // hasDisplay follows the key alone, so `"display": null` gives hasDisplay with no value, which
  // relayDigits shows as a dark display rather than "- - -".
  if (extra.contains("display")) {
    live.hasDisplay = true;
    live.display = liveRecordNumber(extra, "display");
  }
  live.relayClosed = liveRecordBool(extra, "relayClosed");
  live.restoring = liveRecordNumber(extra, "restoreInS").value_or(0) > 0;
  // Taken only for an array of exactly three entries, so any other length leaves phaseVoltages
  // unset; a non-numeric entry reads as 0, e.g. [230, null, 228] gives {230, 0, 228}.
  if (const auto it = extra.find("phaseVoltages"); it != extra.end() && it->is_array() && it->size() == 3) {
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) v[i] = (*it)[i].is_number() ? (*it)[i].get<double>() : 0;
    live.phaseVoltages = v;
  }
  live.activePhase = liveRecordString(extra, "activePhase");
}

}  // namespace

DeviceLive deviceLive(const Document& document, const Device& device, const engine::Snapshot& snapshot) {
  DeviceLive live;
  const engine::DeviceSnapshot* ds = engine::findEntry(snapshot.devices, device.id);
  // A device missing from the snapshot gets a default DeviceLive, which draws the idle look.
  if (!ds) return live;
  // Left empty when the engine agrees with the document, so deviceFaceplate falls back to
  // device.state.
  if (ds->state != device.state) live.state = ds->state;
  live.currentA = ds->currentA;
  live.voltageV = ds->voltageV;
  readDeviceRecords(live, ds->extra);
  const std::string& kind = device.spec.kind;
  if (ds->meter) live.meter = DeviceLive::Meter{ds->meter->wh, ds->powerW};
  live.lit = ds->lit;
  live.lamps = ds->lamps;
  if (kind == "current_transformer") live.primaryA = ds->currentA;
  // The outputs come from the device's spec, not the snapshot, and only for a PLC whose spec sets
  // them.
  if (kind == "plc" && device.spec.outputsOn) live.outputsOn = device.spec.outputsOn;
  if (kind == "socket") {
    std::vector<DeviceLive::Plugged> rows;
    // Appliances belong to a socket through fixtureId; each match gives one row, in document
    // order.
    for (const Appliance& a : document.appliances) {
      if (a.fixtureId != device.id) continue;
      DeviceLive::Plugged row;
      row.id = a.id;
      row.name = a.name && !a.name->empty() ? *a.name : a.id;
      // An appliance missing from the snapshot keeps on and powered false.
      if (const engine::ApplianceSnapshot* as = engine::findEntry(snapshot.appliances, a.id)) {
        row.on = as->on;
        row.powered = as->powered;
      }
      rows.push_back(std::move(row));
    }
    live.plugged = std::move(rows);
    // The socket is live when the net of its ":L" terminal is energised, e.g. device "s1" checks
    // terminal "s1:L".
    live.socketLive = socketTerminalEnergised(snapshot, device.id + ":L");
  }
  return live;
}

}  // namespace tarvel::canvas
