// The parts list for the web client: its model as JSON for the dialog, and its exports (CSV of
// either tab, the XLSX workbook, the clipboard text) as bytes. The texts are in the page's language
// and prices come from the page's catalog. Nothing throws across the boundary.
#include <string>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "document/read_document.h"
#include "document/record_json.h"
#include "json/json.h"
#include "outputs/spec_export.h"
#include "wasm/page_catalog.h"
#include "wasm/page_outputs.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

std::vector<std::string> specColumns(const Json& options) {
  return options.is_object() && options.contains("columns") ? outputs::readDeviceColumns(writeJson(options["columns"]))
                                                            : outputs::defaultDeviceColumns();
}

// {document, …}: the document read in the page's language, or why not.
ReadResult specDocument(const Json& request) {
  if (!request.is_object() || !request.contains("document")) {
    ReadResult refused;
    refused.error = "the request must be an object with a document";
    return refused;
  }
  return readDocument(request["document"], readerMessages(pageMessages().locale()));
}

Json specRequest(const std::string& requestJson) {
  JsonParseResult parsed = parseJson(requestJson);
  return parsed.ok ? std::move(parsed.value) : Json();
}

}  // namespace

std::string pageSpecModel(const Document& document, const Json& options) {
  const i18n::Messages& messages = pageMessages();
  const outputs::SpecView view = outputs::buildSpecView(document, pageCatalog(), messages);
  Json model = outputs::specViewJson(view, messages);
  model["fileName"] = outputs::specFileName(document.meta.name, messages);
  model["columns"] = specColumns(options);
  return writeJson(model);
}

std::string pageSpecExport(const Document& document, const Json& options) {
  const i18n::Messages& messages = pageMessages();
  const std::string format = textMember(options, "format");
  const std::vector<std::string> columns = specColumns(options);
  const outputs::SpecView view = outputs::buildSpecView(document, pageCatalog(), messages);
  if (format == "csv") {
    return outputs::sheetCsv(textMember(options, "tab") == "devices" ? outputs::devicesSheet(view, columns, messages)
                                                                      : outputs::purchaseSheet(view, messages),
                             messages);
  }
  if (format == "xlsx") return outputs::specWorkbook(view, columns, messages);
  if (format == "text") return outputs::specText(view, document.meta.name, messages);
  return {};
}

std::string pageSpecStickerEdit(const Document& document, const Json& edit) {
  const std::string deviceId = textMember(edit, "deviceId");
  const outputs::LabelTopology topology = outputs::labelTopology(document);
  for (const Rail& rail : document.panel.rails) {
    for (const Device& device : rail.devices) {
      if (device.id != deviceId) continue;
      const outputs::LabelLook look = outputs::automaticLabel(document, device, topology, pageCatalog(), pageMessages());
      const std::optional<Sticker> sticker =
          outputs::stickerAfterTableEdit(device.sticker, look, textMember(edit, "field"), textMember(edit, "value"));
      if (!sticker) return writeJson(Json{{"sticker", nullptr}});
      // A label is written as part of its device: the device's record gives its stored form.
      Device carrier;
      carrier.sticker = sticker;
      return writeJson(Json{{"sticker", recordToJson(carrier)["sticker"]}});
    }
  }
  return writeJson(Json{{"error", "no device " + deviceId}});
}

emscripten::val pageBytes(const std::string& bytes) {
  // A copy owned by JavaScript: a view over core memory is only valid until the next allocation.
  emscripten::val view(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
  return emscripten::val::global("Uint8Array").new_(view);
}

namespace {

// {document, columns?} → the model, or {error}.
std::string specModel(const std::string& requestJson) {
  const Json request = specRequest(requestJson);
  const ReadResult read = specDocument(request);
  if (!read.ok) return writeJson(Json{{"error", read.error}});
  return pageSpecModel(read.document, request);
}

// {document, format, tab?, columns?} → the export's bytes; an unusable request gives none.
emscripten::val specExport(const std::string& requestJson) {
  const Json request = specRequest(requestJson);
  const ReadResult read = specDocument(request);
  return pageBytes(read.ok ? pageSpecExport(read.document, request) : std::string());
}

// {typed, hasOwnPrice, shownPrice (number or null)} → {action: "none" | "set" | "clear", price}.
std::string specPriceInput(const std::string& argsJson) {
  const JsonParseResult parsed = parseJson(argsJson);
  const Json args = parsed.ok && parsed.value.is_object() ? parsed.value : Json::object();
  const auto shown = args.find("shownPrice");
  const auto own = args.find("hasOwnPrice");
  const outputs::SpecPriceEdit edit = outputs::specPriceEdit(
      textMember(args, "typed"), own != args.end() && own->is_boolean() && own->get<bool>(),
      shown != args.end() && shown->is_number() ? std::optional<double>(shown->get<double>()) : std::nullopt);
  const char* action = edit.action == outputs::SpecPriceEdit::Action::Set     ? "set"
                       : edit.action == outputs::SpecPriceEdit::Action::Clear ? "clear"
                                                                              : "none";
  Json answer{{"action", action}, {"price", edit.price}};
  // What is wrong with the typed text, shown by the field until it is fixed or left.
  if (edit.invalid) answer["error"] = pageMessages().t("editor.commands.project.specPriceRange");
  return writeJson(answer);
}

// {document, deviceId, field: "tag" | "text" | "bottom", value} → {sticker: the override to write with
// SetStickers, or null to remove it} or {error}.
std::string specStickerEdit(const std::string& requestJson) {
  const Json request = specRequest(requestJson);
  const ReadResult read = specDocument(request);
  if (!read.ok) return writeJson(Json{{"error", read.error}});
  return pageSpecStickerEdit(read.document, request);
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_outputs) {
  using namespace tarvel::wasm;
  emscripten::function("specStickerEdit", &specStickerEdit);
  emscripten::function("specModel", &specModel);
  emscripten::function("specExport", &specExport);
  emscripten::function("specPriceInput", &specPriceInput);
}
