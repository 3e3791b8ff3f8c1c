// Message lookup for commands (see command_texts.h).
#include "editing/command_texts.h"

#include <array>

namespace tarvel::editing {
namespace {

constexpr std::array<std::string_view, 13> kNamespaces = {"titles", "app",   "editor", "projects", "account",
                                                          "simulation", "floor", "panel", "labels", "catalog",
                                                          "photoImport", "embed", "play"};

// Takes the text before the first dot, or the whole key if it has no dot, and compares it with
// each namespace: "panel.scene.grid" gives "panel" and is looked up as written, while
// "commands.rail.defaultName" gives "commands" and becomes "editor.commands.rail.defaultName".
bool isAbsolute(std::string_view key) {
  const std::string_view first = key.substr(0, key.find('.'));
  for (const auto ns : kNamespaces) {
    if (ns == first) return true;
  }
  return false;
}

}  // namespace

Message CommandTexts::t(std::string_view key, Json params) const {
  Message m;
  m.key = std::string(key);
  // Anything but an object, null included, becomes an empty object, so the stored params are
  // always an object.
  if (!params.is_object()) params = Json::object();
  const std::string full = isAbsolute(key) ? std::string(key) : "editor." + std::string(key);
  // With no catalogue the text is the key as asked for, without the "editor." prefix.
  m.text = messages_ ? messages_->t(full, params) : std::string(key);
  m.params = std::move(params);
  return m;
}

std::string CommandTexts::language() const { return messages_ ? messages_->locale() : std::string("uk"); }

CommandResult refuse(const Message& message) {
  return CommandResult::refused(message.text, message.key, message.params);
}

}  // namespace tarvel::editing
