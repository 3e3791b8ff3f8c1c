// The web client served as a website over HTTP: content types, history-mode routes, the build
// identity, caching, and no way out of the web root.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first so nested paths such as assets/ and models/ can be written.
// Binary mode keeps the wasm bytes exactly as given. The temporary stream is closed at the end of
// the statement, so the file is complete before the next line runs.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sends the request line exactly as written (no client-side cleaning of the path) and returns
// the status of the answer; 999 when the answer carries the file outside the web root.
int rawStatus(int port, const std::string& target) {
  // The request goes through a raw socket rather than ApiClient, so encoded dots, backslashes and
  // %00 reach the service exactly as written.
  int fd = connectLoopback(port);
  if (fd < 0) return -1;
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), 0);
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  // Twelve bytes is the shortest answer that holds "HTTP/1.1 " plus a three-digit status. A closed
  // connection or a shorter reply gives -1.
  if (answer.size() < 12) return -1;
  // The first marker is the content of the fixture's secret.txt and the second is the start of
  // /etc/passwd. Either one in the answer means a file outside the web root was served.
  if (answer.find("TOP-SECRET") != std::string::npos || answer.find("root:") != std::string::npos) {
    return 999;
  }
  // In "HTTP/1.1 404 Not Found", offset 9 with length 3 is "404".
  int status = std::stoi(answer.substr(9, 3));
  // A client route answered with the client's page is fine: it is no file of the disk. Any other
  // file is not.
  if (status == 200 && answer.find("<title>Tarvel</title>") == std::string::npos) return 998;
  return status;
}

// Each test builds its own server and site. secret.txt sits in server.dir(), next to the web root
// and not inside it. The two symlinks inside the web root point out to it: one to the file and one
// to the whole folder.
struct SiteFixture {
  TestServer server;
  SiteFixture() {
    std::string web = server.webRoot();
    writeFile(web + "/index.html", "<!doctype html><title>Tarvel</title>");
    writeFile(web + "/assets/app-1a2b.js", "console.log(1)");
    writeFile(web + "/assets/app-1a2b.css", "body{}");
    // The explicit length 8 is needed because the literal starts with a NUL. Built from the
    // pointer alone, the string would be empty.
    writeFile(web + "/assets/core-9f.wasm", std::string("\0asm\1\0\0\0", 8));
    writeFile(web + "/models/breaker.glb", "glTF");
    writeFile(web + "/icons/mark.svg", "<svg/>");
    writeFile(web + "/locales/en.json", "{}");
    writeFile(server.dir() + "/secret.txt", "TOP-SECRET");
    fs::create_symlink(server.dir() + "/secret.txt", web + "/leak.txt");
    fs::create_directory_symlink(server.dir(), web + "/outside");
  }
};

TEST(StaticSite, FilesCarryTheirContentTypes) {
  SiteFixture f;
  ApiClient c = f.server.client();
  struct Case {
    std::string path, type;
  };
  // "/" is expected to answer like index.html, with the same content type.
  std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app-1a2b.js", "text/javascript; charset=utf-8"},
      {"/assets/app-1a2b.css", "text/css; charset=utf-8"},
      {"/assets/core-9f.wasm", "application/wasm"},
      {"/models/breaker.glb", "model/gltf-binary"},
      {"/icons/mark.svg", "image/svg+xml"},
      {"/locales/en.json", "application/json"},
  };
  for (const Case& k : cases) {
    ClientResponse r = c.get(k.path);
    EXPECT_EQ(r.status, 200) << k.path;
    EXPECT_EQ(r.header("content-type"), k.type) << k.path;
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff") << k.path;
  }
  // The wasm body is compared byte for byte, NULs included, so any text handling of binary files
  // would fail here.
  EXPECT_EQ(c.get("/assets/core-9f.wasm").body, std::string("\0asm\1\0\0\0", 8));
  // The hashed asset name gets a year-long immutable cache. index.html gets no-cache, so each load
  // revalidates the entry page.
  EXPECT_EQ(c.get("/assets/app-1a2b.js").header("cache-control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(c.get("/index.html").header("cache-control"), "no-cache");
}

TEST(StaticSite, ClientRoutesGetTheClientPageButMissingFilesStay404) {
  SiteFixture f;
  ApiClient c = f.server.client();
  // Extensionless routes, including ones with ids and nested segments, all get the body of
  // index.html.
  for (std::string route : {"/projects", "/app/4c1e3a50-9d43-4c5e-b0a8-3f3c9f0a1b2c", "/settings/team",
                            "/invitations/abc", "/p/someslug", "/reset-password"}) {
    ClientResponse r = c.get(route);
    EXPECT_EQ(r.status, 200) << route;
    EXPECT_EQ(r.body, "<!doctype html><title>Tarvel</title>") << route;
  }
  // Unlike the routes above, a missing asset and a missing favicon are not answered with the page.
  EXPECT_EQ(c.get("/assets/gone-0000.js").status, 404);
  EXPECT_EQ(c.get("/favicon.ico").status, 404);
  ClientResponse api = c.get("/api/no-such-thing");
  EXPECT_EQ(api.status, 404);
  EXPECT_EQ(api.header("content-type"), "application/json") << "the API never answers with the page";
  // A route that only the client serves accepts GET here, and POST to it is 405.
  EXPECT_EQ(c.send("POST", "/projects", "").status, 405);
}

TEST(StaticSite, VersionJsonComesFromTheBuildAndIsNeverCached) {
  SiteFixture f;
  ApiClient c = f.server.client();
  // Before any version.json exists, the service answers with build "dev". Once the file is
  // written, the same URL returns its contents, and both answers are no-store.
  ClientResponse dev = c.get("/version.json");
  EXPECT_EQ(dev.status, 200);
  EXPECT_EQ(dev.json()["build"], "dev");
  EXPECT_EQ(dev.header("cache-control"), "no-store");
  writeFile(f.server.webRoot() + "/version.json", R"({"version":"1.6.0","build":"abc1234-202401021030","builtAt":"2024-01-02T10:30:00Z"})");
  ClientResponse built = c.get("/version.json");
  EXPECT_EQ(built.json()["build"], "abc1234-202401021030");
  EXPECT_EQ(built.header("cache-control"), "no-store");
}

TEST(StaticSite, RevalidationAnswers304) {
  SiteFixture f;
  ApiClient c = f.server.client();
  ClientResponse first = c.get("/index.html");
  std::string etag = first.header("etag");
  ASSERT_FALSE(etag.empty());
  // The etag is sent back unchanged, so a match gives 304 with an empty body.
  ClientResponse again = c.get("/index.html", {{"If-None-Match", etag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
}

TEST(StaticSite, NoPathLeadsOutOfTheWebRoot) {
  SiteFixture f;
  std::vector<std::string> targets = {
      "/../secret.txt",
      "/../../../../etc/passwd",
      "/assets/../../secret.txt",
      "/%2e%2e/secret.txt",
      "/%2E%2E/%2e%2e/etc/passwd",
      "/assets/..%2f..%2fsecret.txt",
      "/assets/%2e%2e%2f%2e%2e%2fsecret.txt",
      "/..%5csecret.txt",
      "/leak.txt",
      "/outside/secret.txt",
      "/assets/..",
      "//etc/passwd",
      "/secret.txt%00.js",
  };
  // 200 passes only when it carries the client page. rawStatus turns a leaked secret into 999 and
  // any other 200 into 998, and both of those fail here.
  for (const std::string& target : targets) {
    int status = rawStatus(f.server.port(), target);
    EXPECT_TRUE(status == 400 || status == 404 || status == 200) << target << " answered " << status;
  }
  // This checks that raw requests are still served, so the refusals above are not a broken
  // connection.
  EXPECT_EQ(rawStatus(f.server.port(), "/projects"), 200) << "client routes still work";
}

TEST(StaticSite, AMissingClientBuildIsExplained) {
  // mailDir lies inside the test's own temporary folder, so the appended suffix names a folder
  // that does not exist.
  TestServer server([](Settings& s) { s.webRoot = s.mailDir + "-no-such-folder"; });
  ClientResponse r = server.client().get("/projects");
  EXPECT_EQ(r.status, 503);
  // The 503 body must name the command that builds the client.
  EXPECT_NE(r.body.find("make web"), std::string::npos);
  EXPECT_EQ(server.client().get("/api/features").status, 200) << "the API works without the client";
}

}  // namespace
}  // namespace tarvel::server::testing
