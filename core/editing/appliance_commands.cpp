// Commands on appliances (see appliance_commands.h).
#include "editing/appliance_commands.h"

#include <cmath>
#include <utility>

#include "catalog/catalog_records.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Linear lookups by id that return the first match or null. applianceIn gives a mutable pointer
// into the copied document that apply edits.
const Appliance* applianceOf(const Document& d, const std::string& id) {
  for (const auto& a : d.appliances) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

Appliance* applianceIn(Document& d, const std::string& id) {
  for (auto& a : d.appliances) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const Fixture* fixtureOf(const Document& d, const std::string& id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// True only for a present, finite value; absent, NaN and infinite values fail.
bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

}  // namespace

// ---- PlugAppliance ----

PlugAppliance::PlugAppliance(const CommandTexts& texts, CatalogEntry item, std::string fixtureId)
    : Command(texts.t("commands.appliance.plug", {{"name", displayName(item, texts.language())}})),
      texts_(texts),
      item_(std::move(item)),
      fixtureId_(std::move(fixtureId)) {}

CommandResult PlugAppliance::validate(const Document& d) const {
  // The entry must be an appliance and must build into one for this fixture. The trial build
  // passes false for the lamp flag, since only its success matters here.
  if (item_.kind != "appliance" || !newApplianceFromEntry(d, item_, fixtureId_, false).ok) {
    return refuse(texts_.t("commands.appliance.notAppliance"));
  }
  // A socket device is accepted before the fixture lookup, so its id need not name a fixture.
  if (isSocketDevice(d, fixtureId_)) return CommandResult::success();
  const Fixture* f = fixtureOf(d, fixtureId_);
  if (!f) return refuse(texts_.t("commands.notFound.socket"));
  // Any fixture kind other than a switch accepts the appliance, lights included.
  if (f->kind == "switch") return refuse(texts_.t("commands.appliance.notIntoSwitch"));
  return CommandResult::success();
}

Document PlugAppliance::apply(const Document& d) const {
  Document next = d;
  // apply works on a copy. f is null when fixtureId_ names a socket device, which then counts as
  // not a light.
  const Fixture* f = fixtureOf(d, fixtureId_);
  // A lamp in a light fitting burns as soon as the light is switched on; a socket's load waits.
  NewAppliance made = newApplianceFromEntry(d, item_, fixtureId_, f && f->kind == "light");
  // A build that fails at apply time leaves the copy unchanged.
  if (made.ok) next.appliances.push_back(std::move(made.appliance));
  return next;
}

// The id is derived from the entry's slug against the document as it stands, before apply adds the
// appliance.
std::optional<std::string> PlugAppliance::idFor(const Document& d) const {
  return nextApplianceId(d, item_.slug);
}

// ---- MoveAppliance ----

MoveAppliance::MoveAppliance(const CommandTexts& texts, std::string applianceId, std::string fixtureId)
    : Command(texts.t("commands.appliance.move", {{"id", applianceId}})),
      texts_(texts),
      applianceId_(std::move(applianceId)),
      fixtureId_(std::move(fixtureId)) {}

CommandResult MoveAppliance::validate(const Document& d) const {
  const Appliance* a = applianceOf(d, applianceId_);
  if (!a) return refuse(texts_.t("commands.notFound.appliance"));
  const Fixture* f = fixtureOf(d, fixtureId_);
  // Unlike plugging in, a move accepts only socket devices and outlet fixtures, so an appliance
  // cannot be moved into a light fitting.
  if (!isSocketDevice(d, fixtureId_) && !(f && f->kind == "outlet")) return refuse(texts_.t("commands.notFound.socket"));
  // Moving an appliance to the fixture it is already on is refused rather than recorded as an
  // empty change.
  if (a->fixtureId == fixtureId_) return refuse(texts_.t("commands.appliance.alreadyThere"));
  return CommandResult::success();
}

Document MoveAppliance::apply(const Document& d) const {
  Document next = d;
  // If the appliance is missing by the time apply runs, the copy is returned unchanged.
  if (Appliance* a = applianceIn(next, applianceId_)) a->fixtureId = fixtureId_;
  return next;
}

// ---- RemoveAppliance ----

RemoveAppliance::RemoveAppliance(const CommandTexts& texts, std::string applianceId)
    : Command(texts.t("commands.appliance.remove", {{"id", applianceId}})),
      texts_(texts),
      applianceId_(std::move(applianceId)) {}

CommandResult RemoveAppliance::validate(const Document& d) const {
  if (!applianceOf(d, applianceId_)) return refuse(texts_.t("commands.notFound.appliance"));
  return CommandResult::success();
}

Document RemoveAppliance::apply(const Document& d) const {
  Document next = d;
  // erase_if removes every appliance with this id, not only the first.
  std::erase_if(next.appliances, [&](const Appliance& a) { return a.id == applianceId_; });
  return next;
}

// ---- SetApplianceProfile ----

SetApplianceProfile::SetApplianceProfile(const CommandTexts& texts, std::string applianceId, AppliancePatch patch)
    : Command(texts.t("commands.appliance.profile", {{"id", applianceId}})),
      texts_(texts),
      applianceId_(std::move(applianceId)),
      patch_(std::move(patch)) {}

CommandResult SetApplianceProfile::validate(const Document& d) const {
  if (!applianceOf(d, applianceId_)) return refuse(texts_.t("commands.notFound.appliance"));
  // A patch without a profile only touches the critical flag, which needs no check.
  if (!patch_.profile) return CommandResult::success();
  const ApplianceProfile& p = *patch_.profile;
  if (p.type == "cycle") {
    // A cycle needs a finite onS above 0 and a finite offS of 0 or more, whose sum fits within
    // kSecondsPerDay.
    if (!finite(p.onS) || !finite(p.offS) || !(*p.onS > 0) || !(*p.offS >= 0) || *p.onS + *p.offS > kSecondsPerDay) {
      return refuse(texts_.t("commands.appliance.cycle"));
    }
  } else if (p.type == "ramp") {
    // A ramp needs a peak power in (0, kMaxRampPeakW] and a peak time in (0, kSecondsPerDay].
    if (!finite(p.peakW) || !finite(p.peakS) || !(*p.peakW > 0 && *p.peakW <= kMaxRampPeakW) ||
        !(*p.peakS > 0 && *p.peakS <= kSecondsPerDay)) {
      return refuse(texts_.t("commands.appliance.ramp"));
    }
  } else if (p.type == "schedule") {
    if (!p.windows || p.windows->empty()) return refuse(texts_.t("commands.appliance.scheduleEmpty"));
    for (const auto& w : *p.windows) {
      // Each window starts in [0, day) and ends in [0, day], and its two ends must differ. A given
      // power must be finite and not negative. A window that ends before it starts, such as fromS
      // 2 and toS 1, passes.
      const bool ok = std::isfinite(w.fromS) && std::isfinite(w.toS) && w.fromS >= 0 && w.fromS < kSecondsPerDay &&
                      w.toS >= 0 && w.toS <= kSecondsPerDay && w.fromS != w.toS &&
                      (!w.powerW || (std::isfinite(*w.powerW) && *w.powerW >= 0));
      if (!ok) return refuse(texts_.t("commands.appliance.scheduleWindow"));
    }
  }
  // Other types, "constant" included, pass unchecked.
  return CommandResult::success();
}

Document SetApplianceProfile::apply(const Document& d) const {
  Document next = d;
  Appliance* a = applianceIn(next, applianceId_);
  if (!a) return next;
  if (patch_.profile) {
    if (patch_.profile->type == "constant") {
      // A constant profile is stored as no profile at all.
      a->profile.reset();
    } else {
      // Only the fields of its type: a cycle keeps no stale schedule windows.
      ApplianceProfile p;
      p.type = patch_.profile->type;
      if (p.type == "cycle") {
        p.onS = patch_.profile->onS;
        p.offS = patch_.profile->offS;
      } else if (p.type == "schedule") {
        p.windows = patch_.profile->windows;
      } else if (p.type == "ramp") {
        p.peakW = patch_.profile->peakW;
        p.peakS = patch_.profile->peakS;
      }
      // A type not named above is stored with only its type set.
      a->profile = std::move(p);
    }
  }
  if (patch_.critical) {
    // False is stored by removing the flag, not by keeping an explicit false; a patch without
    // critical leaves the flag alone.
    if (*patch_.critical) a->critical = true;
    else a->critical.reset();
  }
  return next;
}

// ---- SetApplianceLook ----

namespace {
// Whitespace in the name is collapsed once, in the constructor, so validate and apply see the same
// text.
ApplianceLook cleaned(ApplianceLook look) {
  if (look.name) look.name = collapseWhitespace(*look.name);
  return look;
}
}  // namespace

SetApplianceLook::SetApplianceLook(const CommandTexts& texts, std::string applianceId, ApplianceLook look)
    : Command(texts.t("commands.appliance.look", {{"id", applianceId}})),
      texts_(texts),
      applianceId_(std::move(applianceId)),
      look_(cleaned(std::move(look))) {}

CommandResult SetApplianceLook::validate(const Document& d) const {
  const Appliance* a = applianceOf(d, applianceId_);
  if (!a) return refuse(texts_.t("commands.notFound.appliance"));
  // The length limit is measured with textLength, not in bytes.
  if (look_.name && textLength(*look_.name) > kMaxApplianceName) {
    return refuse(texts_.t("commands.appliance.nameMax", {{"max", kMaxApplianceName}}));
  }
  // An empty name clears the stored name, which is refused for appliances whose catalogRef is
  // "custom".
  if (look_.name && look_.name->empty() && a->catalogRef == "custom") {
    return refuse(texts_.t("commands.appliance.nameRequired"));
  }
  // An empty icon means no icon, so it compares equal to an absent one.
  const std::optional<std::string> icon = look_.icon && !look_.icon->empty() ? look_.icon : std::nullopt;
  // The name counts as unchanged when not given, when empty while no name is stored, or when equal
  // to the stored name. The icon counts as unchanged when not given or equal. A look that changes
  // neither is refused.
  const bool nameSame = !look_.name || (look_.name->empty() ? !a->name : a->name == *look_.name);
  const bool iconSame = !look_.iconGiven || a->icon == icon;
  if (nameSame && iconSame) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetApplianceLook::apply(const Document& d) const {
  Document next = d;
  Appliance* a = applianceIn(next, applianceId_);
  if (!a) return next;
  if (look_.name) {
    if (look_.name->empty()) a->name.reset();
    else a->name = *look_.name;
  }
  // iconGiven separates leaving the icon alone from clearing it: an icon that is given but empty
  // or absent resets the stored one.
  if (look_.iconGiven) {
    if (look_.icon && !look_.icon->empty()) a->icon = look_.icon;
    else a->icon.reset();
  }
  return next;
}

}  // namespace tarvel::editing
