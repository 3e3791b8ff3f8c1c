// Building a built-in template: its command script run against a new project through a private
// store with its own history, every line through the command table, then every device switched on
// (a changeover to I), then the finishing section. Built documents are kept per id for the run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"
#include "editing/command_table.h"
#include "i18n/messages.h"
#include "templates/template_registry.h"

namespace tarvel::templates {

struct TemplateBuild {
  bool ok = false;
  Document document;
  // When not ok: "Template «{name}»: {label}: {reason}" for a refused command, "Template uses
  // unknown catalog item {slug}" for a slug the catalog lacks; both are defects of the template.
  std::string error;
};

// Builds a template by id in the messages' current language. An id that is not a built-in
// template is refused with projects.templateDefects.unknownTemplate.
TemplateBuild buildTemplate(std::string_view id, const i18n::Messages& messages);

// Builds `record` from the given script text. `findItem` defaults to the built-in catalog.
TemplateBuild buildTemplateScript(const TemplateRecord& record, std::string_view script,
                                  const i18n::Messages& messages, const editing::ItemLookup& findItem = {});

// Built documents by template id. The first build of an id decides its language; later asks in
// another language get the same document, as a template picked twice in one run must match.
class TemplateCache {
 public:
  std::shared_ptr<const TemplateBuild> get(std::string_view id, const i18n::Messages& messages);

 private:
  std::vector<std::pair<std::string, std::shared_ptr<const TemplateBuild>>> built_;
};

}  // namespace tarvel::templates
