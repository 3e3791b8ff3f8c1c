// Device marks (see mark_commands.h).
#include "editing/mark_commands.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "document/mark_limits.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Upper limit for a device caption, counted with textLength.
constexpr std::size_t kCaptionMax = 40;
constexpr std::size_t kStickerIconsMax = 4;
// The only names accepted in any of the four sticker colour fields; stickerProblem refuses
// anything else.
constexpr std::array<std::string_view, 11> kStickerColours = {
    "red", "orange", "yellow", "green", "teal", "blue", "violet", "pink", "brown", "grey", "black"};
// Phase names by position; index k is position k in the mapping SetPhaseOrder builds.
constexpr std::array<std::string_view, 3> kMarkPhases = {"L1", "L2", "L3"};

// Resolves the device through the rail and device indices findDevice returns, giving null when it
// is not found.
Device* markedDevice(Document& d, std::string_view id) {
  const auto at = findDevice(d, id);
  return at ? &d.panel.rails[at->railIndex].devices[at->deviceIndex] : nullptr;
}

const Device* markedDevice(const Document& d, std::string_view id) {
  const auto at = findDevice(d, id);
  return at ? &d.panel.rails[at->railIndex].devices[at->deviceIndex] : nullptr;
}

// Group names keep no spaces at all: after collapsing, every space left is erased, so "A  1"
// becomes "A1".
std::string withoutWhitespace(std::string_view text) {
  std::string out = collapseWhitespace(text);
  std::erase(out, ' ');
  return out;
}

// Whether a comb busbar holds one of the device's terminals; with `grouped`, only a comb that is
// part of a three-phase comb counts.
bool deviceOnComb(const Document& d, std::string_view deviceId, bool grouped) {
  // Combs without a terminal list are skipped, and with grouped, so are combs that belong to no
  // group.
  for (const auto& b : d.panel.busbars) {
    if (b.kind != "comb" || !b.terminals || (grouped && !b.group)) continue;
    for (const auto& t : *b.terminals) {
      if (parseTerminalRef(t).ownerId == deviceId) return true;
    }
  }
  return false;
}

// A device with no stored feed counts as fed from the top.
std::string currentFeed(const Device& device) { return device.feed.value_or("top"); }

// No stored order, or one without exactly three entries, counts as L1, L2, L3, so a cleared order
// and the default compare equal.
std::vector<std::string> effectivePhaseOrder(const std::optional<std::vector<std::string>>& order) {
  if (order && order->size() == 3) return *order;
  return {"L1", "L2", "L3"};
}

// A text field of a label: collapsed and trimmed, none when nothing is left.
void tidyStickerText(std::optional<std::string>& field) {
  if (!field) return;
  std::string t = collapseWhitespace(*field);
  if (t.empty()) field.reset();
  else field = std::move(t);
}

// A sticker is empty when every optional field is absent and extra is null or an empty object.
bool stickerEmpty(const Sticker& s) {
  return !s.tag && !s.text && !s.bottom && !s.color && !s.color2 && !s.bottomColor && !s.background && !s.icons &&
         (s.extra.is_null() || s.extra.empty());
}

// Two absent stickers are equal, one absent and one present differ, and two present ones compare
// by value.
bool sameSticker(const std::optional<Sticker>& a, const std::optional<Sticker>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

// "Label of {ids}": the distinct ids, the first three and "…" after them when there are more.
std::string stickerLabelIds(const std::vector<std::string>& ids, bool shorten) {
  std::vector<std::string> distinct;
  for (const auto& id : ids) {
    if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
  }
  std::string out;
  const std::size_t shown = shorten ? std::min<std::size_t>(3, distinct.size()) : distinct.size();
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + distinct[i];
  if (shown < distinct.size()) out += "…";
  return out;
}

}  // namespace

// Tidies every text field, then returns none if nothing is left, so a sticker of blanks is treated
// as no sticker.
std::optional<Sticker> normaliseSticker(const Sticker& sticker) {
  Sticker s = sticker;
  tidyStickerText(s.tag);
  tidyStickerText(s.bottom);
  if (s.text) {
    std::string joined;
    int kept = 0;
    std::string_view rest = *s.text;
    // The body keeps at most three lines that are not blank after collapsing, and blank lines do
    // not count: "x\n\n y \nz\nw" becomes "x\ny\nz".
    while (kept < 3) {
      const std::size_t nl = rest.find('\n');
      const std::string line = collapseWhitespace(rest.substr(0, nl));
      if (!line.empty()) {
        joined += (kept ? "\n" : "") + line;
        ++kept;
      }
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    if (joined.empty()) s.text.reset();
    else s.text = std::move(joined);
  }
  // Empty icon names and repeats are dropped, keeping first occurrences in order; an empty list
  // becomes none.
  if (s.icons) {
    std::vector<std::string> icons;
    for (const auto& icon : *s.icons) {
      if (!icon.empty() && std::find(icons.begin(), icons.end(), icon) == icons.end()) icons.push_back(icon);
    }
    if (icons.empty()) s.icons.reset();
    else s.icons = std::move(icons);
  }
  if (stickerEmpty(s)) return std::nullopt;
  return s;
}

// Checks the limits in order (tag, body, bottom line, colours, icon count) and returns the first
// problem. The bottom line shares the tag's length limit.
CommandResult stickerProblem(const CommandTexts& texts, const Sticker& s) {
  auto longer = [](const std::optional<std::string>& t, std::size_t max) { return t && textLength(*t) > max; };
  if (longer(s.tag, kStickerTagMax)) return refuse(texts.t("commands.sticker.tagMax", {{"max", kStickerTagMax}}));
  if (longer(s.text, kStickerTextMax)) return refuse(texts.t("commands.sticker.textMax", {{"max", kStickerTextMax}}));
  if (longer(s.bottom, kStickerTagMax)) {
    return refuse(texts.t("commands.sticker.bottomMax", {{"max", kStickerTagMax}}));
  }
  // Each colour field that is present must be one of the listed names.
  for (const auto* colour : {&s.color, &s.color2, &s.bottomColor, &s.background}) {
    if (*colour && std::find(kStickerColours.begin(), kStickerColours.end(), **colour) == kStickerColours.end()) {
      return refuse(texts.t("commands.sticker.unknownColor"));
    }
  }
  if (s.icons && s.icons->size() > kStickerIconsMax) {
    return refuse(texts.t("commands.sticker.iconsMax", {{"max", kStickerIconsMax}}));
  }
  return CommandResult::success();
}

// ---- SetDeviceLabel ----

SetDeviceLabel::SetDeviceLabel(const CommandTexts& texts, std::string deviceId, std::string text)
    : Command(texts.t("commands.device.label", {{"id", deviceId}})),
      texts_(texts),
      deviceId_(std::move(deviceId)),
      text_(collapseWhitespace(text)) {}

// The caption was collapsed at construction. Refusals come in order: unknown device, too long,
// then same as the current caption, with absent counting as empty.
CommandResult SetDeviceLabel::validate(const Document& d) const {
  const Device* dev = markedDevice(d, deviceId_);
  if (!dev) return refuse(texts_.t("commands.notFound.device"));
  if (textLength(text_) > kCaptionMax) return refuse(texts_.t("commands.device.labelMax", {{"max", kCaptionMax}}));
  if (text_ == dev->label.value_or("")) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetDeviceLabel::apply(const Document& d) const {
  Document next = d;
  if (Device* dev = markedDevice(next, deviceId_)) {
    // An empty caption clears the field instead of storing an empty string.
    if (text_.empty()) dev->label.reset();
    else dev->label = text_;
  }
  return next;
}

// ---- SetDeviceGroup ----

SetDeviceGroup::SetDeviceGroup(const CommandTexts& texts, std::string deviceId, std::string group)
    : Command(texts.t("commands.device.group", {{"id", deviceId}})),
      texts_(texts),
      deviceId_(std::move(deviceId)),
      group_(withoutWhitespace(group)) {}

// Same order of checks as the caption, with the group limit; an empty group compared with no group
// is no change.
CommandResult SetDeviceGroup::validate(const Document& d) const {
  const Device* dev = markedDevice(d, deviceId_);
  if (!dev) return refuse(texts_.t("commands.notFound.device"));
  if (textLength(group_) > kGroupMax) return refuse(texts_.t("commands.device.groupMax", {{"max", kGroupMax}}));
  if (group_ == dev->group.value_or("")) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetDeviceGroup::apply(const Document& d) const {
  Document next = d;
  if (Device* dev = markedDevice(next, deviceId_)) {
    if (group_.empty()) dev->group.reset();
    else dev->group = group_;
  }
  return next;
}

// ---- SetDeviceFeed ----

SetDeviceFeed::SetDeviceFeed(const CommandTexts& texts, std::string deviceId, std::string feed)
    : Command(texts.t("commands.device.feed", {{"id", deviceId}})),
      texts_(texts),
      deviceId_(std::move(deviceId)),
      feed_(std::move(feed)) {}

// Refusals come in order: unknown device, a device that cannot take either edge, no change, then a
// device on any comb.
CommandResult SetDeviceFeed::validate(const Document& d) const {
  const Device* dev = markedDevice(d, deviceId_);
  if (!dev) return refuse(texts_.t("commands.notFound.device"));
  if (!mayBeFedFromEitherEdge(*dev)) return refuse(texts_.t("commands.device.feedFixed"));
  if (currentFeed(*dev) == feed_) return refuse(texts_.t("commands.nothingChanged"));
  // Only a change that would happen is refused for the comb: re-setting the side is no change.
  if (deviceOnComb(d, deviceId_, false)) return refuse(texts_.t("commands.device.feedComb"));
  return CommandResult::success();
}

Document SetDeviceFeed::apply(const Document& d) const {
  Document next = d;
  if (Device* dev = markedDevice(next, deviceId_)) {
    // Only "bottom" is stored; any other value clears the field, which then reads as top.
    if (feed_ == "bottom") dev->feed = "bottom";
    else dev->feed.reset();
  }
  return next;
}

// ---- SetRailFeed ----

namespace {

// The devices of a rail that would take the new side: fed from either edge, not on a comb and on
// the other side now.
std::vector<std::string> railFeedChanges(const Document& d, const Rail& rail, const std::string& feed) {
  // Uses the same tests as SetDeviceFeed, so a rail-wide change never touches a device the
  // single-device command would refuse.
  std::vector<std::string> ids;
  for (const auto& dev : rail.devices) {
    if (mayBeFedFromEitherEdge(dev) && currentFeed(dev) != feed && !deviceOnComb(d, dev.id, false)) {
      ids.push_back(dev.id);
    }
  }
  return ids;
}

}  // namespace

SetRailFeed::SetRailFeed(const CommandTexts& texts, std::string railId, std::string feed)
    : Command(texts.t("commands.device.feedRail", {{"id", railId}})),
      texts_(texts),
      railId_(std::move(railId)),
      feed_(std::move(feed)) {}

// Refused when no device on the rail would change, including a rail with no devices.
CommandResult SetRailFeed::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (railFeedChanges(d, *rail, feed_).empty()) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetRailFeed::apply(const Document& d) const {
  Document next = d;
  // The list of changes is worked out on the unchanged document; each device is then looked up
  // again in the copy.
  const Rail* rail = findRail(d, railId_);
  if (!rail) return next;
  for (const auto& id : railFeedChanges(d, *rail, feed_)) {
    Device* dev = markedDevice(next, id);
    if (feed_ == "bottom") dev->feed = "bottom";
    else dev->feed.reset();
  }
  return next;
}

// ---- SetPhaseOrder ----

SetPhaseOrder::SetPhaseOrder(const CommandTexts& texts, std::string deviceId,
                             std::optional<std::vector<std::string>> order)
    : Command(texts.t("commands.device.phaseOrder", {{"id", deviceId}})),
      texts_(texts),
      deviceId_(std::move(deviceId)),
      order_(std::move(order)) {}

// Refusals come in order: unknown device, device without phase order, bad order, same order as now
// (defaults applied), then membership in a grouped comb. Combs outside a group do not block.
CommandResult SetPhaseOrder::validate(const Document& d) const {
  const Device* dev = markedDevice(d, deviceId_);
  if (!dev) return refuse(texts_.t("commands.notFound.device"));
  if (!offersPhaseOrder(*dev)) return refuse(texts_.t("commands.device.phaseOrderNone"));
  if (order_ && !isValidPhaseOrder(order_)) return refuse(texts_.t("commands.device.phaseOrderBad"));
  if (effectivePhaseOrder(order_) == effectivePhaseOrder(dev->phaseOrder)) {
    return refuse(texts_.t("commands.nothingChanged"));
  }
  if (deviceOnComb(d, deviceId_, true)) return refuse(texts_.t("commands.device.phaseOrderComb"));
  return CommandResult::success();
}

Document SetPhaseOrder::apply(const Document& d) const {
  Document next = d;
  Device* dev = markedDevice(next, deviceId_);
  if (!dev || (order_ && !isValidPhaseOrder(order_))) return next;
  const auto cur = effectivePhaseOrder(dev->phaseOrder);
  const auto now = effectivePhaseOrder(order_);
  // Position k carries cur[k]; afterwards that phase is at the position j where now[j] == cur[k].
  std::array<std::string_view, 3> moveTo = kMarkPhases;
  // With cur = L1, L2, L3 and now = L2, L3, L1: L1 sits at now[2] so moveTo[0] = L3; L2 at now[0]
  // gives L1; L3 at now[1] gives L2. The result is L3, L1, L2.
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t j = 0; j < 3; ++j) {
      if (now[j] == cur[k]) moveTo[k] = kMarkPhases[j];
    }
  }
  // Rewrites one wire end on this device: the key is split on dots, each part that is exactly a
  // phase name is mapped through moveTo, and other parts are kept. With the map above, "L1.in"
  // becomes "L3.in". Ends owned by other elements, or with an empty key, are left untouched.
  auto follow = [&](std::string& ref) {
    const TerminalRef r = parseTerminalRef(ref);
    if (r.ownerId != deviceId_ || r.key.empty()) return;
    std::string key;
    std::size_t start = 0;
    while (true) {
      const std::size_t dot = r.key.find('.', start);
      std::string_view part = std::string_view(r.key).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      for (std::size_t k = 0; k < 3; ++k) {
        if (part == kMarkPhases[k]) {
          part = moveTo[k];
          break;
        }
      }
      key += part;
      if (dot == std::string::npos) break;
      key += '.';
      start = dot + 1;
    }
    ref = terminalRef(deviceId_, key);
  };
  // Both ends of every wire are followed, so a wire between two terminals of the device keeps its
  // meaning.
  for (auto& w : next.wires) {
    follow(w.from);
    follow(w.to);
  }
  // The default order is stored as none, so both forms compare alike later.
  if (now == effectivePhaseOrder(std::nullopt)) dev->phaseOrder.reset();
  else dev->phaseOrder = now;
  return next;
}

// ---- SetStickers ----

SetStickers::SetStickers(const CommandTexts& texts, std::vector<std::string> deviceIds, std::optional<Sticker> sticker)
    : Command(texts.t("commands.sticker.label", {{"ids", stickerLabelIds(deviceIds, false)}})),
      texts_(texts),
      deviceIds_(std::move(deviceIds)),
      sticker_(sticker ? normaliseSticker(*sticker) : std::nullopt) {}

// An empty id list is refused like an unknown device, and every id must exist. When every device
// already carries the same normalised sticker, the command is refused as no change.
CommandResult SetStickers::validate(const Document& d) const {
  if (deviceIds_.empty()) return refuse(texts_.t("commands.notFound.device"));
  for (const auto& id : deviceIds_) {
    if (!markedDevice(d, id)) return refuse(texts_.t("commands.notFound.device"));
  }
  if (sticker_) {
    const CommandResult limits = stickerProblem(texts_, *sticker_);
    if (!limits.ok) return limits;
  }
  const bool same = std::all_of(deviceIds_.begin(), deviceIds_.end(),
                                [&](const std::string& id) { return sameSticker(markedDevice(d, id)->sticker, sticker_); });
  if (same) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetStickers::apply(const Document& d) const {
  Document next = d;
  for (const auto& id : deviceIds_) {
    // Every listed device gets the same sticker; none clears it.
    if (Device* dev = markedDevice(next, id)) dev->sticker = sticker_;
  }
  return next;
}

// ---- SetStickersAndGroups ----

namespace {

// A label from the caller is used as given; otherwise the first three distinct ids are shown.
std::string stickersAndGroupsLabel(const CommandTexts& texts, const std::vector<StickerChange>& changes,
                                   const std::optional<std::string>& label) {
  if (label) return *label;
  std::vector<std::string> ids;
  for (const auto& c : changes) ids.push_back(c.deviceId);
  return texts.t("commands.sticker.label", {{"ids", stickerLabelIds(ids, true)}});
}

// Normalised once at construction so validate and apply see the same values. A sticker that
// normalises to nothing becomes none, and groups lose their spaces.
std::vector<StickerChange> normalisedChanges(std::vector<StickerChange> changes) {
  for (auto& c : changes) {
    if (c.sticker) c.sticker = normaliseSticker(*c.sticker);
    if (c.group) c.group = withoutWhitespace(*c.group);
  }
  return changes;
}

}  // namespace

SetStickersAndGroups::SetStickersAndGroups(const CommandTexts& texts, std::vector<StickerChange> changes,
                                           std::optional<std::string> label)
    : Command(stickersAndGroupsLabel(texts, changes, label)),
      texts_(texts),
      changes_(normalisedChanges(std::move(changes))) {}

CommandResult SetStickersAndGroups::validate(const Document& d) const {
  // One entry that would change something is enough for the whole batch to be accepted.
  if (changes_.empty()) return refuse(texts_.t("commands.nothingChanged"));
  bool differs = false;
  for (const auto& c : changes_) {
    const Device* dev = markedDevice(d, c.deviceId);
    if (!dev) return refuse(texts_.t("commands.notFound.device"));
    if (c.sticker) {
      const CommandResult limits = stickerProblem(texts_, *c.sticker);
      if (!limits.ok) return limits;
    }
    if (c.group && textLength(*c.group) > kGroupMax) {
      return refuse(texts_.t("commands.device.groupMax", {{"max", kGroupMax}}));
    }
    // stickerGiven tells a given "no sticker", which clears, from a sticker left out. A group is
    // compared with the stored one, absent counting as empty.
    differs = differs || (c.stickerGiven && !sameSticker(dev->sticker, c.sticker)) ||
              (c.group && *c.group != dev->group.value_or(""));
  }
  if (!differs) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetStickersAndGroups::apply(const Document& d) const {
  Document next = d;
  for (const auto& c : changes_) {
    Device* dev = markedDevice(next, c.deviceId);
    if (!dev) continue;
    // With stickerGiven, the sticker is assigned even when it is none, which removes it.
    if (c.stickerGiven) dev->sticker = c.sticker;
    if (c.group) {
      if (c.group->empty()) dev->group.reset();
      else dev->group = *c.group;
    }
  }
  return next;
}

}  // namespace tarvel::editing
