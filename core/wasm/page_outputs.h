// The parts list and the single-line diagram of a document the page already holds (the editing
// session's own, or one read from JSON): shared by their free functions and the session's calls,
// so an open project is never written and read again for them.
#pragma once

#include <string>

#include <emscripten/val.h>

#include "document/document.h"
#include "json/json.h"

namespace tarvel::wasm {

// {lines, groups, totals, devices, empty, noDevices, fileName, columns}; `options` {columns?}.
std::string pageSpecModel(const Document& document, const Json& options);
// The bytes of options.format (csv of options.tab, xlsx, text); empty for another format.
std::string pageSpecExport(const Document& document, const Json& options);
// {sticker} for an edit {deviceId, field, value} of the by-device table, or {error}.
std::string pageSpecStickerEdit(const Document& document, const Json& edit);
// {ok, empty, width, height, svg, fileName}.
std::string pageSingleLineDiagram(const Document& document);
// The bytes of "svg", "html" or "json"; empty for another format.
std::string pageSingleLineExport(const Document& document, const std::string& format);

// Bytes handed to the page as a Uint8Array of its own.
emscripten::val pageBytes(const std::string& bytes);

}  // namespace tarvel::wasm
