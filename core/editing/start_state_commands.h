// The positions Live starts from: device states, appliances on or off and light switches on or off,
// stored in the document when the user keeps what was switched in Live. View-only projects keep
// the same maps outside the document and lay them over it before Live starts.
#pragma once

#include <optional>
#include <string>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

// Start states by id; each map holds only what is to change. Device values are any device state
// (on, off, tripped, a changeover's 0, I, II); appliance and switch values are on or off.
struct StartStates {
  Keyed<std::string> devices;
  Keyed<std::string> appliances;
  Keyed<std::string> switches;  // light-switch fixture id → on | off

  bool empty() const { return devices.empty() && appliances.empty() && switches.empty(); }
  bool operator==(const StartStates&) const = default;
};

// The maps from {devices?, appliances?, switches?}, or the name of the first member that is not
// one (in `mistake`: "devices.qf1" for an empty state, "appliances.k1" for a value other than on or
// off). Members other than the three are mistakes too.
struct StartStatesRead {
  StartStates states;
  std::string mistake;
};
StartStatesRead readStartStates(const Json& value);
Json startStatesJson(const StartStates& states);

// `added` laid over `kept`: an id in both takes the added value, keeping its place in `kept`'s
// order; new ids follow in their own order.
StartStates mergeStartStates(const StartStates& kept, const StartStates& added);

// The same for the maps a browser keeps for a view-only project. Whatever in `kept` cannot be read
// (a damaged or foreign entry) is dropped rather than failing the merge: what the user just
// switched is stored either way. `added` entries that are not valid states are left out.
Json mergeStartStatesJson(const Json& kept, const Json& added);

// Stores the given positions as the ones Live starts from. Refused when all maps are empty, or when
// a device is given a state it cannot hold (a changeover 0, I or II; others on, off or tripped).
// Ids the document no longer has are skipped (stored maps laid over a project that changed since).
class SetStartStates final : public Command {
 public:
  SetStartStates(const CommandTexts& texts, StartStates states);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  StartStates states_;
};

}  // namespace tarvel::editing
