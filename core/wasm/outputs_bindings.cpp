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
#include "wasm/page_messages.h"

namespace {

using namespace tarvel;

struct SpecRequest {
  bool ok = false;
  std::string error;
  Document document;
  std::string format;
  std::string tab = "purchase";
  std::vector<std::string> columns;
};

// {document, format?, tab?, columns?}: columns as the page stores them (a list of keys; anything
// invalid gives the defaults).
SpecRequest readSpecRequest(const std::string& requestJson) {
  SpecRequest request;
  JsonParseResult parsed = parseJson(requestJson);
  if (!parsed.ok || !parsed.value.is_object() || !parsed.value.contains("document")) {
    request.error = "the request must be an object with a document";
    return request;
  }
  const Json& value = parsed.value;
  ReadResult read = readDocument(value["document"], wasm::readerMessages(wasm::pageMessages().locale()));
  if (!read.ok) {
    request.error = read.error;
    return request;
  }
  request.document = std::move(read.document);
  request.format = textMember(value, "format");
  if (textMember(value, "tab") == "devices") request.tab = "devices";
  request.columns = value.contains("columns") ? outputs::readDeviceColumns(writeJson(value["columns"]))
                                              : outputs::defaultDeviceColumns();
  request.ok = true;
  return request;
}

// {lines, groups, totals, devices, empty, noDevices, fileName, columns} or {error}.
std::string specModel(const std::string& requestJson) {
  const SpecRequest request = readSpecRequest(requestJson);
  if (!request.ok) return writeJson(Json{{"error", request.error}});
  const i18n::Messages& messages = wasm::pageMessages();
  const outputs::SpecView view = outputs::buildSpecView(request.document, wasm::pageCatalog(), messages);
  Json model = outputs::specViewJson(view, messages);
  model["fileName"] = outputs::specFileName(request.document.meta.name, messages);
  model["columns"] = request.columns;
  return writeJson(model);
}

// The export's bytes: format csv (the tab's table), xlsx (both tabs) or text (UTF-8). An unusable
// request gives an empty array.
emscripten::val specExport(const std::string& requestJson) {
  const SpecRequest request = readSpecRequest(requestJson);
  std::string bytes;
  if (request.ok) {
    const i18n::Messages& messages = wasm::pageMessages();
    const outputs::SpecView view = outputs::buildSpecView(request.document, wasm::pageCatalog(), messages);
    if (request.format == "csv") {
      bytes = outputs::sheetCsv(request.tab == "devices" ? outputs::devicesSheet(view, request.columns, messages)
                                                         : outputs::purchaseSheet(view, messages),
                                messages);
    } else if (request.format == "xlsx") {
      bytes = outputs::specWorkbook(view, request.columns, messages);
    } else if (request.format == "text") {
      bytes = outputs::specText(view, request.document.meta.name, messages);
    }
  }
  // A copy owned by JavaScript: the view over core memory is only valid until the next allocation.
  emscripten::val view(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
  return emscripten::val::global("Uint8Array").new_(view);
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
  if (edit.invalid) answer["error"] = wasm::pageMessages().t("editor.commands.project.specPriceRange");
  return writeJson(answer);
}

// {document, deviceId, field: "tag" | "text" | "bottom", value} → {sticker: the override to write with
// SetStickers, or null to remove it} or {error}.
std::string specStickerEdit(const std::string& requestJson) {
  const SpecRequest request = readSpecRequest(requestJson);
  if (!request.ok) return writeJson(Json{{"error", request.error}});
  const JsonParseResult parsed = parseJson(requestJson);
  const std::string deviceId = textMember(parsed.value, "deviceId");
  const i18n::Messages& messages = wasm::pageMessages();
  const outputs::LabelTopology topology = outputs::labelTopology(request.document);
  for (const Rail& rail : request.document.panel.rails) {
    for (const Device& device : rail.devices) {
      if (device.id != deviceId) continue;
      const outputs::LabelLook look =
          outputs::automaticLabel(request.document, device, topology, wasm::pageCatalog(), messages);
      const std::optional<Sticker> sticker = outputs::stickerAfterTableEdit(
          device.sticker, look, textMember(parsed.value, "field"), textMember(parsed.value, "value"));
      if (!sticker) return writeJson(Json{{"sticker", nullptr}});
      // A label is written as part of its device: the device's record gives its stored form.
      Device carrier;
      carrier.sticker = sticker;
      return writeJson(Json{{"sticker", recordToJson(carrier)["sticker"]}});
    }
  }
  return writeJson(Json{{"error", "no device " + deviceId}});
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_outputs) {
  emscripten::function("specStickerEdit", &specStickerEdit);
  emscripten::function("specModel", &specModel);
  emscripten::function("specExport", &specExport);
  emscripten::function("specPriceInput", &specPriceInput);
}
