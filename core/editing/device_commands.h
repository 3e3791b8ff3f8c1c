// Commands on the devices of a rail: place a catalog device, fill free modules with blanking
// plates, move a device, delete one (with its wires, appliances and comb teeth).
#pragma once

#include <optional>
#include <string>

#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

// Places a catalog rail device at a module position; its id comes from its kind's prefix. The
// label names the product in the interface language.
class PlaceDevice final : public Command {
 public:
  PlaceDevice(const CommandTexts& texts, CatalogEntry item, std::string railId, double position);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  CatalogEntry item_;
  std::optional<DeviceSpec> spec_;  // none when the item is not a rail device
  std::string railId_;
  double position_;
};

// Module indices where FillBlanks puts plates of `width` modules, left to right.
std::vector<double> blankPositions(Rail rail, double width);

// Puts a blanking plate on every free module of a rail.
class FillBlanks final : public Command {
 public:
  FillBlanks(const CommandTexts& texts, CatalogEntry item, std::string railId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  CatalogEntry item_;
  std::optional<DeviceSpec> spec_;  // none unless the item is a blanking plate
  std::string railId_;
};

class RemoveDevice final : public Command {
 public:
  RemoveDevice(const CommandTexts& texts, std::string deviceId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
};

// Moves a device to a position on the same or another rail. Wires, combs and appliances keep their
// references: a terminal reference names the device, not where it sits.
class MoveDevice final : public Command {
 public:
  MoveDevice(const CommandTexts& texts, std::string deviceId, std::string railId, double position);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
  std::string railId_;
  double position_;
};

// The settings of a catalog entry when it is a rail device (its kind one of the 24, the settings readable
// as device settings of that kind), else none.
std::optional<DeviceSpec> railDeviceSpec(const CatalogEntry& item);

}  // namespace tarvel::editing
