// The live engine for the web client's worker: an `Engine` that takes protocol messages as JSON
// text and answers with the messages to post (a JSON array). Nothing throws across the boundary.
#include <map>
#include <memory>
#include <string>

#include <emscripten/bind.h>

#include "canvas/board_scene.h"
#include "canvas/live_action.h"
#include "canvas/live_menu.h"
#include "wasm/page_catalog.h"
#include "document/record_json.h"
#include "engine/engine_command.h"
#include "engine/engine_endpoint.h"
#include "engine/scenario_recording.h"
#include "engine/simulation.h"
#include "engine/snapshot.h"
#include "json/json.h"
#include "plan/floor_live.h"
#include "views/design_check.h"
#include "views/live_panel.h"
#include "views/live_deck.h"
#include "views/live_journal.h"
#include "views/live_names.h"
#include "views/live_probes.h"
#include "views/no_supply.h"
#include "wasm/page_messages.h"

namespace {

class Engine {
 public:
  // Handles one `load`, `dispatch`, `play` or `pause` message.
  std::string handle(const std::string& messageJson) {
    if (recording_) {
      const tarvel::JsonParseResult parsed = tarvel::parseJson(messageJson);
      if (parsed.ok && parsed.value.is_object() && parsed.value.value("type", std::string()) == "dispatch" &&
          parsed.value.contains("command")) {
        record(parsed.value["command"]);
      }
    }
    return withLooks(endpoint_.handle(std::string_view(messageJson)));
  }
  // One step of the worker's timer, `elapsedS` real seconds after the last.
  std::string timerStep(double elapsedS) { return withLooks(endpoint_.timerStep(elapsedS)); }
  bool timerRunning() const { return endpoint_.timerRunning(); }
  void dispose() { endpoint_.dispose(); }

  // A click on the board in Live ({kind, id, testButton?}): the engine commands it stands for are
  // dispatched here, where the snapshot they depend on lives; the answers are those of the
  // dispatches, then {type: "startState", map, id, value} when the click is to be remembered as
  // the position Live starts from.
  std::string click(const std::string& clickJson) {
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    tarvel::JsonParseResult parsed = tarvel::parseJson(clickJson);
    if (!sim || !parsed.ok) return "[]";
    const tarvel::Json action = tarvel::canvas::liveActionJson(sim->document(), sim->snapshot(), parsed.value);
    std::string answers = "[";
    auto append = [&answers](const std::string& list) {
      if (list.size() <= 2) return;
      if (answers.size() > 1) answers += ',';
      answers.append(list, 1, list.size() - 2);
    };
    for (const tarvel::Json& command : action.value("commands", tarvel::Json::array())) {
      record(command);
      append(withLooks(endpoint_.handleMessage(tarvel::Json{{"type", "dispatch"}, {"command", command}})));
    }
    // While recording the actions belong to the scenario: no start position is stored.
    if (!recording_ && action.contains("startState") && action["startState"].is_object()) {
      tarvel::Json entry = action["startState"];
      entry["type"] = "startState";
      append("[" + tarvel::writeJson(entry) + "]");
    }
    answers += ']';
    return answers;
  }

  // The probes the page set ([{target, kind}], at most four: a fifth drops the oldest). Each keeps
  // the time it was set and the energy it counted; the cards come with every panel answer, and at
  // once here so a paused engine shows them too.
  std::string setProbes(const std::string& probesJson) {
    const tarvel::JsonParseResult parsed = tarvel::parseJson(probesJson);
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    const double now = sim ? sim->snapshot().timeS : 0;
    tarvel::Json kept = tarvel::Json::array();
    if (parsed.ok && parsed.value.is_array()) {
      for (const tarvel::Json& wanted : parsed.value) {
        tarvel::Json found;
        for (const tarvel::Json& p : probes_) {
          if (p.value("target", std::string()) == wanted.value("target", std::string()) &&
              p.value("kind", std::string()) == wanted.value("kind", std::string())) {
            found = p;
          }
        }
        if (found.is_object()) kept.push_back(std::move(found));
        else kept = tarvel::views::addProbe(kept, wanted, now);
      }
    }
    probes_ = std::move(kept);
    return withLooks("[]", true);
  }

  // Recording: from `on` every command dispatched (by the page or a click) is kept as the scenario
  // event that replays it, at the snapshot's time; the panel answers carry the events so far as
  // `recording`. Turning it off answers [{type: "recorded", events}] and forgets them.
  std::string setRecording(bool on) {
    const bool was = recording_;
    recording_ = on;
    if (on) {
      recorded_ = tarvel::Json::array();
      return withLooks("[]", true);
    }
    tarvel::Json events = was ? std::move(recorded_) : tarvel::Json::array();
    recorded_ = tarvel::Json::array();
    return withLooks("[" + tarvel::writeJson(tarvel::Json{{"type", "recorded"}, {"events", std::move(events)}}) + "]", true);
  }

  // The right-click menu of an element ({id, kind}) in Live, from the current snapshot; `probed`
  // says whether the element carries a probe. An empty menu while nothing runs.
  std::string liveMenu(const std::string& targetJson, bool probed) {
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    const tarvel::JsonParseResult parsed = tarvel::parseJson(targetJson);
    if (!sim || !parsed.ok || !parsed.value.is_object()) return R"({"items":[]})";
    const tarvel::editing::SelectionItem target{parsed.value.value("id", std::string()),
                                                parsed.value.value("kind", std::string())};
    const tarvel::editing::CommandContext context{
        tarvel::editing::CommandTexts(tarvel::wasm::pageMessages()),
        [](std::string_view slug) -> std::optional<tarvel::CatalogEntry> {
          const tarvel::CatalogEntry* entry = tarvel::wasm::pageCatalogEntry(slug);
          return entry ? std::optional<tarvel::CatalogEntry>(*entry) : std::nullopt;
        }};
    return tarvel::writeJson(tarvel::editing::menuJson(
        tarvel::canvas::liveContextMenu(sim->document(), sim->snapshot(), target, probed, context)));
  }

  // Whether the panel answers carry the remote's chips (the compact layout shows them).
  std::string setDeck(bool on) {
    deckOn_ = on;
    return withLooks("[]", true);
  }

  // Why switched-on appliances have no supply, per circuit, as codes for the page to word
  // ({lineId: {appliance, reasons}}); {} while nothing runs.
  std::string noSupply() {
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    return sim ? tarvel::writeJson(tarvel::views::noSupplyCodes(*sim)) : std::string("{}");
  }

  // With looks on, every snapshot is followed by {type: "looks", version, reset, width, height,
  // groups, removed}: the board drawing's groups whose live look changed since the last one, and
  // by {type: "panel", …}: the side panel's readings (views::livePanelReadings), with `check`, the
  // snapshot's findings as the design check words them, whenever they changed.
  // Answers the looks of the current snapshot at once (a list, empty while nothing runs), so a
  // paused engine still shows.
  std::string setLooks(bool on, const std::string& wireStyle) {
    looksOn_ = on;
    options_.wireStyle = tarvel::canvas::wireStyleOf(wireStyle);
    looks_.reset();
    return withLooks("[]", true);
  }

 private:
  std::string withLooks(std::string answers, bool always = false) {
    if (!looksOn_ || answers.size() < 2) return answers;
    if (!always && answers.find("\"snapshot\"") == std::string::npos) return answers;
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    if (!sim) return answers;
    // A new simulation (a load) draws a new board: its first looks carry every group.
    if (sim != lookedAt_) {
      looks_.reset();
      lookedAt_ = sim;
      checkedDiagnostics_.reset();
      names_ = std::make_unique<tarvel::views::LiveNames>(sim->document(), tarvel::wasm::pageMessages());
    }
    options_.messages = &tarvel::wasm::pageMessages();
    // Circuits with an appliance on but without supply say why on their box.
    lineWarnings_.clear();
    const tarvel::Json noSupply = tarvel::views::noSupplyTexts(tarvel::views::noSupplyCodes(*sim), *names_);
    for (const auto& [line, texts] : noSupply.items()) {
      std::string shown = texts.value("short", std::string());
      // The box draws its own warning sign before the reasons.
      if (shown.rfind(kWarningSign, 0) == 0) shown.erase(0, std::string_view(kWarningSign).size());
      lineWarnings_[line] = {shown, texts.value("hint", std::string())};
    }
    options_.lineWarnings = &lineWarnings_;
    options_.edit = false;
    options_.live = &sim->snapshot();
    tarvel::Json looks = looks_.updateLive(sim->document(), served_ + 1, served_, options_);
    options_.live = nullptr;
    ++served_;
    looks["type"] = "looks";
    // The side panel's readings of the same snapshot: clock, leaks, faults, the sun.
    tarvel::Json panel = tarvel::views::livePanelReadings(sim->document(), sim->snapshot(), *options_.messages);
    panel["type"] = "panel";
    // The journal's entries of this snapshot's events, each with the clock's text of its time.
    tarvel::Json entries = tarvel::views::journalJson(tarvel::Json(sim->snapshot().events), *names_);
    for (tarvel::Json& entry : entries) entry["clock"] = tarvel::views::liveClockText(entry.value("timeS", 0.0));
    panel["entries"] = std::move(entries);
    // The floor plan's live values of the same snapshot, when the project has points.
    if (!sim->document().fixtures.empty()) panel["plan"] = tarvel::plan::floorLive(sim->document(), sim->snapshot(), options_.messages);
    // The probes and the remote read the snapshot as the page would see it.
    tarvel::JsonParseResult snapshot;
    if (!probes_.empty() || deckOn_) snapshot = tarvel::parseJson(tarvel::engine::writeSnapshot(sim->snapshot()));
    if (deckOn_ && snapshot.ok) panel["deck"] = tarvel::views::liveDeck(sim->document(), snapshot.value, *names_);
    if (!probes_.empty()) {
      tarvel::Json cards = tarvel::Json::array();
      for (tarvel::Json& probe : probes_) {
        if (!snapshot.ok) break;
        probe = tarvel::views::advanceProbe(probe, sim->document(), snapshot.value);
        cards.push_back(tarvel::views::probeCard(probe, sim->document(), snapshot.value, *names_));
      }
      panel["probes"] = std::move(cards);
    } else {
      panel["probes"] = tarvel::Json::array();
    }
    // The top bar's findings, worded again only when the snapshot's diagnostics changed.
    const auto& diagnostics = sim->snapshot().diagnosticsJson;
    if (!checkedDiagnostics_ || diagnostics != checkedDiagnostics_) {
      panel["check"] = tarvel::views::designFindings(sim->document(), sim->snapshot().diagnostics, *options_.messages);
      checkedDiagnostics_ = diagnostics;
    }
    if (recording_) panel["recording"] = recorded_;
    answers.pop_back();  // the closing bracket of the answer list
    if (answers.size() > 1) answers += ',';
    answers += tarvel::writeJson(looks);
    answers += ',';
    answers += tarvel::writeJson(panel);
    answers += ']';
    return answers;
  }

  // Keeps a dispatched command as a scenario event while recording, judged against the current
  // snapshot (a toggle is stored as the state it leads to).
  void record(const tarvel::Json& commandJson) {
    const tarvel::engine::Simulation* sim = endpoint_.runner().simulation();
    if (!recording_ || !sim) return;
    const auto command = tarvel::engine::readEngineCommand(commandJson);
    if (!command) return;
    std::string state;
    if (const auto* device = tarvel::engine::findEntry(sim->snapshot().devices, command->target)) state = device->state;
    if (auto event = tarvel::engine::recordedEvent(*command, sim->snapshot().timeS, state)) {
      recorded_.push_back(tarvel::recordToJson(*event));
    }
  }

  tarvel::engine::EngineEndpoint endpoint_;
  bool recording_ = false;
  tarvel::Json recorded_ = tarvel::Json::array();
  bool looksOn_ = false;
  tarvel::canvas::SceneOptions options_;
  tarvel::canvas::SceneCache looks_;
  std::uint64_t served_ = 0;
  const tarvel::engine::Simulation* lookedAt_ = nullptr;
  std::shared_ptr<const std::string> checkedDiagnostics_;
  std::unique_ptr<tarvel::views::LiveNames> names_;
  tarvel::Json probes_ = tarvel::Json::array();
  bool deckOn_ = false;
  std::map<std::string, tarvel::canvas::LineWarning, std::less<>> lineWarnings_;
  static constexpr const char* kWarningSign = "⚠ ";
};

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_engine) {
  emscripten::class_<Engine>("Engine")
      .constructor<>()
      .function("handle", &Engine::handle)
      .function("timerStep", &Engine::timerStep)
      .function("timerRunning", &Engine::timerRunning)
      .function("dispose", &Engine::dispose)
      .function("setLooks", &Engine::setLooks)
      .function("setProbes", &Engine::setProbes)
      .function("setDeck", &Engine::setDeck)
      .function("setRecording", &Engine::setRecording)
      .function("liveMenu", &Engine::liveMenu)
      .function("click", &Engine::click)
      .function("noSupply", &Engine::noSupply);
}
