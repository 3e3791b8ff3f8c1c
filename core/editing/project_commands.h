// Project-wide settings and what is kept beside the board: the project name, price overrides in the
// parts list, energy prices, saved variants of the whole project and saved Live scenarios.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

inline constexpr std::size_t kMaxVariants = 12;
inline constexpr std::size_t kMaxScenarioEvents = 5000;

class RenameProject final : public Command {
 public:
  RenameProject(const CommandTexts& texts, std::string name);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string name_;  // trimmed
};

// A price override for one parts-list row; none removes it. Stored rounded to cents.
class SetSpecPrice final : public Command {
 public:
  SetSpecPrice(const CommandTexts& texts, std::string key, std::optional<double> price);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string key_;
  std::optional<double> price_;
};

// The given prices laid over the current ones.
class SetEnergyPrices final : public Command {
 public:
  SetEnergyPrices(const CommandTexts& texts, EnergyPrices prices);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  EnergyPrices prices_;
};

// Keeps a copy of the whole project (without its variants) under a name. The core has no clock:
// the caller passes the moment as an ISO 8601 text.
class SaveVariant final : public Command {
 public:
  SaveVariant(const CommandTexts& texts, std::string name, std::string savedAt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string name_;
  std::string savedAt_;
};

class RemoveVariant final : public Command {
 public:
  RemoveVariant(const CommandTexts& texts, std::string variantId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string variantId_;
};

// The variant's project becomes the current one; the list of variants stays, so opening one loses
// nothing and can be undone.
class OpenVariant final : public Command {
 public:
  OpenVariant(const CommandTexts& texts, std::string variantId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string variantId_;
};

// Events recorded in Live, kept in time order (events at the same moment keep their order).
class SaveScenario final : public Command {
 public:
  SaveScenario(const CommandTexts& texts, std::string name, std::vector<ScenarioEvent> events);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string name_;
  std::vector<ScenarioEvent> events_;  // sorted
};

class RemoveScenario final : public Command {
 public:
  RemoveScenario(const CommandTexts& texts, std::string scenarioId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string scenarioId_;
};

// Whether a saved project could hold these events (the reader's rules for scenario events); the
// count limit is left to SaveScenario's own refusal.
bool scenarioEventsReadable(const std::vector<ScenarioEvent>& events);

}  // namespace tarvel::editing
