// tarvel templates / tarvel template ID: the built-in templates as the new-project dialog lists
// them, and one template built into a project file exactly as the editor starts a project from it.
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_io.h"
#include "cli_project.h"
#include "document/write_document.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "templates/template_builder.h"
#include "templates/template_gallery.h"
#include "templates/template_registry.h"

namespace tarvel::cli {

// Takes no positional arguments. Exits 2 on bad arguments or messages that fail to load, and 0
// otherwise.
int runTemplates(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (!args.positional.empty()) {
    err << "Usage: tarvel templates [--json] [--lang uk|en|de|pl]\n";
    return 2;
  }
  std::string lang;
  i18n::Messages messages;
  if (!loadCommandMessages(args, lang, messages, err)) return 2;

  // Listed ones first (the dialog's order), then those reachable by id only.
  if (args.has("--json")) {
    Json list = Json::array();
    for (const templates::TemplateRecord& r : templates::templateRecords()) {
      // Names, scheme, description and project text are looked up per template id in the loaded
      // language.
      const templates::TemplateTexts texts = templates::templateTexts(r.id, messages);
      list.push_back(Json{{"id", r.id},
                          {"type", r.type},
                          {"listed", r.listed},
                          {"name", texts.name},
                          {"scheme", texts.scheme},
                          {"description", texts.description},
                          {"project", texts.project}});
    }
    // Unlike the other JSON outputs, this one is written without indentation, as a single line.
    out << writeJson(list) << '\n';
    return 0;
  }
  for (const templates::TemplateRecord& r : templates::templateRecords()) {
    const templates::TemplateTexts texts = templates::templateTexts(r.id, messages);
    // Templates not shown in the dialog are marked "by id only", and the scheme text goes on an
    // indented second line.
    out << r.id << "  " << texts.name << "  (" << templates::projectTypeLabel(r.type, messages)
        << (r.listed ? "" : ", by id only") << ")\n    " << texts.scheme << '\n';
  }
  return 0;
}

// Builds one template by id in the loaded language; the id is the only positional argument.
int runTemplate(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"-o"}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel template ID [-o FILE] [--lang uk|en|de|pl]\n";
    return 2;
  }
  std::string lang;
  i18n::Messages messages;
  if (!loadCommandMessages(args, lang, messages, err)) return 2;

  const templates::TemplateBuild build = templates::buildTemplate(args.positional[0], messages);
  // An unknown id or a failed build exits with 1 and the builder's error text.
  if (!build.ok) {
    err << build.error << '\n';
    return 1;
  }
  // The built project is serialized, then written to -o or to out by writeOutput, which also gives
  // the exit code.
  const std::string text = writeDocument(build.document);
  return writeOutput(args.value("-o"), text, out, err);
}

}  // namespace tarvel::cli
