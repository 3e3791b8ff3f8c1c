// Community templates: the public gallery and its search, one's own submissions, offering a
// project (verified e-mail only), taking a submission back and counting uses.
#include "api/fields.h"
#include "api/project_documents.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// The gallery search returns at most this many templates; the owner's own list below has no such
// cap.
constexpr int kGalleryLimit = 60;

// The fixed words of the routes under /api/community/templates/.
bool isRouteWord(const std::string& slug) { return slug == "mine" || slug == "used"; }

// Builds the {"data":[...]} envelope by joining each record's already-serialised text with commas,
// so the records are never parsed back into Json; forOwner applies to every record in the list
// alike.
std::string listEnvelope(const std::vector<TemplateRecord>& records, bool forOwner) {
  std::string out = "{\"data\":[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) out.push_back(',');
    out += templateText(records[i], forOwner);
  }
  out += "]}";
  return out;
}

// A missing q becomes an empty string; the text is trimmed and then cut to 100 characters (code
// points, not bytes) before the store search.
HttpResponse gallery(Services& s, RequestContext& c) {
  std::string q = trimmed(c.request.queryValue("q").value_or(""));
  q = truncateChars(q, 100);
  return rawJsonReply(200, listEnvelope(s.store.searchTemplates(q, kGalleryLimit), false));
}

// Registered with Access::User, which is why c.user is dereferenced here without a check.
HttpResponse mine(Services& s, RequestContext& c) {
  return rawJsonReply(200, listEnvelope(s.store.templatesOf(c.user->id), true));
}

// A template that is not approved answers 404 rather than 403 to anyone but its owner, so its
// existence is not shown; a guest without c.user is never the owner. The same owner flag selects
// the owner's view of the text.
HttpResponse getTemplate(Services& s, RequestContext& c) {
  std::optional<TemplateRecord> t = s.store.findTemplate(c.param("slug"));
  bool owner = t && c.user && t->userId == c.user->id;
  if (!t || (t->status != "approved" && !owner)) return errorReply(404, "Not found.");
  return rawJsonReply(200, dataEnvelope(templateText(*t, owner)));
}

// A non-numeric id and a withdraw the store refuses for this user both give the same 404.
HttpResponse withdraw(Services& s, RequestContext& c) {
  std::optional<int64_t> id = integerParam(c.param("id"));
  if (!id || !s.store.withdrawTemplate(c.user->id, *id)) return errorReply(404, "Not found.");
  return noContentReply();
}

HttpResponse used(Services& s, RequestContext& c) {
  // Once per account or browser session: one guest repeating the call counts once.
  std::string asker = s.guard.askerKey(c);
  // An empty asker key is answered with 419, the CSRF status, instead of counting an unidentified
  // use.
  if (asker.empty()) return errorReply(419, "CSRF token mismatch.");
  if (!s.store.markTemplateUsed(c.param("slug"), asker)) return errorReply(404, "Not found.");
  return noContentReply();
}

HttpResponse publish(Services& s, RequestContext& c) {
  // Checks run in this order: verified e-mail, then the project within the membership's org, then
  // the fields, then the document; the first failure is returned.
  if (!c.user->emailVerifiedAt) return errorReply(403, "Your email address is not verified.");
  std::optional<ProjectRecord> p = s.store.findProject(c.membership->org.id, c.param("id"), true);
  if (!p) return errorReply(404, "Not found.");
  FieldErrors errors;
  std::optional<std::string> name = requiredName(c.body, "name", 120, errors);
  // The minimum is checked only when requiredName succeeded, so an empty name gets just the
  // "required" message and not both.
  if (name && textLength(*name) < 3) errors.add("name", "The name must be at least 3 characters.");
  std::string description = trimmed(textField(c.body, "description").value_or(""));
  if (textLength(description) > 1000) {
    errors.add("description", "The description must not be greater than 1000 characters.");
  }
  if (!errors.empty()) return validationReply(errors);
  // A missing or unsupported locale falls back to the user's own locale.
  std::string locale = textField(c.body, "locale").value_or(c.user->locale);
  if (!knownLocale(locale)) locale = c.user->locale;

  TemplateRecord t;
  // Example: the name "Mine" slugifies to "mine", the same as the /mine route, so it becomes
  // "mine-template".
  t.slug = slugify(*name, "template");
  // A slug equal to a word of the gallery's routes could never be opened by its link.
  if (isRouteWord(t.slug)) t.slug += "-template";
  t.projectId = p->id;
  t.userId = c.user->id;
  t.name = *name;
  t.description = description;
  t.locale = locale;
  t.showAuthor = boolField(c.body, "show_author").value_or(false);
  t.authorName = c.user->name;
  if (auto refusal = refuseUnreadableDocument(c, p->document)) return *refusal;
  t.document = p->document;
  // projectType is taken from the document's meta object only when the document parses as an
  // object whose meta is also an object; otherwise it stays unset and publishing still goes ahead.
  JsonParseResult parsed = parseJson(p->document);
  if (parsed.ok && parsed.value.is_object()) {
    auto meta = parsed.value.find("meta");
    if (meta != parsed.value.end() && meta->is_object()) {
      t.projectType = textField(*meta, "projectType");
    }
  }
  t.createdAt = isoFromMs(c.nowMs);
  TemplateRecord created = s.store.createTemplate(t);
  // The reply is built from the record createTemplate returns, not from t, and always in the
  // owner's view.
  return rawJsonReply(201, dataEnvelope(writeJson(templateJson(created, true))));
}

}  // namespace

void addCommunityRoutes(Router& router, Services& s) {
  const std::string base = "/api/community/templates";
  router.add("GET", base, Access::Public, [&s](RequestContext& c) { return gallery(s, c); });
  router.add("GET", base + "/mine", Access::User, [&s](RequestContext& c) { return mine(s, c); });
  router.add("GET", base + "/{slug}", Access::Public,
             [&s](RequestContext& c) { return getTemplate(s, c); });
  // Withdrawal addresses a template by its numeric record id, while viewing and counting uses
  // address it by slug.
  router.add("DELETE", base + "/{id}", Access::User,
             [&s](RequestContext& c) { return withdraw(s, c); });
  router.add("POST", base + "/{slug}/used", Access::Public,
             [&s](RequestContext& c) { return used(s, c); });
  router.add("POST", "/api/orgs/{org}/projects/{id}/template", Access::Member, Capability::Edit,
             kFormBodyLimit, [&s](RequestContext& c) { return publish(s, c); });
}

}  // namespace tarvel::server
