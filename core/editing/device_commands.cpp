// Commands on rail devices (see device_commands.h).
#include "editing/device_commands.h"

#include <cmath>
#include <utility>
#include <vector>

#include "catalog/catalog_records.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"

namespace tarvel::editing {

// The device is built against a default-constructed Document at position 0 and only its spec is
// kept; the id and position it got there are dropped. None when newDeviceFromEntry reports the
// entry as not ok.
std::optional<DeviceSpec> railDeviceSpec(const CatalogEntry& item) {
  NewDevice made = newDeviceFromEntry(Document{}, item, 0);
  if (!made.ok) return std::nullopt;
  return std::move(made.device.spec);
}

namespace {

// The device an entry becomes (catalogRef, a copy of the settings, the starting state of its kind) with
// the given id and position.
Device newDevice(const CatalogEntry& item, std::string id, double position) {
  // The id chosen while building against the empty Document is overwritten with the one given,
  // which callers compute against the real document (nextDeviceId, or nextId over a set of used
  // ids).
  NewDevice made = newDeviceFromEntry(Document{}, item, position);
  made.device.id = std::move(id);
  return std::move(made.device);
}

}  // namespace

// Module indices where plates of `width` go, left to right, each placed before the next is tried.
// A plate must not overlap anything, so a module only partly covered by a device of fractional
// width (a 1.5-module device at 0 leaves module 1 half covered) stays empty.
std::vector<double> blankPositions(Rail rail, double width) {
  // The rail is taken by value, so each plate appended below blocks later positions on this copy
  // only and the caller's rail is untouched. Positions step by whole modules whatever the width:
  // on an empty 4-module rail with width 2, p=0 fits, p=1 overlaps the new plate at 0, p=2 fits,
  // giving {0, 2}.
  std::vector<double> positions;
  // A plate must end within the rail: with 4 modules and width 1, p runs 0 to 3.
  for (double p = 0; p + width <= rail.modules; p += 1) {
    if (!fitsOnRail(rail, width, p)) continue;
    positions.push_back(p);
    Device plate;
    plate.spec.kind = "blank";
    plate.spec.widthModules = width;
    plate.position = p;
    rail.devices.push_back(std::move(plate));
  }
  return positions;
}

// ---- PlaceDevice ----

PlaceDevice::PlaceDevice(const CommandTexts& texts, CatalogEntry item, std::string railId, double position)
    : Command(texts.t("commands.place", {{"name", displayName(item, texts.language())}})),
      texts_(texts),
      item_(std::move(item)),
      spec_(railDeviceSpec(item_)),
      railId_(std::move(railId)),
      position_(position) {}

// Checks run in order (not a rail device, rail missing, no room), so the first failing one names
// the refusal the menu shows.
CommandResult PlaceDevice::validate(const Document& d) const {
  if (!spec_) return refuse(texts_.t("commands.device.notOnRail"));
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (!fitsOnRail(*rail, moduleWidth(*spec_), position_)) return refuse(texts_.t("commands.noRoomOnRail"));
  return CommandResult::success();
}

// Apply checks the spec and the rail again and returns the unchanged copy when either is missing,
// so it never throws on a document that validate would refuse.
Document PlaceDevice::apply(const Document& d) const {
  Document next = d;
  Rail* rail = findRailIn(next, railId_);
  if (!spec_ || !rail) return next;
  // The id is taken from `d` before the device is added, the same document idFor reads, so the
  // reported id and the placed id agree.
  rail->devices.push_back(newDevice(item_, nextDeviceId(d, spec_->kind), position_));
  sortRailDevices(*rail);
  return next;
}

// Gives the id apply would give, for a caller that needs it before running the command; none when
// the entry is not a rail device.
std::optional<std::string> PlaceDevice::idFor(const Document& d) const {
  if (!spec_) return std::nullopt;
  return nextDeviceId(d, spec_->kind);
}

// ---- FillBlanks ----

FillBlanks::FillBlanks(const CommandTexts& texts, CatalogEntry item, std::string railId)
    : Command(texts.t("commands.device.fillBlanks")), texts_(texts), item_(std::move(item)), railId_(std::move(railId)) {
  // Any entry whose kind is not "blank" leaves spec_ empty, and validate then refuses with
  // notBlank.
  auto spec = railDeviceSpec(item_);
  if (spec && spec->kind == "blank") spec_ = std::move(spec);
}

CommandResult FillBlanks::validate(const Document& d) const {
  if (!spec_) return refuse(texts_.t("commands.device.notBlank"));
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  // An empty position list means no module is free for a plate of this width.
  if (blankPositions(*rail, moduleWidth(*spec_)).empty()) return refuse(texts_.t("commands.device.railFull"));
  return CommandResult::success();
}

Document FillBlanks::apply(const Document& d) const {
  Document next = d;
  Rail* rail = findRailIn(next, railId_);
  if (!spec_ || !rail) return next;
  // Seeded with every element id in the document; each new plate's id is inserted right after it
  // is made, so successive nextId calls never hand out the same id twice.
  IdSet used = elementIdSet(d);
  const std::string_view prefix = deviceIdPrefix(spec_->kind);
  // The positions come from a copy of the rail taken before any plate is appended here, so the
  // loop adds exactly the plates that blankPositions planned.
  for (const double p : blankPositions(*rail, moduleWidth(*spec_))) {
    Device plate = newDevice(item_, nextId(prefix, used), p);
    // Every plate starts in state "off", replacing the starting state newDevice gives it.
    plate.state = "off";
    used.insert(plate.id);
    rail->devices.push_back(std::move(plate));
  }
  sortRailDevices(*rail);
  return next;
}

// ---- RemoveDevice ----

RemoveDevice::RemoveDevice(const CommandTexts& texts, std::string deviceId)
    : Command(texts.t("commands.device.remove", {{"id", deviceId}})), texts_(texts), deviceId_(std::move(deviceId)) {}

CommandResult RemoveDevice::validate(const Document& d) const {
  if (!findDevice(d, deviceId_)) return refuse(texts_.t("commands.notFound.device"));
  return CommandResult::success();
}

Document RemoveDevice::apply(const Document& d) const {
  Document next = d;
  removeDeviceInPlace(next, deviceId_);
  return next;
}

// ---- MoveDevice ----

MoveDevice::MoveDevice(const CommandTexts& texts, std::string deviceId, std::string railId, double position)
    : Command(texts.t("commands.device.move", {{"id", deviceId}})),
      texts_(texts),
      deviceId_(std::move(deviceId)),
      railId_(std::move(railId)),
      position_(position) {}

// The refusals are tried in a fixed order: device missing, rail missing, already there, no room.
CommandResult MoveDevice::validate(const Document& d) const {
  const auto found = findDevice(d, deviceId_);
  if (!found) return refuse(texts_.t("commands.notFound.device"));
  const Rail* target = findRail(d, railId_);
  if (!target) return refuse(texts_.t("commands.notFound.rail"));
  // Only an exact match of rail and position counts as no move; the positions are compared as
  // doubles.
  if (found->rail->id == railId_ && found->device->position == position_) {
    return refuse(texts_.t("commands.device.alreadyHere"));
  }
  // Room is judged with the moving device's own width, and its id is passed along to fitsOnRail.
  if (!fitsOnRail(*target, moduleWidth(found->device->spec), position_, deviceId_)) {
    return refuse(texts_.t("commands.noRoomOnRail"));
  }
  return CommandResult::success();
}

Document MoveDevice::apply(const Document& d) const {
  Document next = d;
  const auto found = findDevice(next, deviceId_);
  Rail* target = findRailIn(next, railId_);
  if (!found || !target) return next;
  // Indices from the lookup on `next` address the source rail and the device within it.
  Rail& source = next.panel.rails[found->railIndex];
  // The device is moved out before its slot is erased, so its settings and state travel with it;
  // only the position changes.
  Device device = std::move(source.devices[found->deviceIndex]);
  source.devices.erase(source.devices.begin() + static_cast<std::ptrdiff_t>(found->deviceIndex));
  device.position = position_;
  target = findRailIn(next, railId_);
  target->devices.push_back(std::move(device));
  sortRailDevices(*target);
  return next;
}

}  // namespace tarvel::editing
