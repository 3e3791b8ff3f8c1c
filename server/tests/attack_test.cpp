// The attacks a public service meets, over HTTP: forged requests without the XSRF token, another
// organisation's ids, SQL metacharacters in every text field, oversized bodies, stale revisions,
// session cookies made up or replayed, and password guessing.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

TEST(Attacks, UnsafeRequestsWithoutTheRightXsrfTokenGet419AndChangeNothing) {
  TestServer server;
  Account a = registerAccount(server, "A", "a@example.com");
  std::string base = "/api/orgs/" + a.personalOrg + "/projects";
  // The project starts at revision 1 and private visibility; those values and the counts checked
  // below show that nothing changed.
  std::string id = a.client.post(base, {{"document", sampleDocument("P")}}).json()["data"]["id"].get<std::string>();

  struct Request {
    std::string method, path;
    Json body;
  };
  std::vector<Request> requests = {
      {"POST", base, {{"document", sampleDocument("Forged")}}},
      {"PUT", base + "/" + id, {{"document", sampleDocument("Forged")}}},
      {"DELETE", base + "/" + id, Json()},
      {"PATCH", base + "/" + id + "/visibility", {{"visibility", "link"}, {"can_edit", true}}},
      {"POST", "/api/orgs", {{"name", "Forged"}}},
      {"PUT", "/api/me/locale", {{"locale", "en"}}},
      {"POST", "/api/auth/logout", Json()},
      {"POST", "/api/auth/login", {{"email", "a@example.com"}, {"password", "correct horse 1"}}},
  };
  // Each forgery changes the attacker's client or headers just before a request is sent.
  struct Forgery {
    const char* what;
    std::function<void(ApiClient&, Headers&)> apply;
  };
  std::vector<Forgery> forgeries = {
      {"no header", [](ApiClient& c, Headers&) { c.echoXsrf = false; }},
      {"wrong header", [](ApiClient& c, Headers& h) { c.echoXsrf = false; h.emplace_back("X-XSRF-TOKEN", "guess"); }},
      {"header of another session",
       [&server](ApiClient& c, Headers& h) {
         ApiClient other = server.client();
         other.fetchXsrf();
         c.echoXsrf = false;
         h.emplace_back("X-XSRF-TOKEN", other.cookies["XSRF-TOKEN"]);
       }},
      {"cookie and header planted together",
       [](ApiClient& c, Headers&) { c.cookies["XSRF-TOKEN"] = "planted-token-value"; }},
  };
  for (const Request& req : requests) {
    for (const Forgery& forgery : forgeries) {
      ApiClient attacker = server.client();
      // The attacker's client carries the victim's session cookies, the way a browser would send
      // them along with a cross-site request.
      attacker.cookies = a.client.cookies;  // the victim's browser sends its cookies along
      // With If-Match matching the current revision, a 419 comes from the token check and not from
      // a stale revision.
      Headers headers{{"If-Match", "\"1\""}};
      forgery.apply(attacker, headers);
      // A null body is sent as an empty string instead of the text "null".
      ClientResponse r = attacker.send(req.method, req.path, req.body.is_null() ? "" : writeJson(req.body), headers);
      EXPECT_EQ(r.status, 419) << req.method << " " << req.path << " with " << forgery.what << ": " << r.body;
    }
  }
  Json project = a.client.get(base + "/" + id).json()["data"];
  EXPECT_EQ(project["revision"], 1);
  EXPECT_EQ(project["visibility"], "private");
  EXPECT_EQ(a.client.get(base).json()["data"].size(), 1u);
  Json me = a.client.get("/api/me").json()["data"];
  // The locale is still "uk", so the forged PUT to /api/me/locale with "en" did not apply.
  EXPECT_EQ(me["locale"], "uk");
  EXPECT_EQ(me["organizations"].size(), 1u);
}

TEST(Attacks, AnotherOrganisationsProjectIsNotFoundWhicheverWayItIsAsked) {
  TestServer server;
  Account a = registerAccount(server, "A", "a@example.com");
  Account b = registerAccount(server, "B", "b@example.com");
  std::string aBase = "/api/orgs/" + a.personalOrg + "/projects";
  std::string bBase = "/api/orgs/" + b.personalOrg + "/projects";
  std::string id = a.client.post(aBase, {{"document", sampleDocument("Secret", 1)}}).json()["data"]["id"].get<std::string>();
  b.client.post(bBase, {{"document", sampleDocument("Own")}});

  // The project is asked for both under B's own organisation and under A's; each route must answer
  // 404, so its existence is not revealed.
  for (const std::string& base : {bBase, aBase}) {
    EXPECT_EQ(b.client.get(base + "/" + id).status, 404) << base;
    EXPECT_EQ(b.client.put(base + "/" + id, {{"document", sampleDocument("Stolen")}}, {{"If-Match", "\"1\""}}).status, 404) << base;
    EXPECT_EQ(b.client.del(base + "/" + id).status, 404) << base;
    EXPECT_EQ(b.client.get(base + "/" + id + "/versions").status, 404) << base;
    EXPECT_EQ(b.client.post(base + "/" + id + "/versions/1/restore", Json::object(), {{"If-Match", "\"1\""}}).status, 404) << base;
    EXPECT_EQ(b.client.patch(base + "/" + id + "/visibility", {{"visibility", "link"}}).status, 404) << base;
  }
  Json list = b.client.get(bBase).json()["data"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Own");
  Json project = a.client.get(aBase + "/" + id).json()["data"];
  EXPECT_EQ(project["revision"], 1);
  // A's document is still sampleDocument("Secret", 1) at revision 1, so none of B's writes took
  // effect.
  EXPECT_EQ(project["document"], sampleDocument("Secret", 1));
}

TEST(Attacks, SqlMetacharactersInEveryTextFieldAreStoredAsText) {
  TestServer server;
  const std::vector<std::string> nasty = {
      "Robert'); DROP TABLE users;--",
      "\" OR \"\"=\"",
      "x' OR '1'='1",
      "%_\\ LIKE '%'",
      "; DELETE FROM projects; --",
      "Ім'я з апострофом",
  };
  Account victim = registerAccount(server, "Victim", "victim@example.com");
  std::string victimBase = "/api/orgs/" + victim.personalOrg + "/projects";
  victim.client.post(victimBase, {{"name", "Victim's project"}, {"document", sampleDocument("V")}});

  int n = 0;
  for (const std::string& text : nasty) {
    ++n;
    // The counter keeps each address unique, and the quotes in the address must be stored exactly
    // as sent.
    std::string email = "u" + std::to_string(n) + "'or'1'='1@example.com";
    Account a = registerAccount(server, text, email, text + " password");
    EXPECT_EQ(a.user["name"], text);
    EXPECT_EQ(a.user["email"], email);

    ApiClient fresh = server.client();
    fresh.fetchXsrf();
    // The text used as both address and password must be refused as a failed sign-in, not match
    // any account.
    EXPECT_EQ(fresh.post("/api/auth/login", {{"email", text}, {"password", text}}).status, 422) << text;
    // An address with an SQL comment appended must not sign in as the victim.
    EXPECT_EQ(fresh.post("/api/auth/login", {{"email", "victim@example.com' -- " + std::to_string(n)}, {"password", "x"}}).status, 422);
    EXPECT_EQ(fresh.post("/api/auth/login", {{"email", email}, {"password", text + " password"}}).status, 200);

    ClientResponse org = a.client.post("/api/orgs", {{"name", text}});
    ASSERT_EQ(org.status, 201);
    EXPECT_EQ(org.json()["data"]["name"], text);
    std::string slug = org.json()["data"]["slug"].get<std::string>();
    std::string base = "/api/orgs/" + slug + "/projects";
    ClientResponse p = a.client.post(base, {{"name", text}, {"document", sampleDocument(text)}});
    ASSERT_EQ(p.status, 201);
    std::string id = p.json()["data"]["id"].get<std::string>();
    EXPECT_EQ(a.client.get(base + "/" + id).json()["data"]["name"], text);
    // The text used as a project id or an organisation slug must match nothing.
    EXPECT_EQ(a.client.get(base + "/" + text).status, 404);
    EXPECT_EQ(a.client.get("/api/orgs/" + text + "/projects").status, 404);
    EXPECT_EQ(a.client.put(base + "/" + id, {{"name", text}, {"document", sampleDocument(text, 1)}}, {{"If-Match", "\"1\""}}).status, 200);
    // The invitation role, the locale and the visibility take fixed values, so the text is refused
    // with 422; free-text fields such as the note are stored verbatim.
    EXPECT_EQ(a.client.post("/api/orgs/" + slug + "/invitations", {{"email", "i" + std::to_string(n) + "@example.com"}, {"role", text}}).status, 422);
    EXPECT_EQ(a.client.put("/api/me/locale", {{"locale", text}}).status, 422);
    EXPECT_EQ(a.client.patch(base + "/" + id + "/visibility", {{"visibility", text}}).status, 422);
    EXPECT_EQ(a.client.post("/api/orgs/" + slug + "/block-templates", {{"name", text}, {"note", text}}).json()["data"]["note"], text);
    EXPECT_TRUE(server.client().get("/api/community/templates?q=" + text).json()["data"].empty());
    EXPECT_EQ(server.client().get("/api/p/" + text).status, 404);
    EXPECT_EQ(a.client.post("/api/invitations/" + text + "/accept", Json::object()).status, 404);
    ApiClient guest = server.client();
    guest.fetchXsrf();
    // The text is not a valid address, so the reset request is refused with 422.
    EXPECT_EQ(guest.post("/api/auth/forgot-password", {{"email", text}}).status, 422);
    EXPECT_EQ(guest.post("/api/handoffs", {{"name", text}, {"email", "h@example.com"}, {"document", sampleDocument(text)}}).status, 201);
  }
  // Everything else is where it was.
  EXPECT_EQ(victim.client.get("/api/me").json()["data"]["email"], "victim@example.com");
  // The victim still has exactly one project, under its original name.
  Json list = victim.client.get(victimBase).json()["data"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Victim's project");
}

TEST(Attacks, OversizedBodiesAreRefusedWith413) {
  TestServer server;
  Account a = registerAccount(server, "A", "a@example.com");
  std::string base = "/api/orgs/" + a.personalOrg + "/projects";
  std::string id = a.client.post(base, {{"document", sampleDocument("P")}}).json()["data"]["id"].get<std::string>();

  // Over the 6 MiB a document route accepts: refused before the body is read.
  std::string huge(7 * 1024 * 1024, ' ');
  ClientResponse tooBig = a.client.send("PUT", base + "/" + id, huge, {{"If-Match", "\"1\""}});
  EXPECT_EQ(tooBig.status, 413);
  // Within the route's limit, but the document itself is over 5,242,880 bytes.
  Json doc = sampleDocument("P");
  // 5,242,880 bytes is 5 × 1024 × 1024, so with the rest of the document the body passes the 6 MiB
  // route limit but the document goes over its own limit.
  doc["meta"]["notes"] = std::string(5242880, 'x');
  EXPECT_EQ(a.client.put(base + "/" + id, {{"document", doc}}, {{"If-Match", "\"1\""}}).status, 413);
  EXPECT_EQ(a.client.post(base, {{"document", doc}}).status, 413);
  // Forms take 64 KiB.
  std::string longName(100 * 1024, 'n');
  EXPECT_EQ(a.client.post("/api/orgs", {{"name", longName}}).status, 413);
  ApiClient guest = server.client();
  guest.fetchXsrf();
  EXPECT_EQ(guest.post("/api/auth/login", {{"email", "a@example.com"}, {"password", longName}}).status, 413);

  // Neither the project nor the organisation list changed.
  Json project = a.client.get(base + "/" + id).json()["data"];
  EXPECT_EQ(project["revision"], 1);
  EXPECT_EQ(a.client.get("/api/me").json()["data"]["organizations"].size(), 1u);
}

TEST(Attacks, MadeUpSessionCookiesOpenNothing) {
  TestServer server;
  registerAccount(server, "A", "a@example.com");
  // Each made-up value, including an empty one and a very long one, must leave the request
  // unauthenticated.
  for (std::string cookie : std::vector<std::string>{"", "x", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::string(4000, 'a'), "' OR 1=1 --"}) {
    ApiClient c = server.client();
    c.cookies["tarvel_session"] = cookie;
    EXPECT_EQ(c.get("/api/me").status, 401) << cookie;
  }
}

TEST(Attacks, RepeatedFailedSignInsAreThrottledWithRetryAfter) {
  TestServer server([](Settings& s) { s.loginMaxAttempts = 5; });
  registerAccount(server, "A", "a@example.com", "the real password");
  ApiClient attacker = server.client();
  attacker.fetchXsrf();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(attacker.post("/api/auth/login", {{"email", "a@example.com"}, {"password", "guess " + std::to_string(i)}}).status, 422);
  }
  // The sixth try uses different letter case in the address, and it is still blocked, so failures
  // count against the account whatever the case.
  ClientResponse blocked = attacker.post("/api/auth/login", {{"email", "A@example.com"}, {"password", "guess 6"}});
  EXPECT_EQ(blocked.status, 429);
  // A missing Retry-After header reads as 0, which fails the check that follows.
  long retry = std::stol(blocked.header("retry-after").empty() ? "0" : blocked.header("retry-after"));
  EXPECT_GT(retry, 0);
  EXPECT_LE(retry, 3600);
  EXPECT_TRUE(blocked.json()["message"].is_string());
  // While blocked, even the right password is refused: the guesser learns nothing.
  EXPECT_EQ(attacker.post("/api/auth/login", {{"email", "a@example.com"}, {"password", "the real password"}}).status, 429);

  // Spraying many accounts from one address hits the per-address limit.
  int status = 0;
  // Up to 30 different addresses are tried from one client, stopping at the first 429. A limit per
  // account alone would never be reached, since each address gets only one guess.
  for (int i = 0; i < 30 && status != 429; ++i) {
    status = attacker.post("/api/auth/login", {{"email", "user" + std::to_string(i) + "@example.com"}, {"password", "x"}}).status;
  }
  EXPECT_EQ(status, 429);
}

TEST(Attacks, ASuccessfulSignInClearsTheFailuresOfThatAccount) {
  // With a limit of 3, the failures must never add up across rounds: without the reset, the second
  // round would bring the total to 4 and be throttled.
  TestServer server([](Settings& s) { s.loginMaxAttempts = 3; });
  registerAccount(server, "A", "a@example.com", "the real password");
  ApiClient c = server.client();
  c.fetchXsrf();
  // Each round makes two failures followed by a success, which must clear the count before the
  // next round.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(c.post("/api/auth/login", {{"email", "a@example.com"}, {"password", "typo"}}).status, 422);
    }
    EXPECT_EQ(c.post("/api/auth/login", {{"email", "a@example.com"}, {"password", "the real password"}}).status, 200);
  }
}

}  // namespace
}  // namespace tarvel::server::testing
