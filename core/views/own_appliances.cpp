// The own-appliance dialog's rules (see own_appliances.h).
#include "views/own_appliances.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalog/catalog_entry.h"
#include "document/record_json.h"
#include "editing/text_rules.h"
#include "outputs/label_cells.h"

namespace tarvel::views {
namespace {

// A form's number, or `fallback` when it is none (absent, null, text, not finite).
double ownFormNumber(const Json& form, const char* key, double fallback) {
  const auto it = form.find(key);
  // A boolean also falls back here, since the JSON library does not count it as a number; for
  // example "powerW": "100" as text and "powerW": true both give `fallback`.
  if (it == form.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? v : fallback;
}

// A member's address inside `v`, or null when `v` is not an object, lacks `key` or holds null
// there. Callers still check the type, and the pointer stays valid only while `v` lives.
const Json* ownFormMember(const Json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() || it->is_null() ? nullptr : &*it;
}

// The fields a form takes from an appliance's settings (catalog spec or placed record).
Json ownFormFromSettings(const std::string& name, const std::string& icon, const Json& s) {
  // Multiplier and duration sit in a nested "inrush" object; without one the form shows multiplier
  // 1 and 0 ms, meaning no inrush.
  const Json* inrush = ownFormMember(s, "inrush");
  Json form = {{"name", name},
               {"icon", icon},
               {"powerW", ownFormNumber(s, "powerW", 0)},
               {"powerFactor", ownFormNumber(s, "powerFactor", 1)},
               {"inrushMultiplier", inrush ? ownFormNumber(*inrush, "multiplier", 1) : 1.0},
               {"inrushMs", inrush ? ownFormNumber(*inrush, "ms", 0) : 0.0}};
  const Json* critical = ownFormMember(s, "critical");
  // Only a real boolean true counts, so "true" as text or the number 1 leaves the box unticked.
  form["critical"] = critical && critical->is_boolean() && critical->get<bool>();
  if (const Json* profile = ownFormMember(s, "profile"); profile && profile->is_object()) form["profile"] = *profile;
  return form;
}

// The spec's own icon when it is a string; otherwise the icon outputs::applianceIcon chooses for a
// bare appliance whose catalogRef is the slug.
std::string ownIconOf(const Json& spec, const std::string& slug) {
  if (const Json* icon = ownFormMember(spec, "icon"); icon && icon->is_string()) return icon->get<std::string>();
  Appliance probe;
  probe.catalogRef = slug;
  return outputs::applianceIcon(probe);
}

}  // namespace

Json ownApplianceStarters(const Catalog& catalog, const i18n::Messages& messages) {
  std::vector<Json> list;
  for (const CatalogEntry& e : catalog.entries()) {
    // Only "appliance" entries can be starters; every other kind is skipped.
    if (e.kind != "appliance") continue;
    Json form = ownFormFromSettings(displayName(e, messages.locale()), ownIconOf(e.spec, e.slug), e.spec);
    form["slug"] = e.slug;
    list.push_back(std::move(form));
  }
  // Sorted by the localised names as plain string comparison; stable_sort keeps catalog order
  // between equal names.
  std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });
  Json out = Json::array();
  for (Json& j : list) out.push_back(std::move(j));
  return out;
}

Json ownApplianceIcons(const i18n::Messages& messages) {
  Json out = Json::array();
  for (std::string_view icon : outputs::labelIconNames()) {
    // Each title comes from the message "labels.icons.<icon>" in the interface language.
    out.push_back({{"icon", std::string(icon)}, {"title", messages.t("labels.icons." + std::string(icon))}});
  }
  return out;
}

Json ownApplianceRecord(const Json& form, const i18n::Messages& messages) {
  // A form that is not an object counts as empty, so it fails on the missing name.
  const Json f = form.is_object() ? form : Json::object();
  const Json* given = ownFormMember(f, "name");
  // A name that is absent or not text becomes "", which then fails as required.
  const std::string name = editing::collapseWhitespace(given && given->is_string() ? given->get<std::string>() : "");
  const std::size_t length = editing::textLength(name);
  // An empty name gives nameRequired; a 61-character name gives nameMax with max 60.
  if (length < 1 || length > kOwnApplianceNameMax) {
    return {{"ok", false},
            {"field", "name"},
            {"reason", length < 1 ? messages.t("editor.commands.appliance.nameRequired")
                                  : messages.t("editor.commands.appliance.nameMax", {{"max", kOwnApplianceNameMax}})}};
  }
  const Json* icon = ownFormMember(f, "icon");
  // Rounded before clamping: 0.4 W rounds to 0 and clamps to 1 W, and 70000 W clamps to 50000 W.
  // The power factor is clamped without rounding.
  const double power = std::clamp(std::round(ownFormNumber(f, "powerW", kOwnAppliancePowerMinW)),
                                  kOwnAppliancePowerMinW, kOwnAppliancePowerMaxW);
  const double pf = std::clamp(ownFormNumber(f, "powerFactor", kOwnAppliancePowerFactorMin),
                               kOwnAppliancePowerFactorMin, kOwnAppliancePowerFactorMax);
  const double multiplier = std::clamp(ownFormNumber(f, "inrushMultiplier", kOwnApplianceInrushMin),
                                       kOwnApplianceInrushMin, kOwnApplianceInrushMax);
  const double ms = std::clamp(std::round(ownFormNumber(f, "inrushMs", 0)), 0.0, kOwnApplianceInrushMsMax);
  // The spec always carries an inrush object, even at multiplier 1 and 0 ms.
  Json spec = {{"powerW", power}, {"powerFactor", pf}, {"inrush", {{"multiplier", multiplier}, {"ms", ms}}}};
  if (const Json* profile = ownFormMember(f, "profile"); profile && profile->is_object()) spec["profile"] = *profile;
  // A critical flag that is false or not a boolean is left out of the spec altogether.
  if (const Json* critical = ownFormMember(f, "critical"); critical && critical->is_boolean() && critical->get<bool>()) {
    spec["critical"] = true;
  }
  Json record = {{"name", name},
                 {"icon", icon && icon->is_string() && !icon->get_ref<const std::string&>().empty() ? *icon : Json("plug")},
                 {"spec", std::move(spec)}};
  return {{"ok", true}, {"record", std::move(record)}};
}

Json ownApplianceFormOf(const Document& document, std::string_view applianceId, const Catalog& catalog,
                        const i18n::Messages& messages) {
  for (const Appliance& a : document.appliances) {
    if (a.id != applianceId) continue;
    std::string name = a.name.value_or("");
    // With no own name, the catalog entry's display name is used, or the id when catalogRef finds
    // no entry.
    if (name.empty()) {
      const CatalogEntry* e = catalog.find(a.catalogRef);
      name = e ? displayName(*e, messages.locale()) : a.id;
    }
    // The parameters are read from the appliance's serialised record, so the dialog sees what the
    // document stores.
    return ownFormFromSettings(name, outputs::applianceIcon(a), recordToJson(a));
  }
  // The first appliance with the id answers; with no match the result is JSON null.
  return nullptr;
}

}  // namespace tarvel::views
