// Start positions for Live (see start_state_commands.h).
#include "editing/start_state_commands.h"

#include <string_view>
#include <utility>

#include "document/document_queries.h"

namespace tarvel::editing {
namespace {

constexpr const char* kStartStateMaps[] = {"devices", "appliances", "switches"};

// One of the three maps by its name (devices, appliances, switches).
template <class States>
auto& startStateMap(States& states, std::string_view name) {
  if (name == "devices") return states.devices;
  if (name == "appliances") return states.appliances;
  return states.switches;
}

// A device may take any state the engine knows by name, but never an empty one (a document with
// one cannot be read back); appliances and switches are on or off.
bool startStateValid(std::string_view map, const Json& value) {
  if (!value.is_string()) return false;
  const std::string& v = value.get_ref<const std::string&>();
  if (map == "devices") return !v.empty();
  return v == "on" || v == "off";
}

// A changeover stands at 0, I or II; every other device is on, off or tripped.
bool deviceMayHoldState(const Device& device, std::string_view state) {
  if (device.spec.kind == "changeover") return state == "0" || state == "I" || state == "II";
  return state == "on" || state == "off" || state == "tripped";
}

void setStartState(Keyed<std::string>& map, const std::string& id, const std::string& value) {
  for (auto& [key, v] : map) {
    if (key == id) {
      v = value;
      return;
    }
  }
  map.emplace_back(id, value);
}

// The valid entries of maps kept outside the document; anything else is left out.
StartStates startStatesLenient(const Json& value) {
  StartStates out;
  if (!value.is_object()) return out;
  for (const char* name : kStartStateMaps) {
    const auto m = value.find(name);
    if (m == value.end() || !m->is_object()) continue;
    for (const auto& [id, v] : m->items()) {
      if (startStateValid(name, v)) setStartState(startStateMap(out, name), id, v.get<std::string>());
    }
  }
  return out;
}

}  // namespace

StartStatesRead readStartStates(const Json& value) {
  StartStatesRead read;
  if (!value.is_object()) {
    read.mistake = "states";
    return read;
  }
  for (const auto& [key, m] : value.items()) {
    const bool known = key == "devices" || key == "appliances" || key == "switches";
    if (!known || !(m.is_object() || m.is_null())) {
      read.mistake = key;
      return read;
    }
    if (m.is_null()) continue;
    for (const auto& [id, v] : m.items()) {
      if (!startStateValid(key, v)) {
        read.mistake = key + "." + id;
        return read;
      }
      setStartState(startStateMap(read.states, key), id, v.get<std::string>());
    }
  }
  return read;
}

Json startStatesJson(const StartStates& states) {
  Json out = Json::object();
  for (const char* name : kStartStateMaps) {
    Json m = Json::object();
    for (const auto& [id, v] : startStateMap(states, name)) m[id] = v;
    out[name] = std::move(m);
  }
  return out;
}

StartStates mergeStartStates(const StartStates& kept, const StartStates& added) {
  StartStates out = kept;
  for (const char* name : kStartStateMaps) {
    for (const auto& [id, v] : startStateMap(added, name)) setStartState(startStateMap(out, name), id, v);
  }
  return out;
}

Json mergeStartStatesJson(const Json& kept, const Json& added) {
  return startStatesJson(mergeStartStates(startStatesLenient(kept), startStatesLenient(added)));
}

// ---- SetStartStates ----

SetStartStates::SetStartStates(const CommandTexts& texts, StartStates states)
    : Command(texts.t("commands.startStates")), texts_(texts), states_(std::move(states)) {}

CommandResult SetStartStates::validate(const Document& d) const {
  if (states_.empty()) return refuse(texts_.t("commands.startStatesSame"));
  // Ids no longer in the document are passed over: maps kept from an earlier Live session outlive
  // the devices removed since. A state the element cannot hold is refused, whatever else is listed.
  for (const auto& [id, state] : states_.devices) {
    const auto at = findDevice(d, id);
    if (!at) continue;
    const Device& device = d.panel.rails[at->railIndex].devices[at->deviceIndex];
    if (!deviceMayHoldState(device, state)) return refuse(texts_.t("commands.startStateBad", {{"state", state}}));
  }
  return CommandResult::success();
}

Document SetStartStates::apply(const Document& d) const {
  Document next = d;
  for (const auto& [id, state] : states_.devices) {
    const auto at = findDevice(d, id);
    if (!at) continue;
    Device& device = next.panel.rails[at->railIndex].devices[at->deviceIndex];
    if (deviceMayHoldState(device, state)) device.state = state;
  }
  for (const auto& [id, state] : states_.appliances) {
    for (auto& a : next.appliances) {
      if (a.id == id) a.state = state;
    }
  }
  // A switch is on unless its record says otherwise, so on is stored by saying nothing.
  for (const auto& [id, state] : states_.switches) {
    for (auto& f : next.fixtures) {
      if (f.id != id || f.kind != "switch") continue;
      if (state == "on") f.state.reset();
      else f.state = state;
    }
  }
  return next;
}

}  // namespace tarvel::editing
