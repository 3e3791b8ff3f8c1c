// Building a built-in template (see template_builder.h).
//
// A script line is a command ({"command", "args"}, as `tarvel apply --script` reads them) whose
// text arguments may be message references {"t": key}, read in the current language. The line
// {"section": "finishing"} ends the build proper: every device is then switched on, and what
// follows finishes the project. There, besides commands, stand the records no command writes:
// {"record": "scenario", id, name, events}, {"record": "boardsFirst", panels} and
// {"record": "automatic", deviceId, set}.
#include "templates/template_builder.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "document/document_queries.h"
#include "document/new_document.h"
#include "document/record_json.h"
#include "editing/command_script.h"
#include "editing/document_store.h"
#include "json/json.h"
#include "templates/template_files.h"

namespace tarvel::templates {
namespace {

// Message references replaced by their texts, everywhere inside a value.
Json tplResolveTexts(const Json& value, const i18n::Messages& messages) {
  if (value.is_object()) {
    const auto key = value.find("t");
    if (value.size() == 1 && key != value.end() && key->is_string()) return Json(messages.t(key->get<std::string>()));
    Json out = Json::object();
    for (const auto& item : value.items()) out[item.key()] = tplResolveTexts(item.value(), messages);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& v : value) out.push_back(tplResolveTexts(v, messages));
    return out;
  }
  return value;
}

// The slugs a command's arguments name ("slug" members at any depth of the arguments).
void tplCollectSlugs(const Json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    for (const auto& item : value.items()) {
      if (item.key() == "slug" && item.value().is_string()) out.push_back(item.value().get<std::string>());
      else tplCollectSlugs(item.value(), out);
    }
  } else if (value.is_array()) {
    for (const Json& v : value) tplCollectSlugs(v, out);
  }
}

class TemplateRun {
 public:
  TemplateRun(const TemplateRecord& record, const i18n::Messages& messages, const editing::ItemLookup& findItem)
      : record_(record),
        messages_(messages),
        commandTexts_(messages),
        context_{commandTexts_, findItem ? findItem : editing::builtinCatalogLookup()},
        name_(templateTexts(record.id, messages).project),
        store_(commandTexts_, startDocument()) {}

  TemplateBuild run(std::string_view script) {
    bool finishing = false;
    for (const editing::ScriptLine& line : editing::scriptLines(script)) {
      const JsonParseResult parsed = parseJson(line.text);
      if (!parsed.ok || !parsed.value.is_object()) return fail(std::string(editing::kScriptLineShape), line);
      const Json& entry = parsed.value;
      if (entry.contains("section")) {
        if (finishing || entry.value("section", std::string()) != "finishing") {
          return fail(std::string(editing::kScriptLineShape), line);
        }
        if (!switchEverythingOn()) return std::move(build_);
        finishing = true;
        continue;
      }
      if (entry.contains("record")) {
        if (!finishing || !applyRecord(tplResolveTexts(entry, messages_))) {
          if (build_.error.empty()) return fail(std::string(editing::kScriptLineShape), line);
          return std::move(build_);
        }
        continue;
      }
      const editing::ScriptCommand command = editing::readScriptCommand(entry);
      if (!command.ok) return fail(std::string(editing::kScriptLineShape), line);
      if (!runCommand(command.name, tplResolveTexts(command.args, messages_))) return std::move(build_);
    }
    if (!finishing && !switchEverythingOn()) return std::move(build_);
    build_.ok = true;
    build_.document = store_.document();
    return std::move(build_);
  }

 private:
  Document startDocument() const {
    DefaultNames names;
    names.project = name_;
    names.rail = messages_.t("projects.names.rail");
    names.panel = messages_.t("panel.canvas.panel");
    names.storey = messages_.t("editor.commands.floor.defaultName");
    return newDocument(name_, names);
  }

  bool defect(std::string_view label, std::string_view reason) {
    build_.ok = false;
    build_.error = messages_.t("projects.templateDefects.refused", {{"name", name_}, {"label", label}, {"reason", reason}});
    return false;
  }

  TemplateBuild fail(const std::string& reason, const editing::ScriptLine& line) {
    defect("#" + std::to_string(line.number), reason);
    return std::move(build_);
  }

  bool runCommand(const std::string& name, const Json& args) {
    std::vector<std::string> slugs;
    tplCollectSlugs(args, slugs);
    for (const std::string& slug : slugs) {
      if (!context_.findItem(slug)) {
        build_.error = messages_.t("projects.templateDefects.unknownItem", {{"slug", slug}});
        return false;
      }
    }
    const editing::BuiltCommand built = editing::buildCommand(name, args, store_.document(), context_);
    if (!built.ok()) return defect(name, built.error.reason);
    const editing::CommandResult result = store_.execute(*built.command);
    if (!result.ok) return defect(built.command->label(), result.reason);
    return true;
  }

  // The project type, then every device on and every changeover in I: a template opens ready for
  // Live. Through SetStartStates, as the editor keeps switch positions.
  bool switchEverythingOn() {
    Document typed = store_.document();
    typed.meta.projectType = record_.type;
    store_.relabel(std::move(typed));
    Json devices = Json::object();
    for (const Rail& rail : store_.document().panel.rails) {
      for (const Device& device : rail.devices) devices[device.id] = device.spec.kind == "changeover" ? "I" : "on";
    }
    if (devices.empty()) return true;
    return runCommand("SetStartStates", Json{{"states", Json{{"devices", devices}}}});
  }

  bool applyRecord(const Json& entry) {
    const std::string kind = entry.value("record", std::string());
    Document next = store_.document();
    if (kind == "scenario") {
      Json value = entry;
      value.erase("record");
      auto scenario = recordFromJson<Scenario>(value);
      if (!scenario) return defect(kind, messages_.t("editor.commands.badArgument", {{"arg", "events"}, {"command", kind}}));
      next.scenarios.push_back(std::move(*scenario));
    } else if (kind == "boardsFirst") {
      // The rails of the named boards first, in the order named, then every other in its order.
      std::vector<Rail> ordered;
      std::vector<Rail> rest = next.panel.rails;
      for (const Json& panel : entry.value("panels", Json::array())) {
        if (!panel.is_string()) continue;
        const auto moved = std::stable_partition(rest.begin(), rest.end(),
                                                 [&](const Rail& r) { return panelOf(r) == panel.get<std::string>(); });
        ordered.insert(ordered.end(), rest.begin(), moved);
        rest.erase(rest.begin(), moved);
      }
      ordered.insert(ordered.end(), rest.begin(), rest.end());
      next.panel.rails = std::move(ordered);
    } else if (kind == "automatic") {
      // The generator an ATS starts and how long it runs on after the grid is back are settings
      // of the switch's automatic section, which the property editor does not offer.
      const std::string id = entry.value("deviceId", std::string());
      Device* device = nullptr;
      for (Rail& rail : next.panel.rails) {
        for (Device& d : rail.devices) {
          if (d.id == id) device = &d;
        }
      }
      if (!device || !device->spec.automatic) return defect(kind, messages_.t("editor.commands.notFound.device"));
      const Json set = entry.value("set", Json::object());
      if (set.contains("startGenerator")) device->spec.automatic->startGenerator = set["startGenerator"].get<std::string>();
      if (set.contains("stopDelayS")) device->spec.automatic->stopDelayS = set["stopDelayS"].get<double>();
    } else {
      return defect(kind, std::string(editing::kScriptLineShape));
    }
    store_.relabel(std::move(next));
    return true;
  }

  const TemplateRecord& record_;
  const i18n::Messages& messages_;
  editing::CommandTexts commandTexts_;
  editing::CommandContext context_;
  std::string name_;
  editing::DocumentStore store_;
  TemplateBuild build_;
};

}  // namespace

TemplateBuild buildTemplateScript(const TemplateRecord& record, std::string_view script,
                                  const i18n::Messages& messages, const editing::ItemLookup& findItem) {
  return TemplateRun(record, messages, findItem).run(script);
}

TemplateBuild buildTemplate(std::string_view id, const i18n::Messages& messages) {
  const TemplateRecord* record = findTemplate(id);
  if (!record) {
    TemplateBuild unknown;
    unknown.error = messages.t("projects.templateDefects.unknownTemplate", {{"id", id}});
    return unknown;
  }
  return buildTemplateScript(*record, builtinTemplateFile(record->id + ".script"), messages);
}

std::shared_ptr<const TemplateBuild> TemplateCache::get(std::string_view id, const i18n::Messages& messages) {
  for (const auto& [key, build] : built_) {
    if (key == id) return build;
  }
  auto build = std::make_shared<const TemplateBuild>(buildTemplate(id, messages));
  built_.emplace_back(std::string(id), build);
  return build;
}

}  // namespace tarvel::templates
