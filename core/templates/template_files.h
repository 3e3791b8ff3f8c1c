// The built-in templates as data: templates.json (the registry) and <id>.script (the commands that
// build each one), compiled into the core from assets/templates.
#pragma once

#include <string_view>
#include <vector>

namespace tarvel::templates {

struct TemplateFile {
  std::string_view name;  // file name inside assets/templates
  std::string_view text;
};

// Sorted by name.
const std::vector<TemplateFile>& builtinTemplateFiles();

// The text of one file, or empty when there is none by that name.
std::string_view builtinTemplateFile(std::string_view name);

}  // namespace tarvel::templates
