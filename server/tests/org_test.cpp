// Organisations, invitations, members and what each role may do, over HTTP.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

// Takes everything after the last slash of the link as the token; with no slash, rfind gives npos
// and npos + 1 wraps to zero, so the whole string comes back.
std::string tokenOf(const std::string& invitationLink) {
  return invitationLink.substr(invitationLink.rfind('/') + 1);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a failed creation is reported and the slug lookup then runs on the error body.
std::string newOrg(Account& owner, const std::string& name) {
  ClientResponse r = owner.client.post("/api/orgs", {{"name", name}});
  EXPECT_EQ(r.status, 201) << r.body;
  return r.json()["data"]["slug"].get<std::string>();
}

TEST(Organisations, CreatedOrganisationListsTheCreatorAsOwner) {
  TestServer server;
  Account a = registerAccount(server, "Owner", "owner@example.com");
  // The name is sent with surrounding spaces to check that the server trims it; the slug
  // lowercases, drops the ampersand and joins the words with single hyphens.
  ClientResponse r = a.client.post("/api/orgs", {{"name", "  Kyiv Electric & Sons  "}});
  ASSERT_EQ(r.status, 201);
  Json org = r.json()["data"];
  EXPECT_EQ(org["name"], "Kyiv Electric & Sons");
  EXPECT_EQ(org["slug"], "kyiv-electric-sons");
  EXPECT_EQ(org["role"], "owner");
  EXPECT_EQ(org["is_personal"], false);
  // The account now has two organisations: the personal one made at registration and the new one.
  Json orgs = a.client.get("/api/me").json()["data"]["organizations"];
  ASSERT_EQ(orgs.size(), 2u);
  EXPECT_EQ(orgs[0]["is_personal"], true) << "the personal organisation comes first";
  // Same name again: a different slug.
  EXPECT_NE(newOrg(a, "Kyiv Electric & Sons"), "kyiv-electric-sons");
  // An empty name is a validation error, 422, not a conflict or a server error.
  EXPECT_EQ(a.client.post("/api/orgs", {{"name", ""}}).status, 422);
}

TEST(Organisations, InvitationIsForTheInvitedAddressOnlyAndWorksOnce) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  Account bob = registerAccount(server, "Bob", "bob@example.com");
  Account carol = registerAccount(server, "Carol", "carol@example.com");
  std::string org = newOrg(owner, "Team");

  // The address is sent in mixed case and comes back lowercased, so the invitation is held for the
  // normalised address.
  ClientResponse invite = owner.client.post("/api/orgs/" + org + "/invitations",
                                            {{"email", "Bob@Example.com"}, {"role", "viewer"}});
  ASSERT_EQ(invite.status, 201);
  EXPECT_EQ(invite.json()["data"]["email"], "bob@example.com");
  // The token is taken from the link the test server captured, not from the API response.
  std::string link = server.lastLink("invitation");
  ASSERT_NE(link.find("/invitations/"), std::string::npos);
  Json pending = owner.client.get("/api/orgs/" + org + "/invitations").json()["data"];
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["role"], "viewer");

  // Each failing attempt leaves the invitation usable: the wrong account gets 403, no XSRF token
  // 419, a guest with a token 401, an unknown token 404, and Bob before confirming his address 403
  // with code email_unverified.
  std::string path = "/api/invitations/" + tokenOf(link) + "/accept";
  EXPECT_EQ(carol.client.post(path, Json::object()).status, 403);
  EXPECT_EQ(server.client().post(path, Json::object()).status, 419) << "no token, no request";
  ApiClient guest = server.client();
  // fetchXsrf gives the guest a token so its request passes the 419 check and reaches
  // authentication, which answers 401.
  guest.fetchXsrf();
  EXPECT_EQ(guest.post(path, Json::object()).status, 401);
  EXPECT_EQ(bob.client.post("/api/invitations/wrong-token/accept", Json::object()).status, 404);
  ClientResponse unverified = bob.client.post(path, Json::object());
  EXPECT_EQ(unverified.status, 403) << "the address must be confirmed first";
  EXPECT_EQ(unverified.json()["code"], "email_unverified");
  bob.client.post("/api/auth/email/verification-notification", Json::object());
  verifyEmail(server, bob);
  ClientResponse accepted = bob.client.post(path, Json::object());
  ASSERT_EQ(accepted.status, 200);
  EXPECT_EQ(accepted.json()["data"]["slug"], org);
  EXPECT_EQ(accepted.json()["data"]["role"], "viewer");
  // A second accept of the same token gives 410 and the pending list is then empty, so an
  // invitation is spent on first use.
  EXPECT_EQ(bob.client.post(path, Json::object()).status, 410);
  EXPECT_TRUE(owner.client.get("/api/orgs/" + org + "/invitations").json()["data"].empty());

  // Members come back with the owner first and the newly joined member second.
  Json members = owner.client.get("/api/orgs/" + org + "/members").json()["data"];
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1]["email"], "bob@example.com");
  // Inviting an address that already belongs to a member is a validation error rather than a fresh
  // invitation.
  EXPECT_EQ(owner.client.post("/api/orgs/" + org + "/invitations", {{"email", "bob@example.com"}}).status, 422)
      << "already a member";
}

TEST(Organisations, EachRoleMayDoWhatItsRightsAllowAndNoMore) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string org = newOrg(owner, "Team");
  // Accounts are keyed by role; each of admin, editor and viewer registers with that role as its
  // name and is joined by the owner, and the owner is moved in last, so the local owner must not
  // be used after this.
  std::map<std::string, Account> members;
  for (std::string role : {"admin", "editor", "viewer"}) {
    members.emplace(role, registerAccount(server, role, role + "@example.com"));
    joinOrganisation(server, owner, org, members.at(role), role);
  }
  members.emplace("owner", std::move(owner));
  const std::string projects = "/api/orgs/" + org + "/projects";

  // One row per role with the expected status for creating, saving and deleting a project,
  // inviting, and deleting the organisation.
  struct Expect {
    std::string role;
    int create, save, remove, invite, deleteOrg;
  };
  // Rows run from fewest to most rights, and the owner must come last because its delete of the
  // organisation succeeds; any row after it would meet a missing organisation.
  std::vector<Expect> table = {
      {"viewer", 403, 403, 403, 403, 403},
      {"editor", 201, 200, 403, 403, 403},
      {"admin", 201, 200, 204, 201, 403},
      {"owner", 201, 200, 204, 201, 204},
  };
  for (const Expect& e : table) {
    Account& who = members.at(e.role);
    Account& boss = members.at("owner");
    // A project made by the owner for each check, so each role works on one it did not make.
    ClientResponse made = boss.client.post(projects, {{"name", "P"}, {"document", sampleDocument("P")}, {"schema_version", 1}});
    ASSERT_EQ(made.status, 201);
    std::string id = made.json()["data"]["id"].get<std::string>();

    EXPECT_EQ(who.client.get(projects).status, 200) << e.role;
    EXPECT_EQ(who.client.get(projects + "/" + id).status, 200) << e.role;
    EXPECT_EQ(who.client.post(projects, {{"document", sampleDocument("Mine")}, {"schema_version", 1}}).status, e.create) << e.role;
    // If-Match "1" names the version of a freshly made project, which holds for every row because
    // each one saves its own new project.
    EXPECT_EQ(who.client.put(projects + "/" + id, {{"document", sampleDocument("P", 1)}, {"schema_version", 1}}, {{"If-Match", "\"1\""}}).status, e.save) << e.role;
    // Deleting comes after saving so the save still has a project; roles allowed to delete remove
    // only this row's project.
    EXPECT_EQ(who.client.del(projects + "/" + id).status, e.remove) << e.role;
    ClientResponse invite = who.client.post("/api/orgs/" + org + "/invitations", {{"email", "new-" + e.role + "@example.com"}, {"role", "viewer"}});
    EXPECT_EQ(invite.status, e.invite) << e.role;
    // Reading the invitation list is allowed exactly for the roles that may invite: 200 where the
    // invite gave 201, otherwise 403.
    EXPECT_EQ(who.client.get("/api/orgs/" + org + "/invitations").status, e.invite == 201 ? 200 : 403) << e.role;
    EXPECT_EQ(who.client.del("/api/orgs/" + org).status, e.deleteOrg) << e.role;
  }
  // Once the owner's row has deleted the organisation, even a former member gets 404 for its
  // projects.
  EXPECT_EQ(members.at("viewer").client.get(projects).status, 404) << "the organisation is gone";
}

TEST(Organisations, MembersChangeRolesLeaveAndAreRemoved) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  Account admin = registerAccount(server, "Admin", "admin@example.com");
  Account ed = registerAccount(server, "Ed", "ed@example.com");
  std::string org = newOrg(owner, "Team");
  joinOrganisation(server, owner, org, admin, "admin");
  joinOrganisation(server, owner, org, ed, "editor");
  std::string base = "/api/orgs/" + org + "/members/";
  // The id arrives as a JSON number read as a double and is turned into an integer first, so 3.0
  // becomes "3" and not the "3.000000" std::to_string would give a double.
  auto idOf = [](const Account& a) { return std::to_string(static_cast<long long>(a.user["id"].get<double>())); };

  // An admin may lower an editor to viewer, and the editor's very next request is judged by the
  // new role.
  ClientResponse changed = admin.client.patch(base + idOf(ed), {{"role", "viewer"}});
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.json()["data"]["role"], "viewer");
  EXPECT_EQ(ed.client.post("/api/orgs/" + org + "/projects", {{"document", sampleDocument("x")}}).status, 403)
      << "the new role holds at once";
  // An admin cannot change the owner's role (403), and ownership cannot be given through a role
  // change at all (422).
  EXPECT_EQ(admin.client.patch(base + idOf(owner), {{"role", "viewer"}}).status, 403);
  EXPECT_EQ(admin.client.patch(base + idOf(admin), {{"role", "owner"}}).status, 422);
  // An admin cannot remove the owner and an editor cannot remove an admin; the owner's attempt to
  // remove itself is a validation error, not a rights error.
  EXPECT_EQ(admin.client.del(base + idOf(owner)).status, 403);
  EXPECT_EQ(ed.client.del(base + idOf(admin)).status, 403);
  EXPECT_EQ(owner.client.del(base + idOf(owner)).status, 422) << "the owner cannot leave";

  EXPECT_EQ(ed.client.del(base + idOf(ed)).status, 204) << "anyone may leave";
  // A member who left gets 404 like an outsider rather than 403.
  EXPECT_EQ(ed.client.get("/api/orgs/" + org + "/projects").status, 404);
  EXPECT_EQ(owner.client.del(base + idOf(admin)).status, 204);
  EXPECT_EQ(admin.client.get("/api/orgs/" + org + "/members").status, 404);
  // After Ed left and the admin was removed, only the owner remains.
  EXPECT_EQ(owner.client.get("/api/orgs/" + org + "/members").json()["data"].size(), 1u);
}

TEST(Organisations, PersonalOrganisationCannotBeDeletedOrShared) {
  TestServer server;
  Account a = registerAccount(server, "Solo", "solo@example.com");
  // The personal organisation refuses both deletion and invitations with 422, and /api/me still
  // lists it as the only one.
  EXPECT_EQ(a.client.del("/api/orgs/" + a.personalOrg).status, 422);
  EXPECT_EQ(a.client.post("/api/orgs/" + a.personalOrg + "/invitations", {{"email", "x@example.com"}}).status, 422);
  EXPECT_EQ(a.client.get("/api/me").json()["data"]["organizations"].size(), 1u);
}

TEST(Organisations, OutsidersCannotSeeThatAnOrganisationExists) {
  TestServer server;
  Account a = registerAccount(server, "A", "a@example.com");
  Account b = registerAccount(server, "B", "b@example.com");
  // Paths into another account's organisation and into a slug that does not exist must give the
  // same 404 body, so B cannot tell which of them exist.
  for (const std::string& path : {"/api/orgs/" + a.personalOrg + "/projects",
                                  "/api/orgs/" + a.personalOrg + "/members",
                                  std::string("/api/orgs/no-such-org/projects")}) {
    ClientResponse r = b.client.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "{\"message\":\"Not found.\"}") << path;
  }
  // Deleting another account's organisation also reads as not found rather than forbidden.
  EXPECT_EQ(b.client.del("/api/orgs/" + a.personalOrg).status, 404);
}

}  // namespace
}  // namespace tarvel::server::testing
