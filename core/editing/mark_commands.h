// What the user writes on and beside a device rather than its wiring: the caption, the group mark,
// the label (sticker), which edge it is supplied from and which phase each pole carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

// A label as typed, made tidy: tag and bottom collapsed and trimmed; text split into lines, each
// collapsed and trimmed, empty lines dropped, the first three kept; icons without repeats; empty
// texts dropped. None when no field is left.
std::optional<Sticker> normaliseSticker(const Sticker& sticker);

// The first limit a (normalised) label breaks: tag, text and bottom lengths, a colour outside the
// label colours, more than four icons. Success when it keeps them all.
CommandResult stickerProblem(const CommandTexts& texts, const Sticker& sticker);

class SetDeviceLabel final : public Command {
 public:
  SetDeviceLabel(const CommandTexts& texts, std::string deviceId, std::string text);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
  std::string text_;  // collapsed and trimmed
};

class SetDeviceGroup final : public Command {
 public:
  SetDeviceGroup(const CommandTexts& texts, std::string deviceId, std::string group);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
  std::string group_;  // without any white space
};

// feed is "top" or "bottom".
class SetDeviceFeed final : public Command {
 public:
  SetDeviceFeed(const CommandTexts& texts, std::string deviceId, std::string feed);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
  std::string feed_;
};

// The same for every device of a rail that may change its supply side now.
class SetRailFeed final : public Command {
 public:
  SetRailFeed(const CommandTexts& texts, std::string railId, std::string feed);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string railId_;
  std::string feed_;
};

// The phases on the terminals of a three-phase device; none is L1, L2, L3. The wires on the device
// follow their phase to the terminal that carries it afterwards.
class SetPhaseOrder final : public Command {
 public:
  SetPhaseOrder(const CommandTexts& texts, std::string deviceId, std::optional<std::vector<std::string>> order);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string deviceId_;
  std::optional<std::vector<std::string>> order_;
};

// One label on one or more devices; none removes it.
class SetStickers final : public Command {
 public:
  SetStickers(const CommandTexts& texts, std::vector<std::string> deviceIds, std::optional<Sticker> sticker);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::vector<std::string> deviceIds_;
  std::optional<Sticker> sticker_;  // normalised
};

// Labels and group marks of several devices at once. A change without `sticker` leaves the label,
// one with `clearSticker` removes it; likewise `group` (an empty group removes it).
struct StickerChange {
  std::string deviceId;
  bool stickerGiven = false;
  std::optional<Sticker> sticker;  // normalised; none with stickerGiven removes the label
  std::optional<std::string> group;
};

class SetStickersAndGroups final : public Command {
 public:
  SetStickersAndGroups(const CommandTexts& texts, std::vector<StickerChange> changes,
                       std::optional<std::string> label);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::vector<StickerChange> changes_;
};

}  // namespace tarvel::editing
