// The messages commands speak: keys relative to `editor.` (commands.noRoomOnRail is the catalogue's
// editor.commands.noRoomOnRail) in the interface language, with their key kept beside the text.
#pragma once

#include <string>
#include <string_view>

#include "editing/command.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::editing {

// A looked-up message: the text, and which message it is.
struct Message {
  std::string text;
  std::string key;  // as asked for (editor-relative or absolute)
  Json params;

  operator const std::string&() const { return text; }  // NOLINT: a message is used as its text
};

class CommandTexts {
 public:
  // Without a catalogue every text is its key: the commands still work, only their words are
  // missing (the engine thread and some tests run this way).
  CommandTexts() = default;
  // The catalogues are not copied: `messages` must outlive every command built with these texts.
  explicit CommandTexts(const i18n::Messages& messages) : messages_(&messages) {}

  // A key whose first part is a catalogue namespace (panel.scene.grid) is looked up as written;
  // any other is relative to `editor.` (commands.rail.defaultName).
  Message t(std::string_view key, Json params = Json::object()) const;

  const i18n::Messages* messages() const { return messages_; }
  // The interface language (uk without a catalogue): catalog names are shown in it.
  std::string language() const;

 private:
  const i18n::Messages* messages_ = nullptr;
};

// A refusal with the message's text as its reason.
CommandResult refuse(const Message& message);

}  // namespace tarvel::editing
