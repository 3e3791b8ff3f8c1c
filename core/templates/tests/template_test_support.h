// Shared by the template tests: the four shipped catalogues, the built templates (once per run),
// and a Live run that keeps every event it raised.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/simulation.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "templates/template_builder.h"

namespace tarvel::templates::testing {

inline const std::vector<std::string>& interfaceLanguages() {
  static const std::vector<std::string> languages = {"uk", "en", "de", "pl"};
  return languages;
}

// Every shipped catalogue loaded, `locale` current.
inline const i18n::Messages& messagesIn(const std::string& locale) {
  static std::map<std::string, std::unique_ptr<i18n::Messages>> loaded;
  auto& slot = loaded[locale];
  if (!slot) {
    slot = std::make_unique<i18n::Messages>();
    for (const std::string& l : interfaceLanguages()) {
      std::ifstream in(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/" + l + ".json", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (!slot->load(l, text.str()).ok) throw std::runtime_error("catalogue refused: " + l);
    }
    slot->setLocale(locale);
  }
  return *slot;
}

// The English build of a template, built once for all the cases that look at it.
inline const Document& builtTemplate(const std::string& id) {
  static TemplateCache cache;
  const auto build = cache.get(id, messagesIn("en"));
  if (!build->ok) throw std::runtime_error(id + ": " + build->error);
  return build->document;
}

// Live from a cold start, advanced in steps of one simulated second; every event is kept.
class LiveRun {
 public:
  explicit LiveRun(const Document& document, const std::string& scenario = {}) {
    auto built = engine::Simulation::create(std::make_shared<const Document>(document));
    if (!built.simulation) throw std::runtime_error(built.error);
    sim_ = std::move(built.simulation);
    if (!scenario.empty()) {
      if (auto error = sim_->loadScenario(scenario)) throw std::runtime_error(*error);
    }
  }

  void dispatch(const std::string& type, const std::string& target, Json value = nullptr,
                std::optional<std::string> phase = std::nullopt) {
    sim_->dispatch({type, target, std::move(value), std::move(phase)});
  }

  // Runs until the simulated clock reads `timeS`.
  void until(double timeS) {
    while (sim_->timeS() < timeS - 1e-6) {
      sim_->advance(std::min(1.0, timeS - sim_->timeS()));
      for (const Json& e : sim_->snapshot().events) events_.push_back(e);
    }
  }

  const engine::Snapshot& snapshot() const { return sim_->snapshot(); }
  const std::vector<Json>& events() const { return events_; }

  std::string deviceState(const std::string& id) const {
    const auto* d = engine::findEntry(snapshot().devices, id);
    return d ? d->state : "missing";
  }
  bool powered(const std::string& applianceId) const {
    const auto* a = engine::findEntry(snapshot().appliances, applianceId);
    return a && a->powered;
  }
  double deviceCurrentA(const std::string& id) const {
    const auto* d = engine::findEntry(snapshot().devices, id);
    return d ? d->currentA : -1;
  }
  const Json& source(const std::string& id) const {
    static const Json none;
    const auto* s = engine::findEntry(snapshot().sources, id);
    return s ? *s : none;
  }
  // The events of a type (and target, when given), in order.
  std::vector<Json> eventsOf(const std::string& type, const std::string& target = {}) const {
    std::vector<Json> out;
    for (const Json& e : events_) {
      if (e.value("type", std::string()) == type && (target.empty() || e.value("target", std::string()) == target)) {
        out.push_back(e);
      }
    }
    return out;
  }
  // The devices a trip event named, in order.
  std::vector<std::string> tripped() const {
    std::vector<std::string> out;
    for (const Json& e : eventsOf("device.tripped")) out.push_back(e.value("target", std::string()));
    return out;
  }

 private:
  std::unique_ptr<engine::Simulation> sim_;
  std::vector<Json> events_;
};

}  // namespace tarvel::templates::testing
