// The user's own appliances as the own-appliance dialog edits them: the catalog appliances a new
// one may start from, the icons it may take, the record a submitted form makes (cleaned and
// clamped here, so that what the service keeps is always placeable) and the form a placed
// appliance fills ("Save to My appliances").
#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// The bounds a saved appliance is held to.
inline constexpr double kOwnAppliancePowerMinW = 1;
inline constexpr double kOwnAppliancePowerMaxW = 50000;
inline constexpr double kOwnAppliancePowerFactorMin = 0.3;
inline constexpr double kOwnAppliancePowerFactorMax = 1;
inline constexpr double kOwnApplianceInrushMin = 1;
inline constexpr double kOwnApplianceInrushMax = 15;
inline constexpr double kOwnApplianceInrushMsMax = 10000;
inline constexpr std::size_t kOwnApplianceNameMax = 60;

// Every catalog appliance sorted by its name in the interface language, as a form would take it:
// [{slug, name, icon, powerW, powerFactor, inrushMultiplier, inrushMs, critical, profile?}].
Json ownApplianceStarters(const Catalog& catalog, const i18n::Messages& messages);

// The icon picker's choices: [{icon, title}] over the label icon set.
Json ownApplianceIcons(const i18n::Messages& messages);

// A submitted form {name, icon, powerW, powerFactor, inrushMultiplier, inrushMs, profile?,
// critical?} as the service record {name, icon, spec}: the name with its spaces collapsed (1 to 60
// characters, else {ok: false, field: "name", reason}); power rounded and clamped to 1–50 000 W,
// power factor to 0.3–1, inrush multiplier to 1–15, inrush duration rounded to 0–10 000 ms, each
// at its lower bound when it is not a number; the profile when it is one; critical only when true.
// Answers {ok: true, record}.
Json ownApplianceRecord(const Json& form, const i18n::Messages& messages);

// The form a placed appliance fills: its name (or its catalog name), icon, parameters, profile
// and critical flag; null when there is no such appliance.
Json ownApplianceFormOf(const Document& document, std::string_view applianceId, const Catalog& catalog,
                        const i18n::Messages& messages);

}  // namespace tarvel::views
