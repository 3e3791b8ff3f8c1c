// Commands on wires between terminals: connect two terminals, change the cross-section or colour of
// one or several wires, delete one, bend its route, move one of its ends to another terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

struct WireOptions {
  std::optional<double> crossSectionMm2;
  std::optional<std::string> color;
  std::optional<WireSides> sides;
};

// Joins two terminals under the connect rules. Without options the cross-section follows the larger
// rating of the two ends and the colour the `from` terminal's conductor under the project's scheme.
class ConnectWire final : public Command {
 public:
  ConnectWire(const CommandTexts& texts, std::string from, std::string to, WireOptions options = {});
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string from_;
  std::string to_;
  WireOptions options_;
};

struct WirePatch {
  std::optional<double> crossSectionMm2;
  std::optional<std::string> color;
};

class UpdateWires final : public Command {
 public:
  UpdateWires(const CommandTexts& texts, std::vector<std::string> wireIds, WirePatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::vector<std::string> wireIds_;  // duplicates removed, first occurrence kept
  WirePatch patch_;
};

class RemoveWire final : public Command {
 public:
  RemoveWire(const CommandTexts& texts, std::string wireId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string wireId_;
};

inline constexpr std::size_t kMaxWireBends = 12;

// Sets the bend points of a wire on the drawing; an empty list gives the straight default route.
class RouteWire final : public Command {
 public:
  RouteWire(const CommandTexts& texts, std::string wireId, std::vector<Point> waypoints);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string wireId_;
  std::vector<Point> waypoints_;
};

// Moves the `from` or `to` end of a wire to another terminal, or onto the other face of the same
// one. The old route no longer fits and is dropped.
class ReconnectWire final : public Command {
 public:
  ReconnectWire(const CommandTexts& texts, std::string wireId, std::string end, std::string terminal,
                std::optional<std::string> side = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string wireId_;
  std::string end_;  // from | to
  std::string terminal_;
  std::optional<std::string> side_;  // top | bottom
};

// The refusal of the connect check for a new wire a → b, in the interface language; ok when the
// wire may be laid.
CommandResult connectCheck(const CommandTexts& texts, const Document& document, const std::string& a,
                           const std::string& b);

}  // namespace tarvel::editing
