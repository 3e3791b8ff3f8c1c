// JSON views of stored records (see views.h).
#include "api/views.h"

#include "http/replies.h"

namespace tarvel::server {

// role is the caller's role in this organisation, taken from the membership.
Json orgJson(const Membership& m) {
  Json o = Json::object();
  o["id"] = m.org.id;
  o["slug"] = m.org.slug;
  o["name"] = m.org.name;
  o["role"] = m.role;
  o["is_personal"] = m.org.isPersonal;
  return o;
}

Json userJson(const UserRecord& user, const std::vector<Membership>& memberships) {
  Json u = Json::object();
  u["id"] = user.id;
  u["name"] = user.name;
  u["email"] = user.email;
  // email_verified is true exactly when a verification time is stored.
  u["email_verified"] = user.emailVerifiedAt.has_value();
  u["locale"] = user.locale;
  // avatar_url, has_password and two_factor_enabled are fixed values here, not read from the
  // record.
  u["avatar_url"] = nullptr;
  u["has_password"] = true;
  u["two_factor_enabled"] = false;
  u["created_at"] = user.createdAt;
  Json orgs = Json::array();
  for (const Membership& m : memberships) orgs.push_back(orgJson(m));
  u["organizations"] = std::move(orgs);
  return u;
}

Json memberJson(const MemberRecord& m) {
  Json o = Json::object();
  o["user_id"] = m.userId;
  o["name"] = m.name;
  o["email"] = m.email;
  o["role"] = m.role;
  return o;
}

Json invitationJson(const InvitationRecord& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["email"] = r.email;
  o["role"] = r.role;
  o["expires_at"] = r.expiresAt;
  return o;
}

Json projectJson(const ProjectRecord& p) {
  Json o = Json::object();
  o["id"] = p.id;
  o["name"] = p.name;
  o["revision"] = p.revision;
  // schema_version is always 1.
  o["schema_version"] = 1;
  o["created_at"] = p.createdAt;
  o["updated_at"] = p.updatedAt;
  o["mcp_draft"] = p.mcpDraft;
  o["visibility"] = p.visibility;
  // A stored slug is shown only while the visibility is link; a private project keeps its slug in
  // the record but the client sees null.
  if (p.publicSlug && p.visibility == "link") {
    o["public_slug"] = *p.publicSlug;
  } else {
    o["public_slug"] = nullptr;
  }
  o["link_can_edit"] = p.linkCanEdit;
  return o;
}

// The stored document text is spliced in as the raw document member, then wrapped in a data
// envelope.
std::string projectWithDocumentEnvelope(const ProjectRecord& p) {
  return dataEnvelope(writeWithRawMember(projectJson(p), "document", p.document));
}

Json versionJson(const VersionRecord& v) {
  Json o = Json::object();
  o["id"] = v.id;
  o["revision"] = v.revision;
  o["name"] = v.name;
  o["saved_at"] = v.savedAt;
  // saved_by is null when the record has no saver.
  if (v.savedBy) {
    o["saved_by"] = *v.savedBy;
  } else {
    o["saved_by"] = nullptr;
  }
  return o;
}

Json templateJson(const TemplateRecord& t, bool forOwner) {
  Json o = Json::object();
  o["id"] = t.id;
  o["slug"] = t.slug;
  o["name"] = t.name;
  o["description"] = t.description;
  o["locale"] = t.locale;
  // The author appears only when the template allows showing it and a name exists.
  if (t.showAuthor && !t.authorName.empty()) {
    o["author"] = t.authorName;
  } else {
    o["author"] = nullptr;
  }
  if (t.projectType) {
    o["project_type"] = *t.projectType;
  } else {
    o["project_type"] = nullptr;
  }
  o["used_count"] = t.usedCount;
  o["created_at"] = t.createdAt;
  // status, show_author, project_id and reason are added only for the owner's view.
  if (forOwner) {
    o["status"] = t.status;
    o["show_author"] = t.showAuthor;
    // Its author's editor finds an earlier offer of the open project by it.
    if (t.projectId) {
      o["project_id"] = *t.projectId;
    } else {
      o["project_id"] = nullptr;
    }
    if (t.reason) {
      o["reason"] = *t.reason;
    } else {
      o["reason"] = nullptr;
    }
  }
  return o;
}

std::string templateText(const TemplateRecord& t, bool forOwner) {
  // A template with an empty document gets no document member at all, rather than an empty raw
  // value.
  if (t.document.empty()) return writeJson(templateJson(t, forOwner));
  return writeWithRawMember(templateJson(t, forOwner), "document", t.document);
}

Json libraryItemJson(const LibraryItem& item) {
  // The item's stored data is parsed and its members are merged into the reply, except id and
  // name, which always come from the record. Data that does not parse or is not an object adds
  // nothing. created_at and updated_at are written last, so they override any such members in the
  // data.
  JsonParseResult parsed = parseJson(item.data);
  Json o = Json::object();
  o["id"] = item.id;
  o["name"] = item.name;
  if (parsed.ok && parsed.value.is_object()) {
    for (auto it = parsed.value.begin(); it != parsed.value.end(); ++it) {
      if (it.key() == "id" || it.key() == "name") continue;
      o[it.key()] = it.value();
    }
  }
  o["created_at"] = item.createdAt;
  o["updated_at"] = item.updatedAt;
  return o;
}

}  // namespace tarvel::server
