// Commands on the floor plan: storeys, rooms, sockets/lights/light switches (plan points), doors and
// windows, where the boards hang, and circuit lengths taken from the plan. The geometry they rely on
// (room shape rules, overlap, re-anchoring points on changed walls) is core/plan's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class AddFloor final : public Command {
 public:
  AddFloor(const CommandTexts& texts, std::optional<std::string> name = std::nullopt);
  CommandResult validate(const Document& document) const override;
  // Writes out the implicit first storey, then appends the new one.
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::optional<std::string> name_;
};

class RenameFloor final : public Command {
 public:
  RenameFloor(const CommandTexts& texts, std::string floorId, std::string name);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string floorId_;
  std::string name_;
};

// Deletes a storey with its rooms, the points placed on it (with their appliances) and the boards
// hanging on it. Points that are not on the plan stay: they exist electrically (every circuit's first
// socket starts that way) and lose only a `floor` that named the deleted storey.
class RemoveFloor final : public Command {
 public:
  RemoveFloor(const CommandTexts& texts, std::string floorId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string floorId_;
};

// A rectangular room spanned by two corners; placed points it covers that have no room join it.
class AddRoom final : public Command {
 public:
  AddRoom(const CommandTexts& texts, Point a, Point b, std::optional<std::string> name = std::nullopt,
          std::optional<std::string> floorId = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  Point a_;
  Point b_;
  std::optional<std::string> name_;
  std::optional<std::string> floorId_;
};

struct RoomPatch {
  std::optional<std::string> name;
  std::optional<std::string> kind;  // living, bedroom, kitchen, bathroom, corridor or other
  std::optional<std::vector<Point>> polygon;
  std::optional<Point> move;
};

// Renames, retypes, reshapes or moves a room. A new shape keeps the points on its walls on the
// walls; a move takes the room's points and openings along.
class UpdateRoom final : public Command {
 public:
  UpdateRoom(const CommandTexts& texts, std::string roomId, RoomPatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string roomId_;
  RoomPatch patch_;
};

// Deletes a room with the points in it (and their appliances) and the boards hanging inside it.
class RemoveRoom final : public Command {
 public:
  RemoveRoom(const CommandTexts& texts, std::string roomId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string roomId_;
};

class AddPoint final : public Command {
 public:
  // `kind` is outlet, light or switch.
  AddPoint(const CommandTexts& texts, std::string lineId, std::string kind, Point position,
           std::optional<std::string> floorId = std::nullopt, std::optional<double> heightCm = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string lineId_;
  std::string kind_;
  Point position_;
  std::optional<std::string> floorId_;
  std::optional<double> heightCm_;
};

struct PointPatch {
  std::optional<std::string> lineId;
  std::optional<std::string> kind;
  std::optional<std::vector<std::string>> controls;
  bool heightGiven = false;  // with heightCm none: back to the kind's default height
  std::optional<double> heightCm;
  std::optional<std::string> state;  // on | off
  bool phasesGiven = false;          // with phases none: single-phase again
  std::optional<double> phases;
  std::optional<double> ratedA;
  std::optional<std::string> floor;
  std::optional<Point> position;
};

class UpdatePoint final : public Command {
 public:
  UpdatePoint(const CommandTexts& texts, std::string pointId, PointPatch patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string pointId_;
  PointPatch patch_;
};

class RemovePoint final : public Command {
 public:
  RemovePoint(const CommandTexts& texts, std::string pointId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string pointId_;
};

class AddOpening final : public Command {
 public:
  // `kind` is door or window; without a width a door is 80 cm and a window 120 cm.
  AddOpening(const CommandTexts& texts, std::string roomId, std::string kind, Point at,
             std::optional<double> widthCm = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string roomId_;
  std::string kind_;
  Point at_;
  double widthCm_;
};

struct OpeningPatch {
  std::optional<Point> at;
  std::optional<double> widthCm;
};

// Moves or resizes an opening; without a patch it removes it.
class UpdateOpening final : public Command {
 public:
  UpdateOpening(const CommandTexts& texts, std::string openingId, std::optional<OpeningPatch> patch);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string openingId_;
  std::optional<OpeningPatch> patch_;
};

// Hangs a board on the plan (on the given storey, else the one it hung on before), or takes it off.
class PlaceBoardOnPlan final : public Command {
 public:
  PlaceBoardOnPlan(const CommandTexts& texts, std::string panelId, std::optional<Point> position,
                   std::optional<std::string> floorId = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string panelId_;
  std::optional<Point> position_;
  std::optional<std::string> floorId_;
};

// Writes cable lengths (metres) into circuits, as measured on the plan.
class SetLineLengths final : public Command {
 public:
  SetLineLengths(const CommandTexts& texts, Keyed<double> lengths);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  Keyed<double> lengths_;
};

}  // namespace tarvel::editing
