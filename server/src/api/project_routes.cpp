// Project routes of an organisation: list, create, read, save with revisions, delete, history
// and restore, and the link-sharing switch.
#include "api/fields.h"
#include "api/project_documents.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// Upper bound passed to the store for one history listing; the count the store reports back as
// hidden is forwarded unchanged as meta.hidden.
constexpr int kVersionListLimit = 200;

// Looks up the {id} path parameter inside the caller's organisation only, so an id that belongs to
// another organisation is not found and callers answer 404. withDocument decides whether the
// stored document text is loaded; only the routes that return the document ask for it.
// c.membership is dereferenced without a check, and every route that calls this is registered with
// Access::Member.
std::optional<ProjectRecord> projectOf(Services& s, RequestContext& c, bool withDocument) {
  return s.store.findProject(c.membership->org.id, c.param("id"), withDocument);
}

HttpResponse listProjects(Services& s, RequestContext& c) {
  Json list = Json::array();
  std::vector<ProjectRecord> projects = s.store.listProjects(c.membership->org.id);
  for (const ProjectRecord& p : projects) list.push_back(projectJson(p));
  Json meta = Json::object();
  // total is the number of records in this reply.
  meta["total"] = projects.size();
  return dataReply(list, meta);
}

HttpResponse createProject(Services& s, RequestContext& c) {
  // readDocumentField yields either a ready refusal reply or the document text; a refusal is
  // returned before any record is built or stored.
  DocumentInput document = readDocumentField(c);
  if (document.refusal) return *document.refusal;
  ProjectRecord p;
  p.id = randomUuid();
  p.orgId = c.membership->org.id;
  // The name is taken from the body and the document, with "Project" passed as the fallback.
  p.name = projectName(c.body, document, "Project");
  p.document = std::move(document.text);
  p.createdAt = isoFromMs(c.nowMs);
  // The record the store returns is echoed, not p, so any fields the store fills in on creation
  // appear in the 201 reply.
  ProjectRecord created = s.store.createProject(p, c.user->id);
  return rawJsonReply(201, projectWithDocumentEnvelope(created));
}

HttpResponse getProject(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = projectOf(s, c, true);
  if (!p) return errorReply(404, "Not found.");
  return rawJsonReply(200, projectWithDocumentEnvelope(*p));
}

HttpResponse saveProject(Services& s, RequestContext& c) {
  // Loaded without its document: the new document comes from the request through saveOnRevision,
  // and the reply is projectJson, which carries no document.
  std::optional<ProjectRecord> p = projectOf(s, c, false);
  if (!p) return errorReply(404, "Not found.");
  SaveAttempt attempt = saveOnRevision(s, c, *p);
  if (attempt.refusal) return *attempt.refusal;
  return dataReply(projectJson(attempt.saved));
}

HttpResponse deleteProject(Services& s, RequestContext& c) {
  // Deletion is scoped to the organisation as well; false means nothing matched and becomes 404.
  if (!s.store.deleteProject(c.membership->org.id, c.param("id"))) {
    return errorReply(404, "Not found.");
  }
  return noContentReply();
}

HttpResponse listVersions(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = projectOf(s, c, false);
  if (!p) return errorReply(404, "Not found.");
  // The cast comes before the multiplication so it runs in 64 bits: with historyDays 30 the
  // product is 30 * 86400 * 1000 = 2,592,000,000 ms, which is more than a 32-bit int holds.
  int64_t sinceMs = c.nowMs - static_cast<int64_t>(s.settings.historyDays) * 86400 * 1000;
  VersionList versions = s.store.listVersions(p->id, isoFromMs(sinceMs), kVersionListLimit);
  Json list = Json::array();
  for (const VersionRecord& v : versions.versions) list.push_back(versionJson(v));
  Json meta = Json::object();
  meta["hidden"] = versions.hidden;
  meta["history_days"] = s.settings.historyDays;
  return dataReply(list, meta);
}

// A version parameter that is not an integer gives nullopt, so "abc" answers 404 just like a
// missing version; the lookup also passes p.id along with the version id.
std::optional<VersionRecord> versionOf(Services& s, const ProjectRecord& p, const std::string& v) {
  std::optional<int64_t> id = integerParam(v);
  if (!id) return std::nullopt;
  return s.store.findVersion(p.id, *id);
}

HttpResponse getVersion(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = projectOf(s, c, false);
  if (!p) return errorReply(404, "Not found.");
  std::optional<VersionRecord> v = versionOf(s, *p, c.param("v"));
  if (!v) return errorReply(404, "Not found.");
  // The stored document is spliced in as raw text rather than parsed and re-serialised.
  return rawJsonReply(200, dataEnvelope(writeWithRawMember(versionJson(*v), "document", v->document)));
}

HttpResponse restoreVersion(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = projectOf(s, c, false);
  if (!p) return errorReply(404, "Not found.");
  std::optional<VersionRecord> v = versionOf(s, *p, c.param("v"));
  if (!v) return errorReply(404, "Not found.");
  // An absent If-Match gives 428 and one that names no revision gives 400, so a restore always
  // states the revision it expects, e.g. "7".
  std::string header = c.request.header("if-match");
  if (header.empty()) {
    return errorReply(428, "Restoring needs an If-Match header with the project's revision.");
  }
  std::optional<int64_t> expected = ifMatchRevision(header);
  if (!expected) return errorReply(400, "The If-Match header must name a revision, as in \"7\".");
  // The version's stored document is checked before it is written back as the current one.
  if (auto refusal = refuseUnreadableDocument(c, v->document)) return *refusal;
  // A restore is always its own version, never folded into the last edits, so that what it
  // replaced stays in the history.
  SaveResult result = s.store.saveProject(p->id, *expected, v->name, v->document, c.user->id,
                                          c.nowMs, 0);
  // A conflict reply carries the project's current revision, which the client can send in its next
  // If-Match.
  if (result.outcome == SaveOutcome::Conflict) return conflictReply(result.project.revision);
  if (result.outcome == SaveOutcome::NotFound) return errorReply(404, "Not found.");
  // The project is read again with its document so the reply shows the restored content and the
  // new revision; if it is gone by then the answer is 404.
  std::optional<ProjectRecord> restored = projectOf(s, c, true);
  if (!restored) return errorReply(404, "Not found.");
  return rawJsonReply(200, projectWithDocumentEnvelope(*restored));
}

HttpResponse setVisibility(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> p = projectOf(s, c, false);
  if (!p) return errorReply(404, "Not found.");
  // When the body has no visibility the current one is kept; any value other than private or link
  // is refused with a field error.
  std::string visibility = textField(c.body, "visibility").value_or(p->visibility);
  if (visibility != "private" && visibility != "link") {
    FieldErrors errors;
    errors.add("visibility", "The visibility must be private or link.");
    return validationReply(errors);
  }
  // reissue defaults to false; can_edit stays nullopt when absent and is passed to the store as
  // such.
  bool reissue = boolField(c.body, "reissue").value_or(false);
  std::optional<bool> canEdit = boolField(c.body, "can_edit");
  ProjectRecord updated = s.store.setVisibility(p->id, visibility, reissue, canEdit);
  Json data = Json::object();
  data["visibility"] = updated.visibility;
  // The slug is only shown while the visibility is link, the same rule projectJson applies.
  if (updated.visibility == "link" && updated.publicSlug) {
    data["public_slug"] = *updated.publicSlug;
  } else {
    data["public_slug"] = nullptr;
  }
  data["link_can_edit"] = updated.linkCanEdit;
  return dataReply(data);
}

}  // namespace

// All routes sit under one organisation's project path and need membership; the capability varies
// by method (View to read, Edit to write or restore, Delete to delete). Document-carrying routes
// go through addDocumentRoute, which takes no explicit body limit here, while the others use
// kFormBodyLimit.
void addProjectRoutes(Router& router, Services& s) {
  const std::string base = "/api/orgs/{org}/projects";
  router.add("GET", base, Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return listProjects(s, c); });
  router.addDocumentRoute("POST", base, Access::Member, Capability::Edit,
                          [&s](RequestContext& c) { return createProject(s, c); });
  router.add("GET", base + "/{id}", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return getProject(s, c); });
  router.addDocumentRoute("PUT", base + "/{id}", Access::Member, Capability::Edit,
                          [&s](RequestContext& c) { return saveProject(s, c); });
  router.add("DELETE", base + "/{id}", Access::Member, Capability::Delete, kFormBodyLimit,
             [&s](RequestContext& c) { return deleteProject(s, c); });
  router.add("GET", base + "/{id}/versions", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return listVersions(s, c); });
  router.add("GET", base + "/{id}/versions/{v}", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return getVersion(s, c); });
  router.add("POST", base + "/{id}/versions/{v}/restore", Access::Member, Capability::Edit,
             kFormBodyLimit, [&s](RequestContext& c) { return restoreVersion(s, c); });
  router.add("PATCH", base + "/{id}/visibility", Access::Member, Capability::Edit, kFormBodyLimit,
             [&s](RequestContext& c) { return setVisibility(s, c); });
}

}  // namespace tarvel::server
