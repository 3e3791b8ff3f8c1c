// Organisation routes: create and delete organisations, members and their roles, invitations.
#include "api/fields.h"
#include "api/mail_rules.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// Seven days in seconds (7 × 24 × 3600 = 604800). invite adds it to nowS for the stored expiry,
// which acceptInvitation compares against nowS, and the mail's "valid for 7 days" states the same
// span.
constexpr int64_t kInvitationLifetimeS = 7 * 24 * 3600;

// These are the only roles that invite and changeRole accept. "owner" is not among them, so
// neither route can hand out ownership, and any other text, including an empty one, is refused.
bool assignableRole(const std::string& role) {
  return role == "admin" || role == "editor" || role == "viewer";
}

// The name is required and at most 255 characters. The reply builds the membership by hand with
// role "owner" instead of reading it back from the store.
HttpResponse createOrg(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> name = requiredName(c.body, "name", 255, errors);
  if (!errors.empty()) return validationReply(errors);
  OrgRecord org = s.store.createOrganization(*name, slugify(*name, "team"), false, c.user->id,
                                             isoFromMs(c.nowMs));
  return dataReply(orgJson(Membership{org, "owner"}), 201);
}

HttpResponse deleteOrg(Services& s, RequestContext& c) {
  // This is a 422 rather than a 403: the route has already checked ManageOrg, so the caller may
  // delete organisations in general, and only this kind is refused.
  if (c.membership->org.isPersonal) {
    return errorReply(422, "The personal organisation cannot be deleted.");
  }
  s.store.deleteOrganization(c.membership->org.id);
  return noContentReply();
}

HttpResponse listMembers(Services& s, RequestContext& c) {
  Json list = Json::array();
  for (const MemberRecord& m : s.store.members(c.membership->org.id)) list.push_back(memberJson(m));
  return dataReply(list);
}

// Checks run in this order: a user_id that does not parse or is not a member gives 404, a role
// outside assignableRole gives 422, and touching the owner or oneself gives 403. A bad role sent
// for an unknown member therefore reads as 404.
HttpResponse changeRole(Services& s, RequestContext& c) {
  std::optional<int64_t> userId = integerParam(c.param("user_id"));
  std::optional<MemberRecord> target =
      userId ? s.store.member(c.membership->org.id, *userId) : std::nullopt;
  if (!target) return errorReply(404, "Not found.");
  std::string role = textField(c.body, "role").value_or("");
  if (!assignableRole(role)) {
    FieldErrors errors;
    errors.add("role", "The selected role is invalid.");
    return validationReply(errors);
  }
  // The owner's role is fixed, and nobody raises or lowers their own.
  if (target->role == "owner" || target->userId == c.user->id) {
    return errorReply(403, "This action is unauthorized.");
  }
  s.store.setMemberRole(c.membership->org.id, target->userId, role);
  // The local copy takes the new role so the reply shows it without reading the member again.
  target->role = role;
  return dataReply(memberJson(*target));
}

// The route only demands View, so this method makes the real choice. Removing oneself is open to
// any member except the owner (422). Removing someone else needs ManageMembers and a target who is
// not the owner (403).
HttpResponse removeMember(Services& s, RequestContext& c) {
  std::optional<int64_t> userId = integerParam(c.param("user_id"));
  std::optional<MemberRecord> target =
      userId ? s.store.member(c.membership->org.id, *userId) : std::nullopt;
  if (!target) return errorReply(404, "Not found.");
  if (target->userId == c.user->id) {
    // Leaving: any member but the owner, who would leave the organisation without one.
    if (target->role == "owner") {
      return errorReply(422, "The owner cannot leave the organisation.");
    }
  } else if (!roleMay(c.membership->role, Capability::ManageMembers) || target->role == "owner") {
    return errorReply(403, "This action is unauthorized.");
  }
  s.store.removeMember(c.membership->org.id, target->userId);
  return noContentReply();
}

HttpResponse listInvitations(Services& s, RequestContext& c) {
  Json list = Json::array();
  // The request's time goes to the store with the organisation, and the store decides which
  // invitations still count as pending.
  for (const InvitationRecord& r : s.store.pendingInvitations(c.membership->org.id, c.nowS)) {
    list.push_back(invitationJson(r));
  }
  return dataReply(list);
}

// The order matters. Fields are validated first, with role defaulting to "editor". Then personal
// organisations and existing members are refused. Only then is the mail admitted and the
// invitation stored, so refused requests never count against the mail allowance.
HttpResponse invite(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  std::string role = textField(c.body, "role").value_or("editor");
  if (!assignableRole(role)) errors.add("role", "The selected role is invalid.");
  if (!errors.empty()) return validationReply(errors);
  const OrgRecord& org = c.membership->org;
  if (org.isPersonal) {
    return errorReply(422, "Personal projects cannot be shared with members.");
  }
  for (const MemberRecord& m : s.store.members(org.id)) {
    // This is an exact string comparison against each member's stored address.
    if (m.email == *email) {
      FieldErrors already;
      already.add("email", "This person is already a member.");
      return validationReply(already);
    }
  }
  // A 429 from admitMail returns before anything is stored, so a refused request leaves no
  // invitation behind.
  if (auto refusal = admitMail(s, c, *email)) return *refusal;
  // The raw token only travels in the mail link. The store keeps its SHA-256 hex, which is why
  // acceptInvitation hashes the token from the path to find the record.
  std::string token = randomToken(32);
  InvitationRecord r = s.store.createInvitation(org.id, *email, role, sha256Hex(token), c.user->id,
                                                c.nowS + kInvitationLifetimeS, isoFromMs(c.nowMs));
  Mail mail;
  mail.to = *email;
  mail.kind = "invitation";
  mail.subject = "An invitation to a team on Tarvel";
  mail.text = c.user->name + " invites you to the organisation \"" + org.name +
              "\" on Tarvel as " + role + ".\r\n\r\nAccept the invitation here:\r\n" +
              s.settings.linkBase() + "/invitations/" + token +
              "\r\n\r\nThe invitation is valid for 7 days.\r\n";
  // A failed send is only logged. The invitation is already stored and the 201 still goes out; it
  // can be cancelled or left to expire.
  if (!s.mailer.send(mail)) s.log.error("the invitation mail could not be written");
  return dataReply(invitationJson(r), 201);
}

HttpResponse cancelInvitation(Services& s, RequestContext& c) {
  std::optional<int64_t> id = integerParam(c.param("id"));
  // The delete is scoped to the caller's organisation, so an id from another organisation gets the
  // same 404 as one that never existed.
  if (!id || !s.store.deleteInvitation(c.membership->org.id, *id)) {
    return errorReply(404, "Not found.");
  }
  return noContentReply();
}

// The caller only has to be signed in, not a member. Checks run in this order: an unknown token
// gives 404, an accepted or expired one 410, another address 403, and an unverified address 403
// with code "email_unverified" so the client can tell that case apart.
HttpResponse acceptInvitation(Services& s, RequestContext& c) {
  std::optional<InvitationRecord> r = s.store.findInvitation(sha256Hex(c.param("token")));
  if (!r) return errorReply(404, "Invitation not found.");
  // The comparison is <=, so the invitation is already expired at its exact expiry second.
  if (r->acceptedAt || r->expiresS <= c.nowS) {
    return errorReply(410, "This invitation is no longer valid.");
  }
  if (r->email != c.user->email) {
    return errorReply(403, "This invitation was sent to another address.");
  }
  // The invitation belongs to whoever proved they read the invited address, not to whoever
  // typed it into a profile.
  if (!c.user->emailVerifiedAt) {
    Json body = Json::object();
    body["message"] = "Confirm your email address first: open the link we mailed you, then accept the invitation.";
    body["code"] = "email_unverified";
    return jsonReply(403, body);
  }
  s.store.acceptInvitation(*r, c.user->id, isoFromMs(c.nowMs));
  // The new membership is read back so the reply carries the organisation with the role the store
  // recorded. If it cannot be found, the reply falls back to 404.
  for (const Membership& m : s.store.membershipsOf(c.user->id)) {
    if (m.org.id == r->orgId) return dataReply(orgJson(m));
  }
  return errorReply(404, "Invitation not found.");
}

}  // namespace

// Creating an organisation and accepting an invitation only need a signed-in user. Every other
// route needs membership of {org} and the capability named beside it.
void addOrgRoutes(Router& router, Services& s) {
  router.add("POST", "/api/orgs", Access::User, [&s](RequestContext& c) { return createOrg(s, c); });
  router.add("DELETE", "/api/orgs/{org}", Access::Member, Capability::ManageOrg, kFormBodyLimit,
             [&s](RequestContext& c) { return deleteOrg(s, c); });
  router.add("GET", "/api/orgs/{org}/members", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return listMembers(s, c); });
  router.add("PATCH", "/api/orgs/{org}/members/{user_id}", Access::Member,
             Capability::ManageMembers, kFormBodyLimit,
             [&s](RequestContext& c) { return changeRole(s, c); });
  // Any member may leave; removing someone else is checked inside against ManageMembers.
  router.add("DELETE", "/api/orgs/{org}/members/{user_id}", Access::Member, Capability::View,
             kFormBodyLimit, [&s](RequestContext& c) { return removeMember(s, c); });
  router.add("GET", "/api/orgs/{org}/invitations", Access::Member, Capability::ManageMembers,
             kFormBodyLimit, [&s](RequestContext& c) { return listInvitations(s, c); });
  router.add("POST", "/api/orgs/{org}/invitations", Access::Member, Capability::ManageMembers,
             kFormBodyLimit, [&s](RequestContext& c) { return invite(s, c); });
  router.add("DELETE", "/api/orgs/{org}/invitations/{id}", Access::Member,
             Capability::ManageMembers, kFormBodyLimit,
             [&s](RequestContext& c) { return cancelInvitation(s, c); });
  router.add("POST", "/api/invitations/{token}/accept", Access::User,
             [&s](RequestContext& c) { return acceptInvitation(s, c); });
}

}  // namespace tarvel::server
