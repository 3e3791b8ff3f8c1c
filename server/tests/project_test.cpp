// Projects of an organisation over HTTP: create, list, read, save on a revision, conflicts,
// history with hidden versions, restore and delete.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

struct ProjectFixture {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";

  std::string create(const std::string& name, int marker = 0) {
    ClientResponse r = owner.client.post(base, {{"name", name}, {"document", sampleDocument(name, marker)}, {"schema_version", 1}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json()["data"]["id"].get<std::string>();
  }
  ClientResponse save(const std::string& id, const std::string& ifMatch, int marker,
                      const std::string& name = "P") {
    Headers h;
    if (!ifMatch.empty()) h.emplace_back("If-Match", ifMatch);
    return owner.client.put(base + "/" + id, {{"document", sampleDocument(name, marker)}, {"schema_version", 1}}, h);
  }
};

int markerOf(const Json& document) { return static_cast<int>(document["meta"]["marker"].get<double>()); }

TEST(Projects, CreateListReadAndDelete) {
  ProjectFixture f;
  ClientResponse created = f.owner.client.post(f.base, {{"name", "Flat on Khreshchatyk"},
                                                        {"document", sampleDocument("Flat", 7)},
                                                        {"schema_version", 1}});
  ASSERT_EQ(created.status, 201);
  Json p = created.json()["data"];
  std::string id = p["id"].get<std::string>();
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
  EXPECT_EQ(list.json()["data"][0]["name"], "From meta") << "newest first";
  EXPECT_FALSE(list.json()["data"][0].contains("document")) << "lists stay light";

  ClientResponse read = f.owner.client.get(f.base + "/" + id);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.json()["data"]["document"], sampleDocument("Flat", 7));

  EXPECT_EQ(f.owner.client.del(f.base + "/" + id).status, 204);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id).status, 404);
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
  EXPECT_EQ(f.owner.client.send("POST", f.base, "{not json").status, 400);
  EXPECT_EQ(f.owner.client.send("POST", f.base, "[1,2]").status, 400);
  EXPECT_TRUE(f.owner.client.get(f.base).json()["data"].empty());
}

TEST(Projects, SavesFollowRevisionsAndAStaleRevisionGets409WithTheCurrentOne) {
  ProjectFixture f;
  std::string id = f.create("P");
  ClientResponse first = f.save(id, "\"1\"", 1);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json()["data"]["revision"], 2);
  EXPECT_TRUE(first.json()["data"]["updated_at"].is_string());

  ClientResponse stale = f.save(id, "\"1\"", 99);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.json()["revision"], 2);
  EXPECT_TRUE(stale.json()["message"].is_string());
  EXPECT_EQ(markerOf(f.owner.client.get(f.base + "/" + id).json()["data"]["document"]), 1)
      << "the refused save changed nothing";

  EXPECT_EQ(f.save(id, "", 3).status, 428) << "a save must say what it is based on";
  EXPECT_EQ(f.save(id, "\"two\"", 3).status, 400);
  EXPECT_EQ(f.save(id, "W/\"2\"", 3).status, 200);
  EXPECT_EQ(f.save(id, "3", 4).status, 200);
  EXPECT_EQ(f.save("00000000-0000-4000-8000-000000000000", "\"1\"", 4).status, 404);

  // The project takes its name from the body, else from the document.
  ClientResponse renamed = f.save(id, "\"4\"", 5, "Renamed in the document");
  EXPECT_EQ(renamed.json()["data"]["name"], "Renamed in the document");
}

TEST(Projects, OfTwoSavesOnTheSameRevisionExactlyOneWins) {
  ProjectFixture f;
  std::string id = f.create("P");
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
  EXPECT_EQ(std::min(statuses[0], statuses[1]), 200);
  EXPECT_EQ(std::max(statuses[0], statuses[1]), 409);
  Json now = f.owner.client.get(f.base + "/" + id).json()["data"];
  EXPECT_EQ(now["revision"], 2);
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
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0]["revision"], 3) << "newest first";
  EXPECT_EQ(versions[2]["revision"], 1);
  EXPECT_EQ(versions[0]["saved_by"], "Owner");
  EXPECT_TRUE(versions[0]["saved_at"].is_string());
  EXPECT_EQ(list.json()["meta"]["hidden"], 0);
  EXPECT_EQ(list.json()["meta"]["history_days"], 30);

  std::string firstVersion = std::to_string(static_cast<long long>(versions[2]["id"].get<double>()));
  ClientResponse old = f.owner.client.get(f.base + "/" + id + "/versions/" + firstVersion);
  ASSERT_EQ(old.status, 200);
  EXPECT_EQ(markerOf(old.json()["data"]["document"]), 0);

  std::string restorePath = f.base + "/" + id + "/versions/" + firstVersion + "/restore";
  ClientResponse stale = f.owner.client.post(restorePath, Json::object(), {{"If-Match", "\"2\""}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.json()["revision"], 3);
  EXPECT_EQ(f.owner.client.post(restorePath, Json::object()).status, 428);
  ClientResponse restored = f.owner.client.post(restorePath, Json::object(), {{"If-Match", "\"3\""}});
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_EQ(restored.json()["data"]["revision"], 4);
  EXPECT_EQ(markerOf(restored.json()["data"]["document"]), 0);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions").json()["data"].size(), 4u)
      << "what the restore replaced stays in the history";
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions/999999").status, 404);
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id + "/versions/abc").status, 404);
}

TEST(Projects, VersionsOlderThanTheHistoryWindowAreCountedAsHidden) {
  ProjectFixture f;
  std::string id = f.create("P", 0);
  for (int r = 1; r <= 4; ++r) ASSERT_EQ(f.save(id, "\"" + std::to_string(r) + "\"", r).status, 200);
  // Age the first three versions beyond the window, as time would.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((f.server.dir() + "/data/tarvel.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE project_versions SET saved_at = '2001-01-01T00:00:00.000Z' WHERE revision <= 3",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Json list = f.owner.client.get(f.base + "/" + id + "/versions").json();
  EXPECT_EQ(list["data"].size(), 2u);
  EXPECT_EQ(list["meta"]["hidden"], 3);
}

TEST(Projects, QuickSavesByOnePersonFoldIntoOneVersion) {
  TestServer server([](Settings& s) { s.versionCoalesceS = 3600; });
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string base = "/api/orgs/" + owner.personalOrg + "/projects";
  std::string id = owner.client.post(base, {{"document", sampleDocument("P")}}).json()["data"]["id"].get<std::string>();
  for (int r = 1; r <= 3; ++r) {
    ASSERT_EQ(owner.client.put(base + "/" + id, {{"document", sampleDocument("P", r)}},
                               {{"If-Match", std::to_string(r)}}).status, 200);
  }
  Json versions = owner.client.get(base + "/" + id + "/versions").json()["data"];
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]["revision"], 4);
  std::string v = std::to_string(static_cast<long long>(versions[0]["id"].get<double>()));
  EXPECT_EQ(markerOf(owner.client.get(base + "/" + id + "/versions/" + v).json()["data"]["document"]), 3);
}

TEST(Projects, ADocumentOfNearlyFiveMegabytesIsSavedWhole) {
  ProjectFixture f;
  Json doc = sampleDocument("Big");
  doc["meta"]["notes"] = std::string(5 * 1000 * 1000, 'x');
  ClientResponse r = f.owner.client.post(f.base, {{"document", doc}, {"schema_version", 1}});
  ASSERT_EQ(r.status, 201);
  std::string id = r.json()["data"]["id"].get<std::string>();
  EXPECT_EQ(f.owner.client.get(f.base + "/" + id).json()["data"]["document"], doc);
}

}  // namespace
}  // namespace tarvel::server::testing
