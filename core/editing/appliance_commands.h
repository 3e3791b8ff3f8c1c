// Commands on appliances: plug one from the catalog into a socket or light, move it to another
// socket, unplug it, set its operating mode and criticality, give it its own name and icon.
#pragma once

#include <optional>
#include <string>

#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

inline constexpr std::size_t kMaxApplianceName = 60;
inline constexpr double kSecondsPerDay = 86400;
inline constexpr double kMaxRampPeakW = 50000;

class PlugAppliance final : public Command {
 public:
  PlugAppliance(const CommandTexts& texts, CatalogEntry item, std::string fixtureId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  CatalogEntry item_;
  std::string fixtureId_;
};

class MoveAppliance final : public Command {
 public:
  MoveAppliance(const CommandTexts& texts, std::string applianceId, std::string fixtureId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string applianceId_;
  std::string fixtureId_;
};

class RemoveAppliance final : public Command {
 public:
  RemoveAppliance(const CommandTexts& texts, std::string applianceId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string applianceId_;
};

struct AppliancePatch {
  std::optional<ApplianceProfile> profile;  // type constant clears the stored profile
  std::optional<bool> critical;
};

class SetApplianceProfile final : public Command {
 public:
  SetApplianceProfile(const CommandTexts& texts, std::string applianceId, AppliancePatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string applianceId_;
  AppliancePatch patch_;
};

// A name given (whitespace collapsed; empty removes it) and an icon: absent leaves it as it is, a
// given none removes it.
struct ApplianceLook {
  std::optional<std::string> name;
  bool iconGiven = false;
  std::optional<std::string> icon;
};

class SetApplianceLook final : public Command {
 public:
  SetApplianceLook(const CommandTexts& texts, std::string applianceId, ApplianceLook look);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string applianceId_;
  ApplianceLook look_;  // name already collapsed
};

}  // namespace tarvel::editing
