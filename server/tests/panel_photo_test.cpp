// Panel photos over HTTP: uploads checked by their bytes and size, the list and the image as the
// client reads them, moves and captions, removal, who may do what, and photos going with their
// project.
#include <gtest/gtest.h>

#include "storage/store.h"
#include "support/test_server.h"
#include "support/upload_samples.h"

namespace tarvel::server::testing {
namespace {

// Members are initialised in declaration order: server is built first with the adjustment, then
// owner registers on it, then the project is created and the photos path formed from its id;
// reordering these fields would use server or owner before they exist.
struct PhotoFixture {
  explicit PhotoFixture(const std::function<void(Settings&)>& adjust = {}) : server(adjust) {}

  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string projects = "/api/orgs/" + owner.personalOrg + "/projects";
  // The project lives in the owner's personal organisation; its creation status is not checked, so
  // a failure here shows up as a JSON lookup failure.
  std::string id = owner.client.post(projects, {{"name", "Flat"}, {"document", sampleDocument("Flat")}})
                       .json()["data"]["id"].get<std::string>();
  std::string photos = projects + "/" + id + "/panel-photos";

  // Sends a raw POST to photos/<panel> so tests can pass any body and Content-Type, including ones
  // that are not forms at all.
  ClientResponse send(ApiClient& client, const std::string& panel, const std::string& body,
                      const std::string& contentType = formContentType()) {
    return client.send("POST", photos + "/" + panel, body, {}, contentType);
  }
  // upload wraps the JPEG with photoForm; the overload without a client below uses the owner's.
  ClientResponse upload(ApiClient& client, const std::string& panel, const std::string& jpeg) {
    return send(client, panel, photoForm(jpeg));
  }
  ClientResponse upload(const std::string& panel, const std::string& jpeg) {
    return upload(owner.client, panel, jpeg);
  }
  // Returns the data array of the photo list as the owner sees it.
  Json list() { return owner.client.get(photos).json()["data"]; }
};

TEST(PanelPhotos, AnUploadIsListedAndItsImageServedAsAJpeg) {
  PhotoFixture f;
  // The width and height in the response must match those given to sampleJpeg, 1600 by 1200.
  std::string jpeg = sampleJpeg(1600, 1200);
  ClientResponse r = f.upload("main", jpeg);
  ASSERT_EQ(r.status, 200) << r.body;
  Json photo = r.json()["data"];
  EXPECT_EQ(photo["panel"], "main");
  EXPECT_EQ(photo["width"], 1600);
  EXPECT_EQ(photo["height"], 1200);
  // A new photo starts with zero offsets and with no caption key at all rather than an empty one.
  EXPECT_EQ(photo["dx"], 0);
  EXPECT_EQ(photo["dy"], 0);
  EXPECT_FALSE(photo.contains("caption"));
  std::string url = photo["url"].get<std::string>();
  // rfind(prefix, 0) returns 0 only when url starts with the prefix; the query after "v=" differs
  // for each image, as the next test shows.
  EXPECT_EQ(url.rfind(f.photos + "/main/image?v=", 0), 0u) << url;
  ASSERT_EQ(f.upload("garage_2", sampleJpeg(640, 480)).status, 200)
      << "a panel the document does not hold yet may have a photo";

  // garage_2 is listed before main here, and main's entry equals the upload response field for
  // field.
  Json list = f.list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["panel"], "garage_2");
  EXPECT_EQ(list[1], photo);

  ClientResponse image = f.owner.client.get(url);
  ASSERT_EQ(image.status, 200);
  EXPECT_EQ(image.body, jpeg);
  EXPECT_EQ(image.header("content-type"), "image/jpeg");
  EXPECT_EQ(image.header("x-content-type-options"), "nosniff");
  // headerValues catches a duplicated cache-control header that a single header lookup could hide.
  ASSERT_EQ(image.headerValues("cache-control").size(), 1u);
  // The versioned address may be cached for a year, 31536000 seconds, as immutable, while the bare
  // image address is answered with no-cache.
  EXPECT_EQ(image.header("cache-control"), "private, max-age=31536000, immutable");
  EXPECT_EQ(f.owner.client.get(f.photos + "/main/image").header("cache-control"), "private, no-cache")
      << "only the address naming this image may be kept";
  // Sending the ETag back as If-None-Match gets 304 with no image.
  EXPECT_EQ(f.owner.client.get(url, {{"If-None-Match", image.header("etag")}}).status, 304);
  // The list itself must never be stored, since its addresses change whenever an image is
  // replaced.
  EXPECT_EQ(f.owner.client.get(f.photos).header("cache-control"), "no-store");
}

TEST(PanelPhotos, ANewImageKeepsThePlaceAndCaptionAndGetsANewAddress) {
  PhotoFixture f;
  std::string oldUrl = f.upload("main", sampleJpeg(1600, 1200)).json()["data"]["url"].get<std::string>();
  // The offsets, one of them negative, and the caption are set before the second upload to show
  // that a replacement keeps them.
  ASSERT_EQ(f.owner.client.patch(f.photos + "/main", {{"dx", 40}, {"dy", -12}, {"caption", "Hall"}}).status, 200);
  std::string portrait = sampleJpeg(1200, 1600, 100);
  ClientResponse r = f.upload("main", portrait);
  ASSERT_EQ(r.status, 200) << r.body;
  Json photo = r.json()["data"];
  EXPECT_EQ(photo["width"], 1200);
  EXPECT_EQ(photo["height"], 1600);
  EXPECT_EQ(photo["dx"], 40);
  EXPECT_EQ(photo["dy"], -12);
  EXPECT_EQ(photo["caption"], "Hall");
  std::string newUrl = photo["url"].get<std::string>();
  EXPECT_NE(newUrl, oldUrl);
  EXPECT_EQ(f.owner.client.get(newUrl).body, portrait);
  // The old address still answers, but with the new image and no-cache, so no cache keeps the old
  // image under it.
  ClientResponse stale = f.owner.client.get(oldUrl);
  EXPECT_EQ(stale.body, portrait);
  EXPECT_EQ(stale.header("cache-control"), "private, no-cache");
  // Replacing keeps one photo per panel rather than adding a second.
  EXPECT_EQ(f.list().size(), 1u);
}

TEST(PanelPhotos, OnlyAJpegWithinTheLimitIsKept) {
  // A 4096-byte limit keeps the samples small.
  PhotoFixture f([](Settings& s) { s.photoMaxBytes = 4096; });
  // sampleJpeg's third argument pads the file by that many bytes: the unpadded size is measured
  // first and the difference added, so a 700-byte image would get 3396 bytes and land on exactly
  // 4096.
  std::string atLimit = sampleJpeg(800, 600, 0);
  atLimit = sampleJpeg(800, 600, 4096 - atLimit.size());
  ASSERT_EQ(atLimit.size(), 4096u);
  std::string jpeg = sampleJpeg(800, 600);
  struct Case {
    const char* what;
    std::string panel;
    std::string body;
    std::string contentType;
    int status;
    const char* code;  // the refusal's code; empty for refusals of the form itself
  };
  // The content is judged by its bytes, so a PNG sent as panel.jpg is refused; twelve bytes of a
  // real JPEG pass the type check but are damaged; one byte over the limit gets 413 with a photo
  // code, while a body far over gets 413 without one.
  const Case cases[] = {
      {"a PNG named panel.jpg", "main", photoForm(samplePng()), formContentType(), 422, "photo_not_jpeg"},
      {"a text file renamed .jpg", "main", photoForm("Not a photo at all.\n"), formContentType(), 422,
       "photo_not_jpeg"},
      {"an empty file", "main", photoForm(""), formContentType(), 422, "photo_not_jpeg"},
      {"a JPEG cut after its first bytes", "main", photoForm(jpeg.substr(0, 12)), formContentType(), 422,
       "photo_damaged"},
      {"a JPEG one byte over the limit", "main", photoForm(atLimit + "x"), formContentType(), 413,
       "photo_too_large"},
      {"a body far over the limit", "main", photoForm(sampleJpeg(800, 600, 200000)), formContentType(), 413, ""},
      {"no photo field", "main", formBody({{"image", "panel.jpg", "image/jpeg", jpeg}}), formContentType(), 422,
       "photo_missing"},
      {"two photos", "main",
       formBody({{"photo", "panel.jpg", "image/jpeg", jpeg}, {"photo", "panel.jpg", "image/jpeg", jpeg}}),
       formContentType(), 422, "photo_repeated"},
      {"a JSON body", "main", "{\"photo\":\"x\"}", "application/json", 400, ""},
      {"a form without a boundary", "main", photoForm(jpeg), "multipart/form-data", 400, ""},
      {"a form cut before its end", "main", photoForm(jpeg).substr(0, 200), formContentType(), 400, ""},
      {"a panel id with a dot", "main.1", photoForm(jpeg), formContentType(), 422, "panel_invalid"},
      {"a panel id with a space", "main%20box", photoForm(jpeg), formContentType(), 422, "panel_invalid"},
      {"a panel id of 65 characters", std::string(65, 'p'), photoForm(jpeg), formContentType(), 422,
       "panel_invalid"},
  };
  for (const Case& c : cases) {
    ClientResponse r = f.send(f.owner.client, c.panel, c.body, c.contentType);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // *c.code is the first character, so an empty code skips the JSON check for bodies that are
    // not JSON refusals.
    if (*c.code) {
      EXPECT_EQ(r.json()["code"], c.code) << c.what;
    }
  }
  // None of the refused requests left a photo behind.
  EXPECT_TRUE(f.list().empty()) << "nothing refused was kept";
  EXPECT_NE(f.upload("main", jpeg.substr(0, 12)).json()["message"].get<std::string>().find("damaged"),
            std::string::npos);
  // The message states the limit in KB: 4096 bytes is shown as 4 KB.
  EXPECT_EQ(f.upload("main", atLimit + "x").json()["message"], "The photo is larger than 4 KB.");
  // The limit is inclusive: 4096 bytes is kept while 4097 was refused.
  EXPECT_EQ(f.upload("main", atLimit).status, 200) << "exactly at the limit";
  // Sixty-four characters is the longest panel id accepted; 65 was refused above.
  EXPECT_EQ(f.upload(std::string(64, 'p'), jpeg).status, 200);
}

TEST(PanelPhotos, TheLimitIsASettingThatTheConnectionLimitFollows) {
  // The default is 4 MiB, 4194304 bytes.
  EXPECT_EQ(Settings().photoMaxBytes, 4 * 1024 * 1024);
  // The limit can be set both by a command-line flag and by an environment variable.
  EXPECT_EQ(readSettings({"--photo-max-bytes", "1048576"}, {}).settings.photoMaxBytes, 1048576);
  EXPECT_EQ(readSettings({}, {{"TARVEL_PHOTO_MAX_BYTES", "2097152"}}).settings.photoMaxBytes, 2097152);
  // 512 is too small, abc is not a number, -1 is negative, and 67108865 is 64 MiB plus one byte;
  // each makes readSettings fail.
  for (const char* refused : {"512", "abc", "-1", "67108865"}) {
    EXPECT_FALSE(readSettings({"--photo-max-bytes", refused}, {}).ok) << refused;
  }
  // A limit above the 6 MiB of document bodies must raise what a connection may carry too.
  PhotoFixture f([](Settings& s) { s.photoMaxBytes = 8 * 1024 * 1024; });
  // A 7 MiB image is larger than the body size for documents, so this upload succeeds only because
  // the 8 MiB photo setting also raises the connection limit.
  ClientResponse r = f.upload("main", sampleJpeg(4000, 3000, 7 * 1024 * 1024));
  // Only the first 200 bytes of the body are printed, to keep a failure message short.
  ASSERT_EQ(r.status, 200) << r.body.substr(0, 200);
  EXPECT_EQ(r.json()["data"]["width"], 4000);
}

TEST(PanelPhotos, ReadersSeeThemAndOnlyEditorsChangeThem) {
  PhotoFixture f;
  ClientResponse team = f.owner.client.post("/api/orgs", {{"name", "Team"}});
  ASSERT_EQ(team.status, 201) << team.body;
  std::string org = team.json()["data"]["slug"].get<std::string>();
  std::string projects = "/api/orgs/" + org + "/projects";
  std::string id = f.owner.client.post(projects, {{"name", "Shop"}, {"document", sampleDocument("Shop")}})
                       .json()["data"]["id"].get<std::string>();
  std::string photos = projects + "/" + id + "/panel-photos";
  std::string jpeg = sampleJpeg(800, 600);
  // The photo belongs to a team project so roles can be compared; it is uploaded and its url read
  // before any other account joins.
  ASSERT_EQ(f.owner.client.send("POST", photos + "/main", photoForm(jpeg), {}, formContentType()).status, 200);
  std::string url = f.owner.client.get(photos).json()["data"][0]["url"].get<std::string>();

  Account viewer = registerAccount(f.server, "Viewer", "viewer@example.com");
  Account editor = registerAccount(f.server, "Editor", "editor@example.com");
  Account stranger = registerAccount(f.server, "Stranger", "stranger@example.com");
  joinOrganisation(f.server, f.owner, org, viewer, "viewer");
  joinOrganisation(f.server, f.owner, org, editor, "editor");
  // The guest holds an XSRF token so its requests fail for want of a session, 401, rather than at
  // the token check, 419.
  ApiClient guest = f.server.client();
  guest.fetchXsrf();

  struct Case {
    const char* who;
    ApiClient* client;
    int read, upload, change, remove;
  };
  // Rows are checked in order and the editor must come last, because its DELETE removes the photo;
  // the earlier rows all fail to change it, so each of them meets the same photo at url.
  const Case cases[] = {
      {"a guest", &guest, 401, 401, 401, 401},
      {"a stranger", &stranger.client, 404, 404, 404, 404},
      {"a viewer", &viewer.client, 200, 403, 403, 403},
      {"an editor", &editor.client, 200, 200, 200, 204},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.client->get(photos).status, c.read) << c.who;
    ClientResponse image = c.client->get(url);
    EXPECT_EQ(image.status, c.read) << c.who;
    // A refused read must not carry the image bytes in its body.
    EXPECT_EQ(image.body == jpeg, c.read == 200) << c.who;
    EXPECT_EQ(c.client->send("POST", photos + "/main", photoForm(jpeg), {}, formContentType()).status, c.upload)
        << c.who;
    EXPECT_EQ(c.client->patch(photos + "/main", {{"caption", "Shop"}}).status, c.change) << c.who;
    EXPECT_EQ(c.client->del(photos + "/main").status, c.remove) << c.who;
  }
  // A project of another organisation is not reached through one's own.
  std::string ownPath = "/api/orgs/" + stranger.personalOrg + "/projects/" + id + "/panel-photos";
  EXPECT_EQ(stranger.client.get(ownPath).status, 404);
  EXPECT_EQ(stranger.client.send("POST", ownPath + "/main", photoForm(jpeg), {}, formContentType()).status, 404);
}

TEST(PanelPhotos, MovesAreRoundedAndCaptionsTrimmedToEightyCharacters) {
  PhotoFixture f;
  ASSERT_EQ(f.upload("main", sampleJpeg(800, 600)).status, 200);
  std::string path = f.photos + "/main";
  // Offsets are rounded to the nearest integer: 12.6 gives 13 and -3.4 gives -3.
  ClientResponse moved = f.owner.client.patch(path, {{"dx", 12.6}, {"dy", -3.4}});
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(moved.json()["data"]["dx"], 13);
  EXPECT_EQ(moved.json()["data"]["dy"], -3);
  EXPECT_FALSE(moved.json()["data"].contains("caption"));

  // Surrounding spaces are trimmed and the line break becomes a single space, so "  Kitchen\nboard
  // " is stored as "Kitchen board".
  Json named = f.owner.client.patch(path, {{"caption", "  Kitchen\nboard  "}}).json()["data"];
  EXPECT_EQ(named["caption"], "Kitchen board");
  EXPECT_EQ(named["dx"], 13) << "a rename leaves the place alone";

  std::string eighty;
  // ї takes two bytes in UTF-8, so the limit is counted in characters: eighty of them are kept and
  // an eighty-first is refused.
  for (int i = 0; i < 80; ++i) eighty += "ї";
  EXPECT_EQ(f.owner.client.patch(path, {{"caption", eighty}}).json()["data"]["caption"], eighty)
      << "80 characters, 160 bytes";
  ClientResponse tooLong = f.owner.client.patch(path, {{"caption", eighty + "ї"}});
  EXPECT_EQ(tooLong.status, 422);
  EXPECT_TRUE(tooLong.json()["errors"].contains("caption"));
  // A refused caption leaves the stored one as it was.
  EXPECT_EQ(f.list()[0]["caption"], eighty);

  // A number sent as a string, an offset of ten million, a caption that is not a string and an
  // empty object are each refused with 422, so a patch must change something.
  for (const Json& body : {Json{{"dx", "12"}}, Json{{"dy", 1e7}}, Json{{"caption", 5}}, Json::object()}) {
    EXPECT_EQ(f.owner.client.patch(path, body).status, 422) << writeJson(body);
  }
  // A caption of only spaces trims to nothing and removes the caption key.
  Json cleared = f.owner.client.patch(path, {{"caption", "   "}}).json()["data"];
  EXPECT_FALSE(cleared.contains("caption"));
  EXPECT_FALSE(f.list()[0].contains("caption"));
  EXPECT_EQ(f.owner.client.patch(f.photos + "/garage", {{"dx", 1}, {"dy", 1}}).status, 404)
      << "a panel without a photo";
  // An invalid panel id gives 404 when patching, whereas on upload it gave 422 panel_invalid.
  EXPECT_EQ(f.owner.client.patch(f.photos + "/not.a.panel", {{"dx", 1}}).status, 404);
}

TEST(PanelPhotos, ARemovedPhotoIsGoneAndADeletedProjectTakesItsPhotos) {
  PhotoFixture f;
  std::string url = f.upload("main", sampleJpeg(800, 600)).json()["data"]["url"].get<std::string>();
  ASSERT_EQ(f.upload("garage", sampleJpeg(800, 600)).status, 200);
  EXPECT_EQ(f.owner.client.del(f.photos + "/main").status, 204);
  ASSERT_EQ(f.list().size(), 1u);
  EXPECT_EQ(f.list()[0]["panel"], "garage");
  // After removal the versioned image address answers 404, and removing or moving the photo again
  // does too.
  EXPECT_EQ(f.owner.client.get(url).status, 404);
  EXPECT_EQ(f.owner.client.del(f.photos + "/main").status, 404);
  EXPECT_EQ(f.owner.client.patch(f.photos + "/main", {{"dx", 1}, {"dy", 1}}).status, 404);

  // Deleting the project is checked in the store itself through listPanelPhotos, not only through
  // the API, to show that its photo records go with it.
  ASSERT_EQ(f.owner.client.del(f.projects + "/" + f.id).status, 204);
  EXPECT_TRUE(f.server.app().store().listPanelPhotos(f.id).empty());
  EXPECT_EQ(f.owner.client.get(f.photos).status, 404);
}

}  // namespace
}  // namespace tarvel::server::testing
