// Request bodies that carry a project document: the document is kept as the text the client sent
// (checked to be valid JSON) instead of being parsed into a tree and written out again, which
// for a 200 kB board was most of a save's time. The other members are parsed as usual.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel::server {

struct DocumentBody {
  bool ok = false;  // the body is one valid JSON object
  Json fields = Json::object();  // every member but "document"
  bool hasDocument = false;
  std::string_view document;  // the text of the "document" member (the last one, as JSON.parse does)
};

// `body` must outlive the result's `document`.
DocumentBody splitDocumentBody(std::string_view body);

// Name and raw value text of each member of a JSON object text that is known to be valid, in
// order. False when the text is not an object.
bool objectMembers(std::string_view text, std::vector<std::pair<std::string, std::string_view>>& out);

}  // namespace tarvel::server
