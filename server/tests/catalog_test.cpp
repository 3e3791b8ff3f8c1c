// The catalog overlay, the feature switches and the per-organisation libraries, over HTTP.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

TEST(Catalog, ServesTheConfiguredEntriesInTheirOrder) {
  std::string file;
  // The settings callback runs before the server starts; the catalog file is named after the mail
  // directory, so it lies beside it.
  TestServer server([&file](Settings& s) {
    file = s.mailDir + "-catalog.json";
    // The second entry has no names or offers; the checks below show each entry's fields come back
    // as written and in file order.
    std::ofstream(file) << R"([{"kind":"breaker","slug":"breaker.c16.1p","names":{"en":"C16"},"offers":[{"price":120,"currency":"UAH"}]},
                              {"kind":"appliance","slug":"appliance.kettle","spec":{"powerW":2000}}])";
    s.catalogFile = file;
  });
  ClientResponse r = server.client().get("/api/catalog");
  ASSERT_EQ(r.status, 200);
  Json data = r.json()["data"];
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0]["slug"], "breaker.c16.1p");
  EXPECT_EQ(data[0]["offers"][0]["price"], 120);
  EXPECT_EQ(data[1]["spec"]["powerW"], 2000);
}

// Only energy_lab is set here; the other switches show the values the service uses when settings
// leave them out.
TEST(Catalog, EmptyWithoutAFileAndFeatureSwitchesFromSettings) {
  TestServer server([](Settings& s) { s.features["energy_lab"] = false; });
  ApiClient client = server.client();
  // With no catalog file the body is exactly an empty data array.
  EXPECT_EQ(client.get("/api/catalog").body, "{\"data\":[]}");
  Json features = client.get("/api/features").json()["data"];
  EXPECT_EQ(features["energy_lab"], false);
  EXPECT_EQ(features["floor_plan"], true);
  EXPECT_EQ(features["community_templates"], true);
  EXPECT_EQ(features["photo_import"], false) << "this service does not recognise photos";
}

TEST(Catalog, ABrokenCatalogFileStopsTheStart) {
  std::string error;
  Settings s;
  s.databasePath = ":memory:";
  s.mailDir = "/tmp/tarvel-unused-mail";
  s.catalogFile = "/nonexistent/catalog.json";
  // App::create returns nullptr on failure and fills error; a message that names the catalog tells
  // this failure from others.
  EXPECT_EQ(App::create(s, error), nullptr);
  EXPECT_NE(error.find("catalog"), std::string::npos);
}

TEST(Libraries, ItemsKeepTheirFieldsAndFollowTheRoles) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  Account viewer = registerAccount(server, "Viewer", "viewer@example.com");
  std::string org = owner.client.post("/api/orgs", {{"name", "Team"}}).json()["data"]["slug"].get<std::string>();
  owner.client.post("/api/orgs/" + org + "/invitations", {{"email", "viewer@example.com"}, {"role", "viewer"}});
  // The last path segment of the invitation link is the token used for accepting; the viewer
  // verifies its email before accepting.
  std::string link = server.lastLink("invitation");
  viewer.client.post("/api/auth/email/verification-notification", Json::object());
  verifyEmail(server, viewer);
  viewer.client.post("/api/invitations/" + link.substr(link.rfind('/') + 1) + "/accept", Json::object());

  // The three library kinds share one set of routes and role rules, so one loop checks them all.
  for (std::string kind : {"block-templates", "appliance-templates", "sticker-presets"}) {
    std::string base = "/api/orgs/" + org + "/" + kind;
    Json spec = {{"powerW", 1500}, {"powerFactor", 0.95}};
    ClientResponse made = owner.client.post(base, {{"name", "Heater"}, {"icon", "heater"}, {"spec", spec}});
    ASSERT_EQ(made.status, 201) << kind << made.body;
    Json item = made.json()["data"];
    EXPECT_EQ(item["name"], "Heater");
    EXPECT_EQ(item["icon"], "heater");
    EXPECT_EQ(item["spec"], spec);
    // The id arrives as a JSON number read as a double; 7.0 becomes "7" for the path.
    std::string id = std::to_string(static_cast<long long>(item["id"].get<double>()));

    // PATCH changes only the given fields, while the PUT below replaces the whole item, which is
    // why icon is gone afterwards.
    ClientResponse renamed = owner.client.patch(base + "/" + id, {{"name", "Big heater"}});
    EXPECT_EQ(renamed.json()["data"]["name"], "Big heater");
    EXPECT_EQ(renamed.json()["data"]["spec"], spec) << "renaming keeps the fields";
    ClientResponse replaced = owner.client.put(base + "/" + id, {{"name", "Small heater"}, {"spec", {{"powerW", 500}}}});
    EXPECT_EQ(replaced.json()["data"]["spec"]["powerW"], 500);
    EXPECT_FALSE(replaced.json()["data"].contains("icon"));

    ClientResponse listed = viewer.client.get(base);
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(listed.json()["data"].size(), 1u);
    // A viewer can list but can neither create nor delete.
    EXPECT_EQ(viewer.client.post(base, {{"name", "Mine"}}).status, 403) << kind;
    EXPECT_EQ(viewer.client.del(base + "/" + id).status, 403) << kind;
    EXPECT_EQ(owner.client.get("/api/orgs/" + owner.personalOrg + "/" + kind).json()["data"].size(), 0u)
        << "libraries belong to one organisation";
    // Deleting again finds nothing, so the second call gets 404.
    EXPECT_EQ(owner.client.del(base + "/" + id).status, 204);
    EXPECT_EQ(owner.client.del(base + "/" + id).status, 404);
  }
}

}  // namespace
}  // namespace tarvel::server::testing
