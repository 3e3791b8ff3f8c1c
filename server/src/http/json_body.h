// Request bodies that carry a project document: the document is kept as the text the client sent
// instead of being parsed into a tree and written out again, which for a 200 kB board was most of
// a save's time. Its text is checked by the document reader, which every route that stores a
// document runs on it; the other members are parsed here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel::server {

struct DocumentBody {
  bool ok = false;  // the body is one JSON object whose members other than the document are valid
  Json fields = Json::object();  // every member but "document"
  bool hasDocument = false;
  std::string_view document;  // the text of the "document" member (the last one, as JSON.parse does)
};

// `body` must outlive the result's `document`.
DocumentBody splitDocumentBody(std::string_view body);

// Name and raw value text of each member of a JSON object text, in order, the values cut by their
// nesting and strings (and not checked further). False when the text is not one object with
// well-formed names and separators.
bool objectMembers(std::string_view text, std::vector<std::pair<std::string, std::string_view>>& out);

}  // namespace tarvel::server
