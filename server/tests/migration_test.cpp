// A database left by an older build, opened by this one: every project and version still opens,
// history is thinned only by the keeping policy and never loses a project's newest version, and
// the stored data takes the shapes the service now keeps (one-line names, no revived links).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "security/passwords.h"
#include "storage/migrations.h"
#include "storage/sqlite_db.h"
#include "support/test_server.h"
#include "time_text.h"

namespace tarvel::server::testing {
namespace {

namespace fs = std::filesystem;

// Opens its own connection for each query and reads the first column of the first row; returns -1
// when the query yields no row.
int64_t count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
  sqlite3_finalize(q);
  sqlite3_close(db);
  return n;
}

TEST(Migrations, AnOlderDatabaseKeepsEveryProjectAndItsNewestVersionReadable) {
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the directory.
  std::string pattern = (fs::temp_directory_path() / "tarvel-migration-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/old.sqlite";
  // One day in milliseconds, 86 400 000; the version ages below are given in these units.
  const int64_t day = 86400 * 1000;
  const int64_t now = nowMs();
  // The marker number in each document is the revision it was saved at, which the version checks
  // read back.
  auto doc = [](const std::string& name, int marker) { return writeJson(sampleDocument(name, marker)); };
  {
    std::string error;
    // This block ends before the server starts, so the database handle is closed by then.
    std::unique_ptr<SqliteDb> db = SqliteDb::open(path, error);
    ASSERT_TRUE(db) << error;
    // Stops at schema version 1, the layout the older build left, so the server later has the rest
    // to apply.
    ASSERT_EQ(applyMigrations(*db, 1), 1);
    PasswordCost cheap;
    // The lowest cost keeps hashing fast; the later login shows the stored hash still verifies.
    cheap.opsLimit = 1;
    cheap.memLimit = 8192;
    std::string hash = *PasswordHasher(cheap).hash("old password 1");
    // A name with a carriage return and line feed, which comes back as Old Timer.
    db->prepare("INSERT INTO users (id, name, email, password_hash, locale, email_verified_at, created_at)"
                " VALUES (1, ?1, 'old@example.com', ?2, 'uk', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')")
        .bind(1, "Old\r\nTimer")
        .bind(2, hash)
        .run();
    // A session with no user and a pending email verification; both tables are expected empty
    // after the upgrade.
    db->exec("INSERT INTO organizations (id, slug, name, is_personal, created_at) VALUES (1, 'old', 'Old', 1, 'x');"
             "INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (1, 1, 'owner', 'x');"
             "INSERT INTO email_verifications (token_hash, user_id, expires_s) VALUES ('digest', 1, 9999999999);"
             "INSERT INTO sessions (id_hash, user_id, csrf_hash, remember, created_s, last_seen_s, expires_s)"
             " VALUES ('guest', NULL, 'c', 0, 0, 0, 9999999999);");
    struct Project {
      const char* id;
      const char* name;
      const char* visibility;
      const char* slug;
      std::vector<std::pair<int, int64_t>> versions;  // revision, age in ms
    };
    // Project a has versions 60, 40 and 2 days and 10 minutes old, and b has only one of 60 days.
    // Project a is private but still holds a link slug.
    std::vector<Project> projects = {
        {"a", "Kitchen\nboard", "private", "revokedslug000001", {{1, 60 * day}, {2, 40 * day}, {3, 2 * day}, {4, 600000}}},
        {"b", "Garage", "link", "liveslug00000001", {{1, 60 * day}}},
    };
    for (const Project& p : projects) {
      // The project row carries the newest revision, the last one in the list.
      int latest = p.versions.back().first;
      db->prepare("INSERT INTO projects (id, org_id, name, revision, document, created_by, created_at, updated_at,"
                  " visibility, public_slug) VALUES (?1, 1, ?2, ?3, ?4, 1, 'x', 'x', ?5, ?6)")
          .bind(1, p.id).bind(2, p.name).bind(3, latest).bind(4, doc(p.name, latest)).bind(5, p.visibility).bind(6, p.slug)
          .run();
      for (const auto& [revision, age] : p.versions) {
        db->prepare("INSERT INTO project_versions (project_id, revision, name, document, saved_at, saved_ms, opened_ms,"
                    " saved_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 1)")
            .bind(1, p.id).bind(2, revision).bind(3, p.name).bind(4, doc(p.name, revision))
            .bind(5, isoFromMs(now - age)).bind(6, now - age)
            .run();
      }
    }
    db->prepare("INSERT INTO community_templates (slug, user_id, name, description, locale, document, status, created_at)"
                " VALUES ('mine', 1, 'Mine', '', 'en', ?1, 'approved', 'x')")
        .bind(1, doc("Mine", 0))
        .run();
  }

  {
    // Starting a server on the old file runs the upgrade.
    TestServer server([&](Settings& s) { s.databasePath = path; });
    ApiClient c = server.client();
    c.fetchXsrf();
    ClientResponse signedIn = c.post("/api/auth/login", {{"email", "old@example.com"}, {"password", "old password 1"}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(signedIn.json()["data"]["name"], "Old Timer");

    // Versions list newest first. Project a keeps 4 and 3, and its two versions older than 30 days
    // are gone; b keeps its only one.
    for (auto [id, name, revisions] : std::vector<std::tuple<std::string, std::string, std::vector<int>>>{
             {"a", "Kitchen board", {4, 3}}, {"b", "Garage", {1}}}) {
      ClientResponse p = c.get("/api/orgs/old/projects/" + id);
      ASSERT_EQ(p.status, 200) << id;
      EXPECT_EQ(p.json()["data"]["name"], name);
      // The stored document keeps the name as it was written, newline and all; only the project's
      // name is made one line.
      EXPECT_EQ(p.json()["data"]["document"], sampleDocument(name == "Garage" ? "Garage" : "Kitchen\nboard", revisions[0]));
      std::vector<int> kept;
      ClientResponse listed = c.get("/api/orgs/old/projects/" + id + "/versions");
      ASSERT_EQ(listed.status, 200) << listed.body;
      Json versions = listed.json()["data"];
      for (const Json& v : versions) {
        // Revisions and ids arrive as JSON numbers read as doubles.
        kept.push_back(static_cast<int>(v["revision"].get<double>()));
        std::string vid = std::to_string(static_cast<long long>(v["id"].get<double>()));
        ClientResponse full = c.get("/api/orgs/old/projects/" + id + "/versions/" + vid);
        ASSERT_EQ(full.status, 200) << id << " version " << vid;
        EXPECT_EQ(full.json()["data"]["document"]["meta"]["marker"], kept.back()) << "a plain old version reads as it was";
      }
      // For b the row count is checked directly in the file.
      if (id == "b") {
        EXPECT_EQ(count(path, "SELECT COUNT(*) FROM project_versions WHERE project_id = 'b'"), 1)
            << "the only, 60-day-old version is the newest and stays";
      } else {
        EXPECT_EQ(kept, revisions) << "versions beyond the 30-day window are gone, the rest by the policy";
      }
    }
    ApiClient guest = server.client();
    EXPECT_EQ(guest.get("/api/p/revokedslug000001").status, 404) << "a private project's old link stays dead";
    EXPECT_EQ(guest.get("/api/p/liveslug00000001").status, 200) << "a live link keeps working";
    // The old community template stays listed but gets a new slug in place of mine.
    EXPECT_EQ(guest.get("/api/community/templates").json()["data"][0]["name"], "Mine");
    std::string slug = guest.get("/api/community/templates").json()["data"][0]["slug"].get<std::string>();
    EXPECT_NE(slug, "mine");
    EXPECT_EQ(guest.get("/api/community/templates/" + slug).status, 200);
  }
  // These checks run after the server's block has ended and read the file it left.
  EXPECT_EQ(count(path, "SELECT COUNT(*) FROM sessions WHERE user_id IS NULL"), 0);
  EXPECT_EQ(count(path, "SELECT COUNT(*) FROM email_verifications"), 0);
  EXPECT_EQ(count(path, "SELECT MAX(version) FROM schema_migrations"), latestSchemaVersion());
  // encoding <> 'br' counts every version not stored with the br encoding, and none may remain.
  EXPECT_EQ(count(path, "SELECT COUNT(*) FROM project_versions WHERE encoding <> 'br'"), 0)
      << "the plain versions of the older build are kept compressed, and read back whole above";
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace tarvel::server::testing
