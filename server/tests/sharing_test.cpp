// Link sharing, copies of shared projects, community templates and hand-offs, over HTTP.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/store.h"
#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

// Gives each test a running server, a registered owner and one project in the owner's personal
// organisation. Members initialise in declaration order, so `server` comes before `owner`, `owner`
// before `base`, and `base` before `id`, whose initialiser posts the project.
struct SharingFixture {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";
  // The second argument of sampleDocument shows up as document.meta.marker, as the editable-link
  // test reads back.
  std::string id = owner.client.post(base, {{"name", "Shared flat"}, {"document", sampleDocument("Shared flat", 1)}})
                       .json()["data"]["id"].get<std::string>();

  // Changes the project's visibility with PATCH, reports any status other than 200, and returns
  // the updated project data.
  Json share(const Json& body) {
    ClientResponse r = owner.client.patch(base + "/" + id + "/visibility", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json()["data"];
  }
};

TEST(Sharing, ALinkOpensTheProjectForAnyoneAndOnlyWhileItIsOn) {
  SharingFixture f;
  Json shared = f.share({{"visibility", "link"}});
  ASSERT_TRUE(shared["public_slug"].is_string());
  std::string slug = shared["public_slug"].get<std::string>();
  // A link gets a slug of at least 16 characters and is view-only unless can_edit is sent.
  EXPECT_GE(slug.size(), 16u);
  EXPECT_EQ(shared["link_can_edit"], false);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + f.id).json()["data"]["public_slug"], slug);

  ApiClient guest = f.server.client();
  ClientResponse r = guest.get("/api/p/" + slug);
  ASSERT_EQ(r.status, 200);
  Json data = r.json()["data"];
  EXPECT_EQ(data["slug"], slug);
  EXPECT_EQ(data["name"], "Shared flat");
  EXPECT_EQ(data["author"], "Owner");
  EXPECT_EQ(data["can_edit"], false);
  EXPECT_EQ(data["revision"], 1);
  EXPECT_EQ(data["document"], sampleDocument("Shared flat", 1));

  guest.fetchXsrf();
  // A guest PUT through a view-only link is refused with 403, even with the correct If-Match
  // revision.
  EXPECT_EQ(guest.put("/api/p/" + slug, {{"document", sampleDocument("x")}}, {{"If-Match", "\"1\""}}).status, 403);

  // Reissuing replaces the slug, so the old address answers 404 while the new one works.
  std::string reissued = f.share({{"visibility", "link"}, {"reissue", true}})["public_slug"].get<std::string>();
  EXPECT_NE(reissued, slug);
  EXPECT_EQ(guest.get("/api/p/" + slug).status, 404) << "reissuing kills the old link";
  EXPECT_EQ(guest.get("/api/p/" + reissued).status, 200);
  Json off = f.share({{"visibility", "private"}});
  EXPECT_TRUE(off["public_slug"].is_null());
  EXPECT_EQ(guest.get("/api/p/" + reissued).status, 404);
  // "public" is refused with 422; this test switches only between "link" and "private".
  EXPECT_EQ(f.owner.client.patch(f.base + "/" + f.id + "/visibility", {{"visibility", "public"}}).status, 422);
}

TEST(Sharing, AnEditableLinkSavesOnRevisionsLikeAnOwnProject) {
  SharingFixture f;
  std::string slug = f.share({{"visibility", "link"}, {"can_edit", true}})["public_slug"].get<std::string>();
  ApiClient guest = f.server.client();
  guest.fetchXsrf();
  // Saving through an editable link follows the revision check: If-Match "1" on revision 1 gives
  // revision 2. Sending "1" again then gets 409, with the current revision, 2, in the body.
  ClientResponse saved = guest.put("/api/p/" + slug, {{"document", sampleDocument("Shared flat", 2)}, {"schema_version", 1}},
                                   {{"If-Match", "\"1\""}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json()["data"]["revision"], 2);
  ClientResponse stale = guest.put("/api/p/" + slug, {{"document", sampleDocument("Shared flat", 3)}},
                                   {{"If-Match", "\"1\""}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.json()["revision"], 2);
  // The owner sees the guest's save, and the newest version has a null saved_by because no account
  // made it.
  Json own = f.owner.client.get(f.base + "/" + f.id).json()["data"];
  EXPECT_EQ(own["revision"], 2);
  EXPECT_EQ(own["document"]["meta"]["marker"], 2);
  Json versions = f.owner.client.get(f.base + "/" + f.id + "/versions").json()["data"];
  EXPECT_TRUE(versions[0]["saved_by"].is_null()) << "a guest saved it";
}

TEST(Sharing, ACopyGoesIntoAnOrganisationWhereTheUserMayEdit) {
  SharingFixture f;
  std::string slug = f.share({{"visibility", "link"}})["public_slug"].get<std::string>();
  Account reader = registerAccount(f.server, "Reader", "reader@example.com");
  // With no org given, the copy goes into the reader's personal organisation under a new id. It
  // starts private with the same document.
  ClientResponse copy = reader.client.post("/api/p/" + slug + "/remix", Json::object());
  ASSERT_EQ(copy.status, 201) << copy.body;
  EXPECT_EQ(copy.json()["data"]["org"], reader.personalOrg);
  std::string copyId = copy.json()["data"]["id"].get<std::string>();
  EXPECT_NE(copyId, f.id);
  ClientResponse opened = reader.client.get("/api/orgs/" + reader.personalOrg + "/projects/" + copyId);
  ASSERT_EQ(opened.status, 200);
  EXPECT_EQ(opened.json()["data"]["document"], sampleDocument("Shared flat", 1));
  EXPECT_EQ(opened.json()["data"]["visibility"], "private");

  // An organisation the reader does not belong to gets the same 404 as an unknown slug.
  EXPECT_EQ(reader.client.post("/api/p/" + slug + "/remix", {{"org", f.owner.personalOrg}}).status, 404)
      << "not a member there";
  ApiClient guest = f.server.client();
  guest.fetchXsrf();
  // Copying needs a signed-in account, so a guest gets 401.
  EXPECT_EQ(guest.post("/api/p/" + slug + "/remix", Json::object()).status, 401);
  EXPECT_EQ(reader.client.post("/api/p/nonexistent/remix", Json::object()).status, 404);
}

TEST(Community, OnlyVerifiedAccountsOfferTemplatesAndOnlyApprovedOnesAreListed) {
  SharingFixture f;
  std::string publish = f.base + "/" + f.id + "/template";
  Json offer = {{"name", "Two-room flat"}, {"description", "RCD per group"}, {"locale", "en"}, {"show_author", true}};
  // Offering a template needs a verified address, so the owner gets 403 before verifying.
  EXPECT_EQ(f.owner.client.post(publish, offer).status, 403) << "e-mail not verified yet";
  // Opening the verification link from any client verifies the owner.
  f.server.client().get(pathOf(f.server.lastLink("verify")));
  // A two-letter name is refused with 422.
  EXPECT_EQ(f.owner.client.post(publish, {{"name", "ab"}}).status, 422);
  ClientResponse offered = f.owner.client.post(publish, offer);
  ASSERT_EQ(offered.status, 201) << offered.body;
  Json t = offered.json()["data"];
  EXPECT_EQ(t["status"], "pending");
  std::string slug = t["slug"].get<std::string>();
  // The slug comes from the name, lower-cased with the space turned into a hyphen: "Two-room flat"
  // becomes "two-room-flat".
  EXPECT_EQ(slug, "two-room-flat");

  ApiClient guest = f.server.client();
  // A pending template is missing from the gallery and its page for others. Its author can still
  // open it and finds it under /mine together with its project id.
  EXPECT_TRUE(guest.get("/api/community/templates").json()["data"].empty());
  EXPECT_EQ(guest.get("/api/community/templates/" + slug).status, 404);
  EXPECT_EQ(f.owner.client.get("/api/community/templates/" + slug).status, 200) << "its author sees it";
  Json mine = f.owner.client.get("/api/community/templates/mine").json()["data"];
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["status"], "pending");
  EXPECT_EQ(mine[0]["project_id"], f.id) << "the author's editor finds its earlier offer";

  // Approval goes straight through the store; the third argument is left empty.
  ASSERT_TRUE(f.server.app().store().setTemplateStatus(slug, "approved", std::nullopt));
  Json gallery = guest.get("/api/community/templates").json()["data"];
  ASSERT_EQ(gallery.size(), 1u);
  EXPECT_EQ(gallery[0]["name"], "Two-room flat");
  EXPECT_EQ(gallery[0]["author"], "Owner");
  EXPECT_EQ(gallery[0]["project_type"], "apartment");
  EXPECT_EQ(gallery[0]["document"], sampleDocument("Shared flat", 1));
  // Gallery entries leave out the status and project_id that the author's list carries.
  EXPECT_FALSE(gallery[0].contains("status"));
  EXPECT_FALSE(gallery[0].contains("project_id"));
  // The search matches the name regardless of case ("ROOM") and also the description ("group").
  EXPECT_EQ(guest.get("/api/community/templates?q=ROOM").json()["data"].size(), 1u);
  EXPECT_EQ(guest.get("/api/community/templates?q=group").json()["data"].size(), 1u);
  EXPECT_TRUE(guest.get("/api/community/templates?q=garage").json()["data"].empty());
  // "%25" decodes to "%", which must match only a literal percent sign, so nothing is found.
  EXPECT_TRUE(guest.get("/api/community/templates?q=%25").json()["data"].empty()) << "% is a letter here";

  guest.fetchXsrf();
  // Any client holding a CSRF token may record a use, and it raises used_count to 1.
  EXPECT_EQ(guest.post("/api/community/templates/" + slug + "/used", Json::object()).status, 204);
  EXPECT_EQ(guest.get("/api/community/templates/" + slug).json()["data"]["used_count"], 1);

  // The JSON id is read as a double and turned into an integer string for the path; for example,
  // 1.0 becomes "1".
  std::string templateId = std::to_string(static_cast<long long>(t["id"].get<double>()));
  Account other = registerAccount(f.server, "Other", "other@example.com");
  // Another account gets 404. The author's delete takes the template off the gallery and leaves it
  // in /mine as "withdrawn".
  EXPECT_EQ(other.client.del("/api/community/templates/" + templateId).status, 404);
  EXPECT_EQ(f.owner.client.del("/api/community/templates/" + templateId).status, 204);
  EXPECT_TRUE(guest.get("/api/community/templates").json()["data"].empty());
  EXPECT_EQ(f.owner.client.get("/api/community/templates/mine").json()["data"][0]["status"], "withdrawn");
}

TEST(Handoff, AProjectTravelsByMailedLink) {
  SharingFixture f;
  ApiClient guest = f.server.client();
  guest.fetchXsrf();
  ClientResponse sent = guest.post("/api/handoffs", {{"name", "Flat"}, {"locale", "en"},
                                                     {"document", sampleDocument("Flat", 5)},
                                                     {"email", "Me@Example.com"}, {"news", false}});
  ASSERT_EQ(sent.status, 201) << sent.body;
  // The guest's address is stored lower-cased, and the response deliberately leaves out the id.
  EXPECT_EQ(sent.json()["data"]["email"], "me@example.com");
  EXPECT_FALSE(sent.json()["data"].contains("id")) << "the link goes to the mailbox only";
  std::string link = f.server.lastLink("handoff");
  std::size_t at = link.find("/app?handoff=");
  ASSERT_NE(at, std::string::npos) << link;
  // 13 is the length of "/app?handoff=", so the id is the rest of the mailed link.
  std::string id = link.substr(at + 13);

  // Anyone holding the id can open the hand-off, without a session.
  ClientResponse opened = f.server.client().get("/api/handoffs/" + id);
  ASSERT_EQ(opened.status, 200);
  EXPECT_EQ(opened.json()["data"]["name"], "Flat");
  EXPECT_EQ(opened.json()["data"]["locale"], "en");
  EXPECT_EQ(opened.json()["data"]["document"], sampleDocument("Flat", 5));
  // An id with one extra character is unknown, so it answers 404.
  EXPECT_EQ(f.server.client().get("/api/handoffs/" + id + "x").status, 404);

  // A guest must give an address, so a hand-off without one is refused with 422.
  EXPECT_EQ(guest.post("/api/handoffs", {{"name", "Flat"}, {"document", sampleDocument("Flat")}}).status, 422)
      << "a guest names the address";
  // A member sends a stored project by its id, and the mail goes to the member's own address.
  ClientResponse own = f.owner.client.post("/api/handoffs", {{"project", f.id}, {"locale", "uk"}});
  ASSERT_EQ(own.status, 201);
  EXPECT_EQ(own.json()["data"]["email"], "owner@example.com");
  Account stranger = registerAccount(f.server, "Stranger", "stranger@example.com");
  // A project in an organisation the stranger does not belong to answers 404.
  EXPECT_EQ(stranger.client.post("/api/handoffs", {{"project", f.id}}).status, 404)
      << "another organisation's project cannot be sent";
}

}  // namespace
}  // namespace tarvel::server::testing

namespace tarvel::server::testing {
namespace {

TEST(Sharing, ARevokedLinkNeverComesBack) {
  SharingFixture f;
  // Each time a link is turned back on, it gets a fresh slug and starts view-only. The revoked
  // slug answers 404 for reads and for PUT.
  std::string first = f.share({{"visibility", "link"}, {"can_edit", true}})["public_slug"].get<std::string>();
  EXPECT_TRUE(f.share({{"visibility", "private"}})["public_slug"].is_null());
  Json again = f.share({{"visibility", "link"}});
  ASSERT_TRUE(again["public_slug"].is_string());
  std::string second = again["public_slug"].get<std::string>();
  EXPECT_NE(second, first) << "sharing again makes a new link";
  EXPECT_EQ(again["link_can_edit"], false) << "the new link does not inherit the old one's editing";
  ApiClient guest = f.server.client();
  EXPECT_EQ(guest.get("/api/p/" + first).status, 404);
  EXPECT_EQ(guest.get("/api/p/" + second).status, 200);
  guest.fetchXsrf();
  EXPECT_EQ(guest.put("/api/p/" + first, {{"document", sampleDocument("x")}}, {{"If-Match", "\"1\""}}).status, 404);
  // Turning a link off together with an edit right still leaves nothing for the next link.
  f.share({{"visibility", "private"}, {"can_edit", true}});
  // Turning the link off with can_edit set still gives a view-only link the next time.
  Json third = f.share({{"visibility", "link"}});
  EXPECT_EQ(third["link_can_edit"], false);
  // Changing can_edit on a live link keeps its slug.
  EXPECT_EQ(f.share({{"visibility", "link"}, {"can_edit", true}})["public_slug"], third["public_slug"])
      << "changing the rights of a live link keeps its address";
}

TEST(Sharing, AProjectLeftPrivateWithAnEditRightSharesViewOnly) {
  SharingFixture f;
  // What an older build left behind: the link turned off, its edit right still recorded.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  // Sets the three columns directly in the database, bypassing the visibility route, to build a
  // private project that still records an edit right.
  std::string sql = "UPDATE projects SET visibility = 'private', public_slug = NULL, link_can_edit = 1 WHERE id = '" + f.id + "'";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Sharing by link must ignore the stored edit right, so the guest PUT below gets 403.
  Json shared = f.share({{"visibility", "link"}});
  EXPECT_EQ(shared["link_can_edit"], false);
  ApiClient guest = f.server.client();
  guest.fetchXsrf();
  EXPECT_EQ(guest.put("/api/p/" + shared["public_slug"].get<std::string>(), {{"document", sampleDocument("x")}},
                      {{"If-Match", "\"1\""}}).status,
            403);
}

// Adds a verified owner and a helper that offers the fixture's project under a given name and
// approves the offer through the store.
struct GalleryFixture : SharingFixture {
  // An approved template offered by the owner, named `name`; its slug.
  std::string approved(const std::string& name) {
    // Each call offers the same project again under a new name; the route-word test shows that
    // both offers are kept.
    ClientResponse offered = owner.client.post(base + "/" + id + "/template", {{"name", name}});
    EXPECT_EQ(offered.status, 201) << offered.body;
    std::string slug = offered.json()["data"]["slug"].get<std::string>();
    EXPECT_TRUE(server.app().store().setTemplateStatus(slug, "approved", std::nullopt));
    return slug;
  }
  // The base members are built before this body runs, so the registration mail with the verify
  // link already exists.
  GalleryFixture() {
    server.client().get(pathOf(server.lastLink("verify")));
  }
};

TEST(Community, AUseCountsOncePerAccountOrBrowserSession) {
  GalleryFixture f;
  std::string slug = f.approved("Two-room flat");
  std::string used = "/api/community/templates/" + slug + "/used";
  // Reads used_count through a new client each time, so the reading never touches the sessions
  // being counted.
  auto count = [&] {
    return f.server.client().get("/api/community/templates/" + slug).json()["data"]["used_count"].get<int>();
  };
  ApiClient guest = f.server.client();
  guest.fetchXsrf();
  // One guest session counts once, however often it reports a use.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guest.post(used, Json::object()).status, 204);
  EXPECT_EQ(count(), 1) << "one guest, however often";
  ApiClient anotherGuest = f.server.client();
  anotherGuest.fetchXsrf();
  anotherGuest.post(used, Json::object());
  EXPECT_EQ(count(), 2);
  Account reader = registerAccount(f.server, "Reader", "reader@example.com", "reader's password");
  reader.client.post(used, Json::object());
  reader.client.post(used, Json::object());
  ApiClient readerElsewhere = f.server.client();
  readerElsewhere.fetchXsrf();
  ASSERT_EQ(readerElsewhere.post("/api/auth/login", {{"email", "reader@example.com"}, {"password", "reader's password"}}).status, 200);
  readerElsewhere.post(used, Json::object());
  // The reader posts twice in one browser and once after signing in elsewhere, but adds only one,
  // giving 3 in all.
  EXPECT_EQ(count(), 3) << "one account, in any browser";
  // An unknown slug answers 404.
  EXPECT_EQ(guest.post("/api/community/templates/no-such/used", Json::object()).status, 404);
}

TEST(Community, ATemplateNamedLikeARouteWordStillOpensByItsLink) {
  GalleryFixture f;
  for (auto [name, word] : std::vector<std::pair<std::string, std::string>>{{"Mine", "mine"}, {"Used", "used"}}) {
    std::string slug = f.approved(name);
    // Names that would otherwise slug to "mine" or "used" must get a different slug, so they
    // cannot clash with the /mine list or the /used action.
    EXPECT_NE(slug, word);
    ClientResponse opened = f.server.client().get("/api/community/templates/" + slug);
    ASSERT_EQ(opened.status, 200) << slug;
    EXPECT_EQ(opened.json()["data"]["name"], name);
  }
  ClientResponse mine = f.owner.client.get("/api/community/templates/mine");
  ASSERT_EQ(mine.status, 200);
  // The owner's /mine list still answers and holds both offers.
  EXPECT_EQ(mine.json()["data"].size(), 2u) << "the owner's own list is still there";
}

}  // namespace
}  // namespace tarvel::server::testing
