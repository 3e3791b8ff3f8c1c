// Commands on the cable lines (circuits) leaving the board: add one (with a socket), change its name
// and cable, change its core count (moving or dropping the wires on conductors it gains or loses),
// make it a feeder of another board or a normal circuit again, delete it.
#pragma once

#include <optional>
#include <string>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

inline constexpr double kMaxLineLengthM = 500;

class AddLine final : public Command {
 public:
  AddLine(const CommandTexts& texts, std::optional<std::string> name = std::nullopt, Cable cable = Cable{3, 2.5, 15, Json()},
          bool withOutlet = true);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::optional<std::string> name_;
  Cable cable_;
  bool withOutlet_;
};

struct LinePatch {
  std::optional<std::string> name;
  std::optional<double> crossSectionMm2;
  std::optional<double> lengthM;
};

class UpdateLine final : public Command {
 public:
  UpdateLine(const CommandTexts& texts, std::string lineId, LinePatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
  LinePatch patch_;
};

// Deletes a circuit with its sockets, lights and switches, the appliances plugged into them and
// every wire on the line.
class RemoveLine final : public Command {
 public:
  RemoveLine(const CommandTexts& texts, std::string lineId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
};

// 2, 3 or 5 cores. A single-phase L core becomes L1 of a five-core cable and back; wires on cores the
// new cable lacks are deleted.
class SetLineCores final : public Command {
 public:
  SetLineCores(const CommandTexts& texts, std::string lineId, double cores);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
  double cores_;
};

// Makes a circuit the feeder of another board (its sockets and lights go), or a normal circuit with
// one empty socket again.
class SetLineFeeds final : public Command {
 public:
  SetLineFeeds(const CommandTexts& texts, std::string lineId, std::optional<std::string> panelId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
  std::optional<std::string> panelId_;
};

}  // namespace tarvel::editing
