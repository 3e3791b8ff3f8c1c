// The shape every editing command has: a label fixed when it is built, a pure check against a
// document that answers with a value (never an exception), and a pure step to the next document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "document/document.h"
#include "json/json.h"

namespace tarvel::editing {

// {ok} or {ok false, reason}. The reason is the text the user reads; `key` (relative to `editor.`)
// and `params` say which message it is, for callers that test or re-render it.
struct CommandResult {
  bool ok = true;
  std::string reason;
  std::string key;
  Json params;

  static CommandResult success() { return {}; }
  static CommandResult refused(std::string reason, std::string key = {}, Json params = Json::object()) {
    return {false, std::move(reason), std::move(key), std::move(params)};
  }
};

class Command {
 public:
  virtual ~Command() = default;

  // Localised text naming the action; element ids appear in it as they are (display labels put
  // names in their place later).
  const std::string& label() const { return label_; }

  // The first rule the document breaks, or ok. Pure: may be run on any document (dry runs).
  virtual CommandResult validate(const Document& document) const = 0;

  // The next document. Callers validate first; on a document the command would refuse, it returns
  // the input unchanged or does the part it can.
  virtual Document apply(const Document& document) const = 0;

  // For commands that create one element: the id it will get in `document`.
  virtual std::optional<std::string> idFor(const Document&) const { return std::nullopt; }

 protected:
  explicit Command(std::string label) : label_(std::move(label)) {}

 private:
  std::string label_;
};

using CommandPtr = std::shared_ptr<const Command>;

}  // namespace tarvel::editing
