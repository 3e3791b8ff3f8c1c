// Projects of an organisation over HTTP: create, list, read, save on a revision, conflicts,
// history with hidden versions, restore and delete.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <thread>

#include "storage/store.h"
#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

struct ProjectFixture {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";

  // The status is checked with EXPECT, which does not stop the test, so a failed create still goes
  // on to read the id from the response body.
  std::string create(const std::string& name, int marker = 0) {
    ClientResponse r = owner.client.post(base, {{"name", name}, {"document", sampleDocument(name, marker)}, {"schema_version", 1}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json()["data"]["id"].get<std::string>();
  }
  // An empty ifMatch sends no If-Match header at all, which is how the 428 case below is made. The
  // name is only put into the document's meta, never into the body.
  ClientResponse save(const std::string& id, const std::string& ifMatch, int marker,
                      const std::string& name = "P") {
    Headers h;
    if (!ifMatch.empty()) h.emplace_back("If-Match", ifMatch);
    return owner.client.put(base + "/" + id, {{"document", sampleDocument(name, marker)}, {"schema_version", 1}}, h);
  }
};

// The marker is read as a double and cast to int, so a whole-number marker such as 7 comes back
// unchanged.
int markerOf(const Json& document) { return static_cast<int>(document["meta"]["marker"].get<double>()); }

TEST(Projects, CreateListReadAndDelete) {
  ProjectFixture f;
  ClientResponse created = f.owner.client.post(f.base, {{"name", "Flat on Khreshchatyk"},
                                                        {"document", sampleDocument("Flat", 7)},
                                                        {"schema_version", 1}});
  ASSERT_EQ(created.status, 201);
  Json p = created.json()["data"];
  std::string id = p["id"].get<std::string>();
  // 36 characters, the textual length of a UUID such as the one used for the unknown project
  // further down.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(p["name"], "Flat on Khreshchatyk");
  EXPECT_EQ(p["revision"], 1);
  EXPECT_EQ(p["document"], sampleDocument("Flat", 7));
  EXPECT_EQ(p["visibility"], "private");
  EXPECT_EQ(p["mcp_draft"], false);
  EXPECT_TRUE(p["updated_at"].is_string());

  // Without a name the document's meta.name names the project.
  f.owner.client.post(f.base, {{"document", sampleDocument("From meta")}, {"schema_version", 1}});
  ClientResponse list = f.owner.client.get(f.base);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.json()["data"].size(), 2u);
  EXPECT_EQ(list.json()["meta"]["total"], 2);
  // The project created second is listed first, and list entries leave the document out.
  EXPECT_EQ(list.json()["data"][0]["name"], "From meta") << "newest first";
  EXPECT_FALSE(list.json()["data"][0].contains("document")) << "lists stay light";

  ClientResponse read = f.owner.client.get(f.base + "/" + id);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.json()["data"]["document"], sampleDocument("Flat", 7));

  EXPECT_EQ(f.owner.client.del(f.base + "/" + id).status, 204);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id).status, 404);
  // A second delete of the same project is a 404, not a repeated 204.
  EXPECT_EQ(f.owner.client.del(f.base + "/" + id).status, 404);
}

TEST(Projects, DocumentMustBeAnObjectOfSchemaVersionOne) {
  ProjectFixture f;
  struct Case {
    const char* what;
    Json body;
    const char* field;
  };
  std::vector<Case> cases = {
      {"no document", {{"name", "x"}, {"schema_version", 1}}, "document"},
      {"document is text", {{"document", "{}"}, {"schema_version", 1}}, "document"},
      {"document is a list", {{"document", Json::array()}, {"schema_version", 1}}, "document"},
      {"schema version 2", {{"document", sampleDocument("x")}, {"schema_version", 2}}, "schema_version"},
  };
  for (const Case& c : cases) {
    ClientResponse r = f.owner.client.post(f.base, c.body);
    EXPECT_EQ(r.status, 422) << c.what;
    EXPECT_TRUE(r.json()["errors"].contains(c.field)) << c.what << ": " << r.body;
  }
  // Text that is not JSON, or JSON that is not an object, is refused as a bad request (400),
  // before any field is checked with 422.
  EXPECT_EQ(f.owner.client.send("POST", f.base, "{not json").status, 400);
  EXPECT_EQ(f.owner.client.send("POST", f.base, "[1,2]").status, 400);
  // None of the refused bodies created a project.
  EXPECT_TRUE(f.owner.client.get(f.base).json()["data"].empty());
}

TEST(Projects, SavesFollowRevisionsAndAStaleRevisionGets409WithTheCurrentOne) {
  ProjectFixture f;
  std::string id = f.create("P");
  ClientResponse first = f.save(id, "\"1\"", 1);
  ASSERT_EQ(first.status, 200) << first.body;
  // The project starts at revision 1; a save on "1" makes it 2.
  EXPECT_EQ(first.json()["data"]["revision"], 2);
  EXPECT_TRUE(first.json()["data"]["updated_at"].is_string());

  // A second save still based on "1" is refused, and the 409 body carries the current revision 2.
  ClientResponse stale = f.save(id, "\"1\"", 99);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.json()["revision"], 2);
  EXPECT_TRUE(stale.json()["message"].is_string());
  EXPECT_EQ(markerOf(f.owner.client.get(f.base + "/" + id).json()["data"]["document"]), 1)
      << "the refused save changed nothing";

  // From here on revisions go 2 → 3 (weak tag W/"2") → 4 (bare 3 with no quotes), while a missing
  // header gives 428 and non-numeric text gives 400, neither of which changes the revision.
  EXPECT_EQ(f.save(id, "", 3).status, 428) << "a save must say what it is based on";
  EXPECT_EQ(f.save(id, "\"two\"", 3).status, 400);
  EXPECT_EQ(f.save(id, "W/\"2\"", 3).status, 200);
  EXPECT_EQ(f.save(id, "3", 4).status, 200);
  // A well-formed id for which no project exists.
  EXPECT_EQ(f.save("00000000-0000-4000-8000-000000000000", "\"1\"", 4).status, 404);

  // The project takes its name from the body, else from the document.
  ClientResponse renamed = f.save(id, "\"4\"", 5, "Renamed in the document");
  // The save on "4" sends no name in the body, so the name comes from the document's meta, which
  // the fixture's save sets to the given name.
  EXPECT_EQ(renamed.json()["data"]["name"], "Renamed in the document");
}

TEST(Projects, OfTwoSavesOnTheSameRevisionExactlyOneWins) {
  ProjectFixture f;
  std::string id = f.create("P");
  // A second client holding the same cookies acts as the same user, so the two saves differ only
  // in timing.
  ApiClient other = f.server.client();  // a second tab of the same browser
  other.cookies = f.owner.client.cookies;
  int statuses[2] = {0, 0};
  std::thread a([&] { statuses[0] = f.save(id, "\"1\"", 10).status; });
  std::thread b([&] {
    statuses[1] = other.put(f.base + "/" + id, {{"document", sampleDocument("P", 20)}, {"schema_version", 1}},
                            {{"If-Match", "\"1\""}}).status;
  });
  a.join();
  b.join();
  // Whatever the order, one thread gets 200 and the other 409, never two successes.
  EXPECT_EQ(std::min(statuses[0], statuses[1]), 200);
  EXPECT_EQ(std::max(statuses[0], statuses[1]), 409);
  Json now = f.owner.client.get(f.base + "/" + id).json()["data"];
  EXPECT_EQ(now["revision"], 2);
  // The stored document is the winner's: marker 10 if thread a won, else 20.
  EXPECT_EQ(markerOf(now["document"]), statuses[0] == 200 ? 10 : 20);
}

TEST(Projects, HistoryListsVersionsAndRestoresOneAsANewRevision) {
  ProjectFixture f;
  std::string id = f.create("P", 0);
  ASSERT_EQ(f.save(id, "\"1\"", 1).status, 200);
  ASSERT_EQ(f.save(id, "\"2\"", 2).status, 200);
  ClientResponse list = f.owner.client.get(f.base + "/" + id + "/versions");
  ASSERT_EQ(list.status, 200);
  Json versions = list.json()["data"];
  // Create plus two saves give revisions 1, 2 and 3; the fixture's server keeps each as its own
  // version, so there are three versions.
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0]["revision"], 3) << "newest first";
  EXPECT_EQ(versions[2]["revision"], 1);
  EXPECT_EQ(versions[0]["saved_by"], "Owner");
  EXPECT_TRUE(versions[0]["saved_at"].is_string());
  EXPECT_EQ(list.json()["meta"]["hidden"], 0);
  EXPECT_EQ(list.json()["meta"]["history_days"], 30);

  // Version ids are numbers in the JSON; they are read as double and written as a whole number to
  // form the path.
  std::string firstVersion = std::to_string(static_cast<long long>(versions[2]["id"].get<double>()));
  ClientResponse old = f.owner.client.get(f.base + "/" + id + "/versions/" + firstVersion);
  ASSERT_EQ(old.status, 200);
  EXPECT_EQ(markerOf(old.json()["data"]["document"]), 0);

  std::string restorePath = f.base + "/" + id + "/versions/" + firstVersion + "/restore";
  // The project is at revision 3, so a restore based on "2" is refused with 409, exactly like a
  // stale save.
  ClientResponse stale = f.owner.client.post(restorePath, Json::object(), {{"If-Match", "\"2\""}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.json()["revision"], 3);
  EXPECT_EQ(f.owner.client.post(restorePath, Json::object()).status, 428);
  ClientResponse restored = f.owner.client.post(restorePath, Json::object(), {{"If-Match", "\"3\""}});
  ASSERT_EQ(restored.status, 200) << restored.body;
  // Restoring adds revision 4 holding version 1's document (marker 0) rather than rolling back to
  // revision 1.
  EXPECT_EQ(restored.json()["data"]["revision"], 4);
  EXPECT_EQ(markerOf(restored.json()["data"]["document"]), 0);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions").json()["data"].size(), 4u)
      << "what the restore replaced stays in the history";
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions/999999").status, 404);
  // A version id that is not a number gets 404, not 400.
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions/abc").status, 404);
}

TEST(Projects, VersionsOlderThanTheHistoryWindowAreCountedAsHidden) {
  ProjectFixture f;
  std::string id = f.create("P", 0);
  // Revisions 1 to 5: the create plus four saves, each kept as its own version.
  for (int r = 1; r <= 4; ++r) ASSERT_EQ(f.save(id, "\"" + std::to_string(r) + "\"", r).status, 200);
  // Age the first three versions beyond the window, as time would.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  // The saved_at column is moved far back for revisions 1 to 3 only.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE project_versions SET saved_at = '2001-01-01T00:00:00.000Z' WHERE revision <= 3",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Json list = f.owner.client.get(f.base + "/" + id + "/versions").json();
  // Of the five versions only revisions 4 and 5 are listed; the three aged ones are counted in
  // meta.hidden instead of being listed.
  EXPECT_EQ(list["data"].size(), 2u);
  EXPECT_EQ(list["meta"]["hidden"], 3);
}

TEST(Projects, QuickSavesByOnePersonFoldIntoOneVersion) {
  // A one-hour window, so every save below falls inside the same window as the create.
  TestServer server([](Settings& s) { s.versionCoalesceS = 3600; });
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";
  // No schema_version is sent here or in the saves, and the create and saves still succeed.
  std::string id = owner.client.post(base, {{"document", sampleDocument("P")}}).json()["data"]["id"].get<std::string>();
  for (int r = 1; r <= 3; ++r) {
    ASSERT_EQ(owner.client.put(base + "/" + id, {{"document", sampleDocument("P", r)}},
                               {{"If-Match", std::to_string(r)}}).status, 200);
  }
  Json versions = owner.client.get(base + "/" + id + "/versions").json()["data"];
  // The create and three saves (revisions 1 to 4) are kept as one version carrying revision 4 and
  // the last save's marker 3.
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]["revision"], 4);
  std::string v = std::to_string(static_cast<long long>(versions[0]["id"].get<double>()));
  EXPECT_EQ(markerOf(owner.client.get(base + "/" + id + "/versions/" + v).json()["data"]["document"]), 3);
}

TEST(Projects, ADocumentOfNearlyFiveMegabytesIsSavedWhole) {
  ProjectFixture f;
  Json doc = sampleDocument("Big");
  // Five million characters in one note, so the text of the document is above five million bytes
  // once the rest is added.
  doc["meta"]["notes"] = std::string(5 * 1000 * 1000, 'x');
  ClientResponse r = f.owner.client.post(f.base, {{"document", doc}, {"schema_version", 1}});
  ASSERT_EQ(r.status, 201);
  std::string id = r.json()["data"]["id"].get<std::string>();
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id).json()["data"]["document"], doc);
}

}  // namespace
}  // namespace tarvel::server::testing

namespace tarvel::server::testing {
namespace {

// A document nested `levels` deep inside its meta, as text (the JSON value itself could not be
// written that deep by the test's own tools).
std::string deeplyNestedDocument(int levels) {
  // The document is built as text; the nesting is spliced in right after "marker":0, so this
  // relies on the sample's default marker 0 being written with no spaces. For levels 3 it inserts
  // ,"deep":[[[]]] into meta.
  std::string text = writeJson(sampleDocument("Deep"));
  std::string nest = ",\"deep\":" + std::string(static_cast<std::size_t>(levels), '[') +
                     std::string(static_cast<std::size_t>(levels), ']');
  std::size_t metaEnd = text.find("\"marker\":0") + std::string("\"marker\":0").size();
  return text.insert(metaEnd, nest);
}

TEST(Projects, NoRouteStoresADocumentTheClientsReaderRefuses) {
  ProjectFixture f;
  std::string id = f.create("P", 1);
  // Making the project editable by link opens the "edit link" route used below, through its
  // public_slug.
  std::string slug = f.owner.client.patch(f.base + "/" + id + "/visibility", {{"visibility", "link"}, {"can_edit", true}})
                         .json()["data"]["public_slug"].get<std::string>();
  Json v2 = sampleDocument("P");
  // schemaVersion inside the document, which is a different field from the request body's
  // schema_version.
  v2["schemaVersion"] = 2;
  Json railless = sampleDocument("P");
  railless["panel"]["rails"][0].erase("modules");
  struct Document {
    const char* what;
    std::string text;
  };
  std::vector<Document> documents = {
      {"schema version 2", writeJson(v2)},
      {"an empty object", "{}"},
      {"nesting deeper than the reader allows", deeplyNestedDocument(300)},
      {"a rail without its size", writeJson(railless)},
      {"text that is no JSON", "{\"schemaVersion\":1,\"meta\":01}"},
  };
  struct Route {
    const char* what;
    std::function<ClientResponse(ApiClient&, const std::string&)> send;
  };
  std::vector<Route> routes = {
      {"create", [&](ApiClient& c, const std::string& doc) { return c.send("POST", f.base, "{\"document\":" + doc + "}"); }},
      {"save", [&](ApiClient& c, const std::string& doc) {
         return c.send("PUT", f.base + "/" + id, "{\"document\":" + doc + "}", {{"If-Match", "\"1\""}});
       }},
      {"edit link", [&](ApiClient& c, const std::string& doc) {
         return c.send("PUT", "/api/p/" + slug, "{\"document\":" + doc + "}", {{"If-Match", "\"1\""}});
       }},
      {"hand-off", [&](ApiClient& c, const std::string& doc) {
         return c.send("POST", "/api/handoffs", "{\"email\":\"me@example.com\",\"document\":" + doc + "}");
       }},
  };
  // The mail count before the loop, to show afterwards that no hand-off route sent anything.
  std::size_t mails = f.server.mails().size();
  for (const Document& d : documents) {
    for (const Route& r : routes) {
      ClientResponse answer = r.send(f.owner.client, d.text);
      EXPECT_EQ(answer.status, 422) << r.what << " with " << d.what << ": " << answer.body.substr(0, 200);
      Json errors = answer.json()["errors"]["document"];
      ASSERT_TRUE(errors.is_array() && !errors.empty()) << r.what << " with " << d.what;
      // The top-level message is the first of the document errors.
      EXPECT_EQ(answer.json()["message"], errors[0]) << "the reader's own message";
    }
  }
  Json project = f.owner.client.get(f.base + "/" + id).json()["data"];
  // The project is still at revision 1 with marker 1, and still the only one, after every route
  // was tried with every document.
  EXPECT_EQ(project["revision"], 1);
  EXPECT_EQ(markerOf(project["document"]), 1);
  EXPECT_EQ(f.owner.client.get(f.base).json()["data"].size(), 1u);
  EXPECT_EQ(f.server.mails().size(), mails) << "no hand-off was mailed";
  // The message is the reader's, in the asker's language.
  ClientResponse english = f.owner.client.send("POST", f.base, "{\"document\":{}}", {{"Accept-Language", "en-GB"}});
  ClientResponse ukrainian = f.owner.client.send("POST", f.base, "{\"document\":{}}", {{"Accept-Language", "uk"}});
  // The same refused body asked for in two languages gives two different messages.
  EXPECT_NE(english.json()["message"], ukrainian.json()["message"]);
}

TEST(Projects, AStoredDocumentTheReaderRefusesIsNeitherCopiedNorRestored) {
  ProjectFixture f;
  verifyEmail(f.server, f.owner);
  std::string id = f.create("Old", 1);
  std::string slug = f.owner.client.patch(f.base + "/" + id + "/visibility", {{"visibility", "link"}})
                         .json()["data"]["public_slug"].get<std::string>();
  // The project's only version, from its creation.
  std::string vid = std::to_string(static_cast<long long>(
      f.owner.client.get(f.base + "/" + id + "/versions").json()["data"][0]["id"].get<double>()));
  // As an older build, which stored documents unchecked, left it: the project and its version
  // hold a document the reader refuses.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  // Both the live document and every stored version of this project are replaced by the text {},
  // with the version's encoding cleared.
  std::string sql = "UPDATE projects SET document = '{}' WHERE id = '" + id + "';"
                    "UPDATE project_versions SET document = '{}', encoding = '' WHERE project_id = '" + id + "'";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  struct Copy {
    const char* what;
    std::function<ClientResponse()> send;
  };
  // Each route here builds a new document or revision from what is stored, rather than taking one
  // from the request.
  std::vector<Copy> copies = {
      {"copy by link", [&] { return f.owner.client.post("/api/p/" + slug + "/remix", Json::object()); }},
      {"hand-off of the project", [&] { return f.owner.client.post("/api/handoffs", {{"project", id}}); }},
      {"community template", [&] { return f.owner.client.post(f.base + "/" + id + "/template", {{"name", "Old board"}}); }},
      {"restore of its version", [&] {
         return f.owner.client.post(f.base + "/" + id + "/versions/" + vid + "/restore", Json::object(), {{"If-Match", "\"1\""}});
       }},
  };
  std::size_t mails = f.server.mails().size();
  for (const Copy& copy : copies) {
    ClientResponse answer = copy.send();
    EXPECT_EQ(answer.status, 422) << copy.what << ": " << answer.body.substr(0, 200);
    Json errors = answer.json()["errors"]["document"];
    EXPECT_TRUE(errors.is_array() && !errors.empty()) << copy.what;
  }
  // Refusing these routes leaves the store as it was: one project, revision 1, no mail, no
  // template.
  EXPECT_EQ(f.owner.client.get(f.base).json()["data"].size(), 1u) << "no copy was made";
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id).json()["data"]["revision"], 1) << "nothing was restored";
  EXPECT_EQ(f.server.mails().size(), mails) << "no hand-off was mailed";
  EXPECT_EQ(f.owner.client.get("/api/community/templates/mine").json()["data"].size(), 0u);
}

TEST(Projects, OverwritingAfterAConflictKeepsWhatItOverwroteInTheHistory) {
  TestServer server([](Settings& s) { s.versionCoalesceS = 3600; });
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";
  std::string id = owner.client.post(base, {{"document", sampleDocument("P", 0)}}).json()["data"]["id"].get<std::string>();
  ApiClient secondTab = server.client();
  secondTab.cookies = owner.client.cookies;
  auto save = [&](ApiClient& tab, int revision, int marker) {
    return tab.put(base + "/" + id, {{"document", sampleDocument("P", marker)}}, {{"If-Match", std::to_string(revision)}});
  };
  // With a one-hour window, this save (revision 2, marker 10) joins the create's version.
  ASSERT_EQ(save(owner.client, 1, 10).status, 200) << "the first tab's save folds into the first version";
  // The second tab, still on revision 1, conflicts.
  ClientResponse conflict = save(secondTab, 1, 20);
  ASSERT_EQ(conflict.status, 409);
  // Based on the current revision 2, this save succeeds as revision 3 with marker 20; the save
  // after it makes revision 4 with marker 21.
  ASSERT_EQ(save(secondTab, 2, 20).status, 200) << "overwrite with mine";
  ASSERT_EQ(save(secondTab, 3, 21).status, 200) << "and keep editing";

  Json versions = owner.client.get(base + "/" + id + "/versions").json()["data"];
  ASSERT_EQ(versions.size(), 2u);
  std::vector<int> markers;
  for (const Json& v : versions) {
    std::string vid = std::to_string(static_cast<long long>(v["id"].get<double>()));
    markers.push_back(markerOf(owner.client.get(base + "/" + id + "/versions/" + vid).json()["data"]["document"]));
  }
  // Two versions, newest first: the one that ends with marker 21, which also took in the marker-20
  // save, and the earlier one with marker 10. The save that overwrote marker 10 did not take that
  // version into its own, even within the window.
  EXPECT_EQ(markers, (std::vector<int>{21, 10})) << "the overwritten save is still there";
}

TEST(Projects, HistoryKeepsTheLastHourWholeThenOnePerHourThenOnePerDay) {
  ProjectFixture f;
  std::string id = f.create("P", 0);
  // The create and nine saves give revisions 1 to 10, each its own version, and the bare numeric
  // If-Match is accepted.
  for (int r = 1; r <= 9; ++r) ASSERT_EQ(f.save(id, std::to_string(r), r).status, 200);
  std::string lone = f.create("Untouched", 0);

  // Move the versions back in time around a clock of our own: day 100 of the epoch, noon.
  const int64_t hour = 3600 * 1000;
  const int64_t day = 24 * hour;
  // now is 100 days plus 12 hours after the epoch, in milliseconds, and saved_ms is read in that
  // unit.
  const int64_t now = 100 * day + 12 * hour;
  const std::vector<std::pair<int, int64_t>> savedAt = {
      {1, now - 10 * day},               // beyond the 4-day window: goes
      {2, 97 * day + 1 * hour},          // day 97: goes, revision 3 is newer that day
      {3, 97 * day + 5 * hour},
      {4, 98 * day + 2 * hour},          // day 98
      {5, now - 5 * hour},               // one hour: goes, revision 6 is newer in it
      {6, now - 5 * hour + 10 * 60000},
      {7, now - 2 * hour},               // another hour
      {8, now - 30 * 60000},             // the last hour: all stay
      {9, now - 20 * 60000},
      {10, now - 10 * 60000},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  for (const auto& [revision, ms] : savedAt) {
    std::string sql = "UPDATE project_versions SET saved_ms = " + std::to_string(ms) +
                      " WHERE project_id = '" + id + "' AND revision = " + std::to_string(revision);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // The untouched project's only version is set 50 days back, far beyond the window passed to
  // pruneHistory.
  std::string old = "UPDATE project_versions SET saved_ms = " + std::to_string(now - 50 * day) + " WHERE project_id = '" + lone + "'";
  ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  // Pruning with a 4-day window removes revision 1 (too old), revision 2 (revision 3 is newer that
  // day) and revision 5 (revision 6 is newer in that hour): 3 in all. The lone project's version
  // is kept, so it adds nothing to the count.
  EXPECT_EQ(f.server.app().store().pruneHistory(now, 4), 3);
  std::vector<int64_t> kept;
  Json versions = f.owner.client.get(f.base + "/" + id + "/versions").json()["data"];
  for (const Json& v : versions) {
    kept.push_back(static_cast<int64_t>(v["revision"].get<double>()));
  }
  // Revisions 8 to 10 are in the last hour and all stay; 7 and 6 each stand for an hour; 4 and 3
  // each stand for a day.
  EXPECT_EQ(kept, (std::vector<int64_t>{10, 9, 8, 7, 6, 4, 3}));
  Json untouched = f.owner.client.get(f.base + "/" + lone + "/versions").json();
  // Listed or counted as hidden, the lone project still has exactly one version, whichever of the
  // two the 50-day age puts it in.
  EXPECT_EQ(untouched["data"].size() + untouched["meta"]["hidden"].get<std::size_t>(), 1u)
      << "a project's newest version stays, however old";
}

TEST(Projects, VersionsAreStoredCompressedAndReadBackWhole) {
  ProjectFixture f;
  Json doc = sampleDocument("Big", 1);
  // 2000 notes of very similar text, so the document compresses well.
  for (int i = 0; i < 2000; ++i) doc["meta"]["notes" + std::to_string(i)] = "circuit " + std::to_string(i) + " of the kitchen";
  ClientResponse created = f.owner.client.post(f.base, {{"document", doc}});
  ASSERT_EQ(created.status, 201);
  std::string id = created.json()["data"]["id"].get<std::string>();
  Json versions = f.owner.client.get(f.base + "/" + id + "/versions").json()["data"];
  std::string vid = std::to_string(static_cast<long long>(versions[0]["id"].get<double>()));
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions/" + vid).json()["data"]["document"], doc);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  // The store holds this one project's one version, so the first row is that version.
  sqlite3_prepare_v2(db, "SELECT encoding, length(document) FROM project_versions", -1, &q, nullptr);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "br");
  // The stored document is less than a quarter of the size of its JSON text, so it is not stored
  // as plain text.
  EXPECT_LT(static_cast<std::size_t>(sqlite3_column_int64(q, 1)) * 4, writeJson(doc).size());
  sqlite3_finalize(q);
  sqlite3_close(db);
}

}  // namespace
}  // namespace tarvel::server::testing

namespace tarvel::server::testing {
namespace {

// The window in which one person's saves make one version is a setting: 0 keeps every save.
TEST(ProjectSettings, VersionWindowComesFromTheFlagOrTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool ok;
    int window;
  };
  // Cases in order: no flag or variable gives 300; the flag alone; the environment variable alone;
  // both, where the flag wins (5 over 60); 86401 and -1 are both refused.
  const Case cases[] = {
      {{}, {}, true, 300},
      {{"--version-window", "0"}, {}, true, 0},
      {{}, {{"TARVEL_VERSION_WINDOW", "60"}}, true, 60},
      {{"--version-window", "5"}, {{"TARVEL_VERSION_WINDOW", "60"}}, true, 5},
      {{"--version-window", "86401"}, {}, false, 0},
      {{"--version-window", "-1"}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SettingsResult r = readSettings(c.args, c.env);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    // The window is only compared when the settings were accepted; refused cases check only ok.
    if (c.ok) EXPECT_EQ(r.settings.versionCoalesceS, c.window);
  }
}

}  // namespace
}  // namespace tarvel::server::testing
