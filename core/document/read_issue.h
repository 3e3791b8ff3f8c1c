// What the document reader reports when it refuses a document: one issue, its code, parameters and
// localised message. The message keys are public so that a loaded catalogue can replace the texts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace tarvel {

struct Issue {
  std::string code;  // invalid, notJson, empty, version, missing, … (issueMessageKey gives its key)
  Json params;       // object; numbers as numbers, everything else as text; `what`/`prev` are entity names
  std::shared_ptr<const Issue> cause;  // code "nested": the issue of the inner document

  bool operator==(const Issue& other) const;
};

// A loaded message catalogue: the text for a key with its parameters filled in, or none when the
// catalogue does not have the key.
using MessageLookup = std::function<std::optional<std::string>(std::string_view key, const Json& params)>;

// Where message texts come from: the catalogue when it knows the key, otherwise the built-in
// wording, Ukrainian for "uk" and English for every other language.
struct MessageSource {
  std::string lang = "en";
  MessageLookup lookup;
};

// "projects.parse.<code>".
std::string issueMessageKey(std::string_view code);

// The issue as text. For `nested` the inner issue's message becomes the `cause` parameter; for
// `reservedId`/`duplicateId` the entity names go through projects.parse.entities.<name>.
std::string issueMessage(const Issue& issue, const MessageSource& messages);
std::string issueMessage(const Issue& issue, std::string_view lang = "en");

// The parameters handed to the catalogue for an issue: the stored ones with entity names and the
// nested cause already turned into text.
Json issueMessageParams(const Issue& issue, const MessageSource& messages);

// Any message of this module (projects.parse.*, projects.parse.entities.*, projects.files.*,
// app.server.brokenDocument) by key; the key itself when there is no built-in text for it.
std::string documentMessage(std::string_view key, const Json& params, const MessageSource& messages);

// "{name}" placeholders replaced by the parameters (numbers written as JavaScript writes them).
std::string fillPlaceholders(std::string_view pattern, const Json& params);

// The issue as a JSON value {code, params, cause?} for the command-line tool and the facade.
Json issueToJson(const Issue& issue);

}  // namespace tarvel
