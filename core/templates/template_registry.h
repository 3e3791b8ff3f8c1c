// Which built-in templates there are: id, project type and whether the new-project dialog lists
// it, in the dialog's order (the empty panel first); and each template's texts in the current
// language, looked up under projects.templates.<camelCaseId>.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"

namespace tarvel::templates {

struct TemplateRecord {
  std::string id;
  std::string type;  // bench | apartment | house | solar | blank: written into meta.projectType
  bool listed = false;  // false: reachable by id only (the editor's template query, embeds)
};

// Every built-in template: the listed ones in the dialog's order, then those reachable by id only.
const std::vector<TemplateRecord>& templateRecords();
const TemplateRecord* findTemplate(std::string_view id);

// bench-grid → benchGrid: the key under which a template's texts live.
std::string camelCaseId(std::string_view id);

struct TemplateTexts {
  std::string name;
  std::string description;
  std::string scheme;   // a one-line sketch of the circuit
  std::string project;  // the new project's name
};

TemplateTexts templateTexts(std::string_view id, const i18n::Messages& messages);

// The label of a project type: projects.types.<type>.
std::string projectTypeLabel(std::string_view type, const i18n::Messages& messages);

}  // namespace tarvel::templates
