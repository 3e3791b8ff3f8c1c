// The registry of built-in templates (see template_registry.h), read once from templates.json.
#include "templates/template_registry.h"

#include <cctype>

#include "json/json.h"
#include "templates/template_files.h"

namespace tarvel::templates {

// This is a linear scan for the exact file name over the compiled-in list. An unknown name gives
// an empty string_view.
std::string_view builtinTemplateFile(std::string_view name) {
  for (const TemplateFile& f : builtinTemplateFiles()) {
    if (f.name == name) return f.text;
  }
  return {};
}

const std::vector<TemplateRecord>& templateRecords() {
  // The registry is parsed once, on the first call, as a function-local static. The returned
  // reference and the pointers findTemplate hands out stay valid for the rest of the run.
  static const std::vector<TemplateRecord> records = [] {
    std::vector<TemplateRecord> out;
    // If the registry text fails to parse or is not an array, the list stays empty. Then
    // findTemplate returns null for every id and the gallery shows no cards.
    const JsonParseResult parsed = parseJson(builtinTemplateFile("templates.json"));
    // The registry is compiled in; a damaged one is a build fault, not something to carry on from.
    if (!parsed.ok || !parsed.value.is_array()) return out;
    for (const Json& e : parsed.value) {
      // Entries without a string id are skipped. A missing type defaults to blank, and a missing
      // listed flag defaults to false, which keeps the template out of the gallery.
      if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) continue;
      TemplateRecord r;
      r.id = e["id"].get<std::string>();
      r.type = e.value("type", std::string("blank"));
      r.listed = e.value("listed", false);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return records;
}

const TemplateRecord* findTemplate(std::string_view id) {
  for (const TemplateRecord& r : templateRecords()) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

std::string camelCaseId(std::string_view id) {
  std::string out;
  bool upper = false;
  for (const char c : id) {
    if (c == '-') {
      upper = true;
      continue;
    }
    // Each hyphen is dropped and uppercases the next character. For example, "a--b" gives "aB",
    // and a trailing hyphen simply vanishes.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

TemplateTexts templateTexts(std::string_view id, const i18n::Messages& messages) {
  const std::string base = "projects.templates." + camelCaseId(id) + ".";
  return {messages.t(base + "name"), messages.t(base + "description"), messages.t(base + "scheme"),
          messages.t(base + "project")};
}

std::string projectTypeLabel(std::string_view type, const i18n::Messages& messages) {
  return messages.t("projects.types." + std::string(type));
}

}  // namespace tarvel::templates
