// The built-in templates for the web client: the list with its texts, the new-project gallery's
// view model and a build. Built documents are kept per id for the page's life, in the language of
// their first build. JSON text in, JSON text out (see tarvel-core.d.ts).
#include <string>

#include <emscripten/bind.h>

#include "document/record_json.h"
#include "document/write_document.h"
#include "json/json.h"
#include "templates/template_builder.h"
#include "templates/template_gallery.h"
#include "templates/template_registry.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

templates::TemplateCache& pageTemplates() {
  static templates::TemplateCache cache;
  return cache;
}

// [{id, type, listed, name, description, scheme, project}] in the registry's order.
std::string templatesList() {
  Json list = Json::array();
  for (const templates::TemplateRecord& r : templates::templateRecords()) {
    const templates::TemplateTexts texts = templates::templateTexts(r.id, pageMessages());
    list.push_back(Json{{"id", r.id},
                        {"type", r.type},
                        {"listed", r.listed},
                        {"name", texts.name},
                        {"description", texts.description},
                        {"scheme", texts.scheme},
                        {"project", texts.project}});
  }
  return writeJson(list);
}

// The gallery for {query?, type?, communityOpen?}.
std::string templatesGallery(const std::string& stateJson) {
  const JsonParseResult parsed = parseJson(stateJson);
  const Json state = parsed.ok && parsed.value.is_object() ? parsed.value : Json::object();
  const std::string query = state.value("query", std::string());
  const std::string type = state.value("type", std::string());
  return writeJson(templates::galleryJson(query, type, state.value("communityOpen", false), pageMessages()));
}

// {ok: true, document: the project text} or {ok: false, error: the defect text}.
std::string templatesBuild(const std::string& id) {
  const auto build = pageTemplates().get(id, pageMessages());
  if (!build->ok) return writeJson(Json{{"ok", false}, {"error", build->error}});
  return writeJson(Json{{"ok", true}, {"document", writeDocument(build->document)}});
}

bool templatesKnows(const std::string& id) { return templates::findTemplate(id) != nullptr; }

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_templates) {
  emscripten::function("templatesList", &tarvel::wasm::templatesList);
  emscripten::function("templatesGallery", &tarvel::wasm::templatesGallery);
  emscripten::function("templatesBuild", &tarvel::wasm::templatesBuild);
  emscripten::function("templatesKnows", &tarvel::wasm::templatesKnows);
}
