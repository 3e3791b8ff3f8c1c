// Reading a project document from text or a parsed value: every check in its fixed order, the first
// problem reported as one issue, or the normalised typed document. Also the two entry points that
// wrap it (a file the user opens, a document from the online service).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/read_issue.h"
#include "json/json.h"

namespace tarvel {

struct ReadResult {
  bool ok = false;
  Document document;          // when ok
  std::optional<Issue> issue;  // when not ok, except for a file refused for its size
  std::string error;           // the failure as text, in the language asked for
  std::string errorKey;        // message key of `error`
  Json errorParams;            // its parameters (inner messages already as text)
};

// Reads JSON text or an already parsed value. Nesting deeper than kMaxJsonDepth is refused as
// `invalid`: the parser stops there (so no walk over the value can exhaust the stack) and no project
// comes anywhere near it. Never throws. The result shares nothing with the input.
ReadResult readDocument(std::string_view text, const MessageSource& messages = {});
ReadResult readDocument(const Json& value, const MessageSource& messages = {});
ReadResult readDocument(Json&& value, const MessageSource& messages = {});
// Text given as a std::string or a literal is text, not a JSON string value.
inline ReadResult readDocument(const std::string& text, const MessageSource& messages = {}) {
  return readDocument(std::string_view(text), messages);
}
inline ReadResult readDocument(const char* text, const MessageSource& messages = {}) {
  return readDocument(std::string_view(text), messages);
}

// A document from the online service: a failure reads "The project document on the server is
// damaged: {error}" (app.server.brokenDocument).
ReadResult readServerDocument(std::string_view text, const MessageSource& messages = {});
ReadResult readServerDocument(const Json& value, const MessageSource& messages = {});
inline ReadResult readServerDocument(const std::string& text, const MessageSource& messages = {}) {
  return readServerDocument(std::string_view(text), messages);
}

// Files larger than this are refused before their content is looked at.
inline constexpr std::uint64_t kMaxDocumentFileBytes = 5242880;

// A file the user opens: refused with projects.files.tooLarge when larger than 5 MB, otherwise
// decoded as a browser decodes UTF-8 (byte-order mark dropped, bad bytes replaced) and read. A
// failure reads "Couldn’t open “{name}”: {error}" (projects.files.openFailed).
ReadResult openDocumentFile(std::string_view bytes, std::string_view fileName, const MessageSource& messages = {});
// The size check alone, for callers that can learn a file's size before reading it.
ReadResult refuseLargeDocumentFile(std::string_view fileName, const MessageSource& messages = {});

}  // namespace tarvel
