// What a click in Live does (see live_action.h).
#include "canvas/live_action.h"

#include <utility>

#include "document/document_queries.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

// The value defaults to JSON null for commands that carry none, such as toggles, tests, resets and
// generator start or stop.
engine::EngineCommand liveCommand(std::string type, const std::string& target, Json value = nullptr) {
  engine::EngineCommand c;
  c.type = std::move(type);
  c.target = target;
  c.value = std::move(value);
  return c;
}

// The changeover position after I → 0 → II → I; a position that is none of them goes to 0.
std::string liveNextChangeoverPosition(const std::string& position) {
  if (position == "I") return "0";
  if (position == "0") return "II";
  if (position == "II") return "I";
  return "0";
}

LiveAction liveDeviceAction(const Device& device, const engine::Snapshot& snapshot, bool testButton) {
  LiveAction out;
  const engine::DeviceSnapshot* live = engine::findEntry(snapshot.devices, device.id);
  // The snapshot's state wins. Before the engine has reported this device, the state stored in the
  // document is used.
  const std::string state = live ? live->state : device.state;
  const std::string& kind = device.spec.kind;
  const std::string& id = device.id;

  // The test button only acts on these three kinds. A test click on any other kind falls through
  // to that kind's ordinary action below.
  if (testButton && (kind == "rcd" || kind == "rcbo" || kind == "afdd")) {
    out.commands.push_back(liveCommand("rcd.test", id));
    return out;
  }
  // Nothing on these moves: sockets take appliances, indicators only show, blanks and terminal
  // blocks have no contacts.
  if (kind == "socket" || kind == "indicator" || kind == "blank" || kind == "terminal_block") return out;
  // A surge protector that is not tripped falls through to the general toggle at the end.
  if (kind == "spd" && state == "tripped") {
    out.commands.push_back(liveCommand("device.reset", id));
    return out;
  }
  if (kind == "changeover" && device.spec.automatic) {
    // Automatic mode is one more stop of the knob: in manual mode the switch goes I → 0 → II, and
    // from II back to automatic; from automatic it is taken over by hand at I.
    bool manual = false;
    // Manual mode counts only when extra.transfer.manual is the boolean true. A missing or
    // differently shaped record means automatic.
    if (live && live->extra.is_object()) {
      const auto transfer = live->extra.find("transfer");
      if (transfer != live->extra.end() && transfer->is_object()) {
        const auto m = transfer->find("manual");
        manual = m != transfer->end() && m->is_boolean() && m->get<bool>();
      }
    }
    if (!manual) {
      out.commands.push_back(liveCommand("transfer.mode", id, "manual"));
      out.commands.push_back(liveCommand("device.set", id, "I"));
    } else if (state == "II") {
      out.commands.push_back(liveCommand("transfer.mode", id, "auto"));
    } else {
      out.commands.push_back(liveCommand("device.set", id, state == "I" ? "0" : "II"));
    }
    return out;
  }
  if (kind == "changeover") {
    const std::string next = liveNextChangeoverPosition(state);
    out.commands.push_back(liveCommand("device.set", id, next));
    // A manual changeover remembers its new position as the one Live starts from.
    out.startState = StartStateEntry{"devices", id, next};
    return out;
  }
  // A tripped device is only switched off by a toggle; that is no position to start from.
  out.commands.push_back(liveCommand("device.toggle", id));
  // Only on and off become a start state, as the inverse. A device in any other state is still
  // toggled, but nothing is remembered.
  if (state == "on" || state == "off") out.startState = StartStateEntry{"devices", id, state == "on" ? "off" : "on"};
  return out;
}

LiveAction liveSourceAction(const Source& source, const engine::Snapshot& snapshot) {
  LiveAction out;
  const Json* live = engine::findEntry(snapshot.sources, source.id);
  if (source.type == "grid") {
    // The snapshot's boolean beats the document's value, which defaults to available. The command
    // sends the inverse, so each click flips the grid's availability.
    bool available = source.available.value_or(true);
    if (live && live->is_object()) {
      const auto a = live->find("available");
      if (a != live->end() && a->is_boolean()) available = a->get<bool>();
    }
    out.commands.push_back(liveCommand("source.availability", source.id, !available));
    return out;
  }
  // With no snapshot entry, mode starts empty.
  std::string mode = live ? textMember(*live, "mode") : std::string();
  if (source.type == "generator") {
    // With no snapshot entry, a generator's mode comes from its stored running flag: running when
    // it is true, stopped when it is false or absent.
    if (!live) mode = source.state && source.state->running.value_or(false) ? "running" : "stopped";
    // A generator that is still starting counts as running, so a click during start-up stops it.
    const bool turning = mode == "running" || mode == "starting";
    out.commands.push_back(liveCommand(turning ? "generator.stop" : "generator.start", source.id));
    return out;
  }
  // Any other source type acts only in the "overload" or "bms_off" mode, by a reset. In any other
  // mode the click sends nothing.
  if (mode == "overload" || mode == "bms_off") out.commands.push_back(liveCommand("device.reset", source.id));
  return out;
}

}  // namespace

LiveAction liveAction(const Document& document, const engine::Snapshot& snapshot, const LiveClick& click) {
  if (click.kind == "device") {
    const auto at = findDevice(document, click.id);
    // A device id that findDevice cannot resolve gives an empty action.
    return at ? liveDeviceAction(*at->device, snapshot, click.testButton) : LiveAction{};
  }
  if (click.kind == "source") {
    for (const auto& s : document.sources) {
      if (s.id == click.id) return liveSourceAction(s, snapshot);
    }
    return {};
  }
  if (click.kind == "appliance") {
    for (const auto& a : document.appliances) {
      if (a.id != click.id) continue;
      const engine::ApplianceSnapshot* live = engine::findEntry(snapshot.appliances, a.id);
      // The new value is both sent to the engine and remembered as the start state, so the two
      // always match.
      const bool on = live ? live->on : a.state == "on";
      const std::string value = on ? "off" : "on";
      return {{liveCommand("appliance.set", a.id, value)}, StartStateEntry{"appliances", a.id, value}};
    }
    return {};
  }
  if (click.kind == "switch") {
    for (const auto& f : document.fixtures) {
      // Only a fixture of kind switch answers. A click naming a socket or light fixture's id finds
      // nothing and does nothing.
      if (f.id != click.id || f.kind != "switch") continue;
      // Before the engine has reported the switch, its stored position: on unless it says off.
      const bool* live = engine::findEntry(snapshot.switches, f.id);
      const bool on = live ? *live : f.state.value_or("") != "off";
      const std::string value = on ? "off" : "on";
      return {{liveCommand("switch.set", f.id, value)}, StartStateEntry{"switches", f.id, value}};
    }
    return {};
  }
  return {};
}

Json liveActionJson(const Document& document, const engine::Snapshot& snapshot, const Json& click) {
  LiveClick c;
  // A click that is not an object leaves kind empty, which matches no branch. The result is then
  // no commands and a null startState. testButton counts only when it is the boolean true.
  if (click.is_object()) {
    c.kind = textMember(click, "kind");
    c.id = textMember(click, "id");
    const auto test = click.find("testButton");
    c.testButton = test != click.end() && test->is_boolean() && test->get<bool>();
  }
  const LiveAction action = liveAction(document, snapshot, c);
  Json out = Json::object();
  Json commands = Json::array();
  for (const auto& command : action.commands) commands.push_back(engine::engineCommandJson(command));
  out["commands"] = std::move(commands);
  if (action.startState) {
    // The start state is written as an object with map, id and value. When there is none, the
    // field is present but null.
    out["startState"] = {{"map", action.startState->map}, {"id", action.startState->id}, {"value", action.startState->value}};
  } else {
    out["startState"] = nullptr;
  }
  return out;
}

}  // namespace tarvel::canvas
