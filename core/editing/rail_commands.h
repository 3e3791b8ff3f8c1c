// Commands on DIN rails: add one to a board, rename, resize or space it, clear it, delete it, and
// set the label look of the whole rail.
#pragma once

#include <optional>
#include <string>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

// Lengths commands allow (a stored file may hold 1 to 200).
inline constexpr double kMinRailModules = 4;
inline constexpr double kMaxRailModules = 72;
inline constexpr double kMaxSchemeGap = 600;

class AddRail final : public Command {
 public:
  // The rail joins `panelId`, or the main board when that is absent or "main".
  AddRail(const CommandTexts& texts, double modules = 18, std::optional<std::string> panelId = std::nullopt);
  CommandResult validate(const Document& document) const override;
  // Named "Rail n" after the rails of its own board, placed right after that board's last rail.
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  double modules_;
  std::optional<std::string> panelId_;  // none for the main board
};

struct RailPatch {
  std::optional<std::string> name;
  std::optional<double> modules;
  std::optional<double> schemeGap;
};

class UpdateRail final : public Command {
 public:
  UpdateRail(const CommandTexts& texts, std::string railId, RailPatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string railId_;
  RailPatch patch_;
};

// Deletes every device of the rail (with their wires, appliances and comb teeth).
class ClearRail final : public Command {
 public:
  ClearRail(const CommandTexts& texts, std::string railId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string railId_;
};

class RemoveRail final : public Command {
 public:
  RemoveRail(const CommandTexts& texts, std::string railId);
  // A board other than the only one keeps at least one rail: without rails it would vanish from the
  // scheme while still being listed.
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string railId_;
};

// The label look of a whole rail; an empty look (or none) removes the rail's own look.
class SetRailStickers final : public Command {
 public:
  SetRailStickers(const CommandTexts& texts, std::string railId, std::optional<RailStickers> look);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string railId_;
  std::optional<RailStickers> look_;  // none: no look of its own
};

}  // namespace tarvel::editing
