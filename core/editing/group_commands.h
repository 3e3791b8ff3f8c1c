// Moving several things in one step (devices along and between rails, terminal bars, circuits,
// sources and boards on the drawing) and putting a board, circuit or source back in its automatic
// place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

struct DeviceTarget {
  std::string railId;
  double position = 0;
};

// Each list keeps the order it was given in: devices are checked in that order, so the refusal
// names the first one that does not fit.
struct GroupMove {
  std::vector<std::pair<std::string, DeviceTarget>> devices;
  std::vector<std::pair<std::string, Point>> buses;
  std::vector<std::pair<std::string, Point>> lines;
  std::vector<std::pair<std::string, Point>> sources;
  std::vector<std::pair<std::string, Point>> panels;

  std::size_t size() const { return devices.size() + buses.size() + lines.size() + sources.size() + panels.size(); }
};

class MoveGroup final : public Command {
 public:
  MoveGroup(const CommandTexts& texts, GroupMove move);
  // Devices that move leave their old places free, so two devices may swap places; moved devices
  // may not overlap each other either.
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  GroupMove move_;
  std::string mainPanelName_;
};

class ResetPanelPosition final : public Command {
 public:
  ResetPanelPosition(const CommandTexts& texts, std::string panelId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string panelId_;
};

class ResetLinePosition final : public Command {
 public:
  ResetLinePosition(const CommandTexts& texts, std::string lineId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
};

class ResetSourcePosition final : public Command {
 public:
  ResetSourcePosition(const CommandTexts& texts, std::string sourceId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string sourceId_;
};

}  // namespace tarvel::editing
