// Writing a project document as it is stored in files and sent to the online service, and the file
// name a project is saved under.
#pragma once

#include <string>
#include <string_view>

#include "document/document.h"
#include "json/json.h"

namespace tarvel {

inline constexpr std::string_view kDocumentMediaType = "application/json";
inline constexpr std::string_view kDocumentFileExtension = ".tarvel.json";

// JSON.stringify(document, null, 2) followed by a newline. Top-level keys in the reader's order
// (schemaVersion, meta, sources, panel, wires, lines, fixtures, appliances, rooms, scenarios, then
// variants, panels and plan when they hold something); inside a record its known fields in order,
// then the fields it kept but does not know.
std::string writeDocument(const Document& document);

// The same document as a JSON value.
Json documentToJson(const Document& document);

// The project name with every character other than a letter (of any script), a digit, a space, '_'
// or '-' removed, trimmed, "project" when nothing is left, then ".tarvel.json".
std::string documentFileName(std::string_view projectName);

}  // namespace tarvel
