// Projects opened by link: read, save when the link allows editing, and copy into one's own
// organisation. The slug is the only key; a private project answers as if it did not exist.
#include "api/fields.h"
#include "api/project_documents.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// The slug is an empty string when none is stored, and an empty author name becomes null; the
// organisation and project id are not part of this view.
Json sharedJson(const ProjectRecord& p) {
  Json o = Json::object();
  o["slug"] = p.publicSlug.value_or("");
  o["name"] = p.name;
  if (p.authorName.empty()) {
    o["author"] = nullptr;
  } else {
    o["author"] = p.authorName;
  }
  o["updated_at"] = p.updatedAt;
  o["can_edit"] = p.linkCanEdit;
  o["revision"] = p.revision;
  return o;
}

HttpResponse getShared(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = s.store.findSharedProject(c.param("slug"));
  if (!p) return errorReply(404, "Not found.");
  // The document is spliced in as its stored text.
  return rawJsonReply(200, dataEnvelope(writeWithRawMember(sharedJson(*p), "document", p->document)));
}

HttpResponse saveShared(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = s.store.findSharedProject(c.param("slug"));
  if (!p) return errorReply(404, "Not found.");
  // The edit permission is checked only after the slug has been found, so a private project still
  // answers 404.
  if (!p->linkCanEdit) return errorReply(403, "This link allows viewing only.");
  SaveAttempt attempt = saveOnRevision(s, c, *p);
  if (attempt.refusal) return *attempt.refusal;
  // The slug from the looked-up project is set on the saved record before rendering, so the reply
  // names the slug the request used.
  attempt.saved.publicSlug = p->publicSlug;
  return dataReply(sharedJson(attempt.saved));
}

HttpResponse remix(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> source = s.store.findSharedProject(c.param("slug"));
  if (!source) return errorReply(404, "Not found.");
  std::optional<Membership> target;
  // A non-empty org field picks that membership by slug; otherwise the personal organisation is
  // used, the last one if there are several; no match answers 404.
  if (std::optional<std::string> org = textField(c.body, "org"); org && !org->empty()) {
    target = s.store.membershipBySlug(c.user->id, *org);
    if (!target) return errorReply(404, "Not found.");
  } else {
    for (const Membership& m : s.store.membershipsOf(c.user->id)) {
      if (m.org.isPersonal) target = m;
    }
    if (!target) return errorReply(404, "Not found.");
  }
  // The caller's role in the target organisation must allow editing.
  if (!roleMay(target->role, Capability::Edit)) return errorReply(403, "This action is unauthorized.");
  // The source document is checked before it is copied.
  if (auto refusal = refuseUnreadableDocument(c, source->document)) return *refusal;
  ProjectRecord copy;
  copy.id = randomUuid();
  copy.orgId = target->org.id;
  copy.name = source->name;
  copy.document = source->document;
  copy.createdAt = isoFromMs(c.nowMs);
  ProjectRecord created = s.store.createProject(copy, c.user->id);
  Json data = Json::object();
  data["id"] = created.id;
  data["org"] = target->org.slug;
  // The reply gives only the new project's id and its organisation's slug, with 201.
  return dataReply(data, 201);
}

}  // namespace

void addSharingRoutes(Router& router, Services& s) {
  router.add("GET", "/api/p/{slug}", Access::Public,
             [&s](RequestContext& c) { return getShared(s, c); });
  // The route needs only View; whether the link allows editing is checked in saveShared through
  // linkCanEdit.
  router.addDocumentRoute("PUT", "/api/p/{slug}", Access::Public, Capability::View,
                          [&s](RequestContext& c) { return saveShared(s, c); });
  router.add("POST", "/api/p/{slug}/remix", Access::User,
             [&s](RequestContext& c) { return remix(s, c); });
}

}  // namespace tarvel::server
