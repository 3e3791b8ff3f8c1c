// Commands on rail devices (see device_commands.h).
#include "editing/device_commands.h"

#include <cmath>
#include <utility>
#include <vector>

#include "catalog/device_kinds.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "document/record_json.h"
#include "editing/board_edits.h"

namespace tarvel::editing {

std::optional<DeviceSpec> railDeviceSpec(const CatalogItem& item) {
  if (!isDeviceKind(item.kind) || !item.spec.is_object()) return std::nullopt;
  Json spec = item.spec;
  const auto kind = spec.find("kind");
  if (kind == spec.end()) spec["kind"] = item.kind;
  else if (!kind->is_string() || kind->get<std::string>() != item.kind) return std::nullopt;
  return recordFromJson<DeviceSpec>(spec);
}

namespace {

Device newDevice(const CatalogItem& item, const DeviceSpec& spec, std::string id, double position) {
  Device d;
  d.id = std::move(id);
  d.catalogRef = item.slug;
  d.spec = spec;
  d.position = position;
  d.state = defaultDeviceState(spec);
  return d;
}

// Module indices where plates of `width` go, left to right, each placed before the next is tried.
// A plate must not overlap anything, so a module only partly covered by a device of fractional
// width (a 1.5-module device at 0 leaves module 1 half covered) stays empty.
std::vector<double> blankPositions(Rail rail, double width) {
  std::vector<double> positions;
  for (double p = 0; p + width <= rail.modules; p += 1) {
    if (!fitsOnRailAt(rail, width, p)) continue;
    positions.push_back(p);
    Device plate;
    plate.spec.kind = "blank";
    plate.spec.widthModules = width;
    plate.position = p;
    rail.devices.push_back(std::move(plate));
  }
  return positions;
}

}  // namespace

// ---- PlaceDevice ----

PlaceDevice::PlaceDevice(const CommandTexts& texts, CatalogItem item, std::string railId, double position)
    : Command(texts.t("commands.place", {{"name", item.name}})),
      texts_(texts),
      item_(std::move(item)),
      spec_(railDeviceSpec(item_)),
      railId_(std::move(railId)),
      position_(position) {}

CommandResult PlaceDevice::validate(const Document& d) const {
  if (!spec_) return refuse(texts_.t("commands.device.notOnRail"));
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (!fitsOnRailAt(*rail, moduleWidth(*spec_), position_)) return refuse(texts_.t("commands.noRoomOnRail"));
  return CommandResult::success();
}

Document PlaceDevice::apply(const Document& d) const {
  Document next = d;
  Rail* rail = findRailIn(next, railId_);
  if (!spec_ || !rail) return next;
  rail->devices.push_back(newDevice(item_, *spec_, nextDeviceId(d, spec_->kind), position_));
  sortRailDevices(*rail);
  return next;
}

std::optional<std::string> PlaceDevice::idFor(const Document& d) const {
  if (!spec_) return std::nullopt;
  return nextDeviceId(d, spec_->kind);
}

// ---- FillBlanks ----

FillBlanks::FillBlanks(const CommandTexts& texts, CatalogItem item, std::string railId)
    : Command(texts.t("commands.device.fillBlanks")), texts_(texts), item_(std::move(item)), railId_(std::move(railId)) {
  auto spec = railDeviceSpec(item_);
  if (spec && spec->kind == "blank") spec_ = std::move(spec);
}

CommandResult FillBlanks::validate(const Document& d) const {
  if (!spec_) return refuse(texts_.t("commands.device.notBlank"));
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (blankPositions(*rail, moduleWidth(*spec_)).empty()) return refuse(texts_.t("commands.device.railFull"));
  return CommandResult::success();
}

Document FillBlanks::apply(const Document& d) const {
  Document next = d;
  Rail* rail = findRailIn(next, railId_);
  if (!spec_ || !rail) return next;
  IdSet used = elementIdSet(d);
  const std::string_view prefix = deviceIdPrefix(spec_->kind);
  for (const double p : blankPositions(*rail, moduleWidth(*spec_))) {
    Device plate = newDevice(item_, *spec_, nextId(prefix, used), p);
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

CommandResult MoveDevice::validate(const Document& d) const {
  const auto found = findDevice(d, deviceId_);
  if (!found) return refuse(texts_.t("commands.notFound.device"));
  const Rail* target = findRail(d, railId_);
  if (!target) return refuse(texts_.t("commands.notFound.rail"));
  if (found->rail->id == railId_ && found->device->position == position_) {
    return refuse(texts_.t("commands.device.alreadyHere"));
  }
  if (!fitsOnRailAt(*target, moduleWidth(found->device->spec), position_, deviceId_)) {
    return refuse(texts_.t("commands.noRoomOnRail"));
  }
  return CommandResult::success();
}

Document MoveDevice::apply(const Document& d) const {
  Document next = d;
  const auto found = findDevice(next, deviceId_);
  Rail* target = findRailIn(next, railId_);
  if (!found || !target) return next;
  Rail& source = next.panel.rails[found->railIndex];
  Device device = std::move(source.devices[found->deviceIndex]);
  source.devices.erase(source.devices.begin() + static_cast<std::ptrdiff_t>(found->deviceIndex));
  device.position = position_;
  target = findRailIn(next, railId_);
  target->devices.push_back(std::move(device));
  sortRailDevices(*target);
  return next;
}

}  // namespace tarvel::editing
