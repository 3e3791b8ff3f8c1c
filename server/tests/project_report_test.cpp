// What a client reports about a project over HTTP: the design check of an assistant's draft (kept
// only for the revision it checked) and the preview picture (a PNG by its bytes, size-limited),
// with who may send them.
#include <gtest/gtest.h>

#include "support/test_server.h"
#include "support/upload_samples.h"

namespace tarvel::server::testing {
namespace {

// A PNG as a canvas writes one, as far as the service reads it: signature, image header, some
// data, the closing chunk.
std::string pngOf(int width, int height, std::size_t dataBytes = 200) {
  std::string out = bytesOf({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             (width >> 24) & 0xFF, (width >> 16) & 0xFF, (width >> 8) & 0xFF, width & 0xFF,
                             (height >> 24) & 0xFF, (height >> 16) & 0xFF, (height >> 8) & 0xFF, height & 0xFF,
                             8, 6, 0, 0, 0, 1, 2, 3, 4});
  out += bytesOf({static_cast<int>(dataBytes >> 24), static_cast<int>((dataBytes >> 16) & 0xFF),
                  static_cast<int>((dataBytes >> 8) & 0xFF), static_cast<int>(dataBytes & 0xFF), 'I', 'D', 'A', 'T'});
  for (std::size_t i = 0; i < dataBytes; ++i) out.push_back(static_cast<char>(i * 7 % 251));
  out += bytesOf({0, 0, 0, 0});
  out += bytesOf({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
  return out;
}

std::string previewForm(const std::string& bytes) {
  return formBody({{"image", "preview.png", "image/png", bytes}});
}

struct ReportFixture {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string projects = "/api/orgs/" + owner.personalOrg + "/projects";
  std::string id = owner.client.post(projects, {{"name", "Draft"}, {"document", sampleDocument("Draft")}})
                       .json()["data"]["id"].get<std::string>();
  std::string base = projects + "/" + id;

  ClientResponse save(int revision, int marker) {
    return owner.client.put(base, {{"document", sampleDocument("Draft", marker)}, {"schema_version", 1}},
                            {{"If-Match", "\"" + std::to_string(revision) + "\""}});
  }
  ClientResponse sendPreview(ApiClient& client, const std::string& body) {
    return client.send("POST", base + "/preview", body, {}, formContentType());
  }
};

Json sampleReport(int revision) {
  return {{"revision", revision},
          {"diagnostics", Json::array({{{"code", "WIRE_UNDERSIZED"}, {"level", "error"}, {"message", "Wire too thin"},
                                        {"params", {{"line", "l1"}}}}})},
          {"dead_lines", Json::array({{{"id", "l2"}, {"name", "Kitchen"}}})}};
}

TEST(CheckReports, AReportOnTheCurrentRevisionIsKeptAndReadBack) {
  ReportFixture f;
  // Report on revision 1, the revision a freshly created project starts at, so the server accepts
  // it as current.
  ClientResponse put = f.owner.client.put(f.base + "/mcp-check", sampleReport(1));
  ASSERT_EQ(put.status, 200) << put.body;
  Json kept = f.owner.client.get(f.base + "/mcp-check").json()["data"];
  EXPECT_EQ(kept["revision"], 1);
  // The sample's finding also carries a params member; the stored copy lacks it, so the server
  // rebuilds each finding from code, level and message rather than storing the body as sent.
  EXPECT_EQ(kept["diagnostics"],
            Json::array({{{"code", "WIRE_UNDERSIZED"}, {"level", "error"}, {"message", "Wire too thin"}}}))
      << "only the named members are kept";
  EXPECT_EQ(kept["dead_lines"], Json::array({{{"id", "l2"}, {"name", "Kitchen"}}}));

  // Saving on revision 1 moves the project to revision 2, which is what turns the next report on
  // revision 1 stale.
  ASSERT_EQ(f.save(1, 1).status, 200);
  ClientResponse stale = f.owner.client.put(f.base + "/mcp-check", sampleReport(1));
  EXPECT_EQ(stale.status, 409) << "a report on an overwritten revision describes another document";
  // The 409 body names the project's current revision, here 2, so the sender can see which
  // revision to check again.
  EXPECT_EQ(stale.json()["revision"], 2);
  EXPECT_EQ(f.owner.client.get(f.base + "/mcp-check").json()["data"]["revision"], 1) << "the old one stays";
  // A report naming the new current revision 2 is accepted and replaces the kept one.
  ASSERT_EQ(f.owner.client.put(f.base + "/mcp-check", sampleReport(2)).status, 200);
  EXPECT_EQ(f.owner.client.get(f.base + "/mcp-check").json()["data"]["revision"], 2);
}

TEST(CheckReports, MalformedReportsAreRefusedByField) {
  ReportFixture f;
  struct Case {
    const char* what;
    Json body;
    const char* field;
  };
  Json tooMany = Json::array();
  // 2001 findings, each otherwise valid with an empty message, so the only fault is their number;
  // the server must refuse a list this long under the diagnostics field.
  for (int i = 0; i < 2001; ++i) tooMany.push_back({{"code", "X"}, {"level", "info"}, {"message", ""}});
  const std::vector<Case> cases = {
      {"no revision", {{"diagnostics", Json::array()}}, "revision"},
      {"a fractional revision", {{"revision", 1.5}, {"diagnostics", Json::array()}}, "revision"},
      {"a revision as text", {{"revision", "1"}, {"diagnostics", Json::array()}}, "revision"},
      {"no diagnostics", {{"revision", 1}}, "diagnostics"},
      {"an unknown level", {{"revision", 1}, {"diagnostics", Json::array({{{"code", "A"}, {"level", "fatal"}, {"message", "m"}}})}}, "diagnostics"},
      {"a finding without a code", {{"revision", 1}, {"diagnostics", Json::array({{{"level", "error"}, {"message", "m"}}})}}, "diagnostics"},
      {"too many findings", {{"revision", 1}, {"diagnostics", tooMany}}, "diagnostics"},
      {"dead lines not a list", {{"revision", 1}, {"diagnostics", Json::array()}, {"dead_lines", "l1"}}, "dead_lines"},
      {"a dead line without its id", {{"revision", 1}, {"diagnostics", Json::array()}, {"dead_lines", Json::array({{{"name", "Hall"}}})}}, "dead_lines"},
  };
  // Every case goes to the same project, and each must be refused on its own with a 422 naming the
  // faulty field in errors.
  for (const Case& c : cases) {
    ClientResponse r = f.owner.client.put(f.base + "/mcp-check", c.body);
    EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
    EXPECT_TRUE(r.json()["errors"].contains(c.field)) << c.what << ": " << r.body;
  }
  // A project that never had a report accepted answers 404 here, not an empty report, so this
  // shows that no refused case left anything behind.
  EXPECT_EQ(f.owner.client.get(f.base + "/mcp-check").status, 404) << "nothing was kept";
}

TEST(ProjectPreviews, APngIsKeptAndReplacedByTheNextOne) {
  ReportFixture f;
  std::string first = pngOf(1200, 630);
  // The response reports the picture's size as read from the width and height written into the
  // image header by pngOf.
  ClientResponse r = f.sendPreview(f.owner.client, previewForm(first));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["data"]["width"], 1200);
  EXPECT_EQ(r.json()["data"]["height"], 630);
  ClientResponse image = f.owner.client.get(f.base + "/preview");
  ASSERT_EQ(image.status, 200);
  // The stored picture comes back byte for byte as it was sent.
  EXPECT_EQ(image.body, first);

  // Same size but 500 data bytes instead of 200, so the two files differ and the equality below
  // proves the first was replaced, not kept.
  std::string second = pngOf(1200, 630, 500);
  ASSERT_EQ(f.sendPreview(f.owner.client, previewForm(second)).status, 200);
  EXPECT_EQ(f.owner.client.get(f.base + "/preview").body, second);
}

TEST(ProjectPreviews, AnythingButAWholePngOfSensibleSizeIsRefused) {
  ReportFixture f;
  std::string png = pngOf(1200, 630);
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"a JPEG named preview.png", previewForm(sampleJpeg(1200, 630)), 422, "preview_not_png"},
      {"an empty file", previewForm(""), 422, "preview_not_png"},
      {"a PNG cut short", previewForm(png.substr(0, png.size() - 20)), 422, "preview_damaged"},
      {"a PNG of no pixels", previewForm(pngOf(0, 630)), 422, "preview_damaged"},
      {"a PNG far larger than a preview", previewForm(pngOf(20000, 630)), 422, "preview_damaged"},
      {"the picture under another field", formBody({{"photo", "preview.png", "image/png", png}}), 422, "preview_missing"},
      {"two pictures", formBody({{"image", "a.png", "image/png", png}, {"image", "b.png", "image/png", png}}), 422,
       "preview_repeated"},
      {"over 2 MB", previewForm(pngOf(1200, 630, 2 * 1024 * 1024)), 413, "preview_too_large"},
  };
  for (const Case& c : cases) {
    ClientResponse r = f.sendPreview(f.owner.client, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.json()["code"], c.code) << c.what;
  }
  // No case was accepted, so the project still has no preview.
  EXPECT_EQ(f.owner.client.get(f.base + "/preview").status, 404) << "nothing was kept";
}

TEST(ProjectReports, ViewersAndOutsidersMayNotSendThemAndTheyGoWithTheProject) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  // A new team organisation rather than the owner's personal one, so that a second account can be
  // given the viewer role in it.
  std::string team = owner.client.post("/api/orgs", {{"name", "Electricians"}}).json()["data"]["slug"].get<std::string>();
  std::string projects = "/api/orgs/" + team + "/projects";
  std::string base = projects + "/" +
                     owner.client.post(projects, {{"name", "Draft"}, {"document", sampleDocument("Draft")}})
                         .json()["data"]["id"].get<std::string>();
  Account viewer = registerAccount(server, "Viewer", "viewer@example.com");
  joinOrganisation(server, owner, team, viewer, "viewer");
  Account outsider = registerAccount(server, "Outsider", "outsider@example.com");
  const std::string form = previewForm(pngOf(1200, 630));
  auto sendPreview = [&](ApiClient& client) { return client.send("POST", base + "/preview", form, {}, formContentType()); };

  // A member with the viewer role is known to the project and refused with 403, whereas an account
  // outside the organisation gets 404, the same answer as for a deleted project below.
  EXPECT_EQ(viewer.client.put(base + "/mcp-check", sampleReport(1)).status, 403);
  EXPECT_EQ(sendPreview(viewer.client).status, 403);
  EXPECT_EQ(outsider.client.put(base + "/mcp-check", sampleReport(1)).status, 404);
  EXPECT_EQ(sendPreview(outsider.client).status, 404);

  ASSERT_EQ(owner.client.put(base + "/mcp-check", sampleReport(1)).status, 200);
  ASSERT_EQ(sendPreview(owner.client).status, 200);
  // Viewers may not send reports but may read both once the owner has sent them.
  EXPECT_EQ(viewer.client.get(base + "/mcp-check").status, 200) << "viewers may read them";
  EXPECT_EQ(viewer.client.get(base + "/preview").status, 200);

  // After deletion even the owner gets 404 on both routes, so the reports are gone together with
  // the project.
  ASSERT_EQ(owner.client.del(base).status, 204);
  EXPECT_EQ(owner.client.put(base + "/mcp-check", sampleReport(1)).status, 404);
  EXPECT_EQ(sendPreview(owner.client).status, 404);
}

}  // namespace
}  // namespace tarvel::server::testing
