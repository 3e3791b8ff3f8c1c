// Sign-in, registration, sign-out, e-mail verification, password reset and the session cookies,
// driven over HTTP against the running service.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

// Returns the whole Set-Cookie line for cookie `name`, with its attributes, so that tests can
// search it for HttpOnly, Secure, SameSite or Max-Age. It returns an empty string when the
// response sets no such cookie, and the marker test relies on that.
std::string cookieLine(const ClientResponse& r, const std::string& name) {
  for (const std::string& line : r.headerValues("set-cookie")) {
    // rfind from position 0 only checks the start of the line. "tarvel_session=abc; HttpOnly"
    // matches the name "tarvel_session", but a line that starts with "tarvel_session_x=" does not,
    // because of the '='.
    if (line.rfind(name + "=", 0) == 0) return line;
  }
  return {};
}

// Reads the file in binary mode into one string, so that the registration test can search every
// data file for the plain password byte for byte.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the raw, still URL-encoded value of `name`, running from just after "name=" to the next
// '&' or the end of the link. For "...?token=ab12&email=petro%40example.com", the value for
// "token" starts at at+6 and has length end-at-6, giving "ab12". "email" has no '&' after it, so
// the rest of the link comes back. An absent name gives an empty string.
std::string queryValue(const std::string& link, const std::string& name) {
  std::size_t at = link.find(name + "=");
  if (at == std::string::npos) return {};
  std::size_t end = link.find('&', at);
  return link.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// The session cookie must be HttpOnly, while XSRF-TOKEN must stay readable by page script so that
// it can be echoed back in a header. Both are SameSite=Lax, and the answer must not be cached.
TEST(Session, CsrfCookieGivesAnHttpOnlySessionAndAReadableXsrfToken) {
  TestServer server;
  ApiClient client = server.client();
  ClientResponse r = client.get("/sanctum/csrf-cookie");
  EXPECT_EQ(r.status, 204);
  std::string session = cookieLine(r, "tarvel_session");
  std::string xsrf = cookieLine(r, "XSRF-TOKEN");
  EXPECT_NE(session.find("HttpOnly"), std::string::npos) << session;
  EXPECT_NE(session.find("SameSite=Lax"), std::string::npos) << session;
  EXPECT_EQ(xsrf.find("HttpOnly"), std::string::npos) << xsrf;
  EXPECT_NE(xsrf.find("SameSite=Lax"), std::string::npos) << xsrf;
  // With default settings the test server speaks plain HTTP on loopback, so the cookie must not be
  // marked Secure.
  EXPECT_EQ(session.find("Secure"), std::string::npos) << "plain HTTP on loopback";
  EXPECT_EQ(r.header("cache-control"), "no-store");
}

// The secureCookies setting on its own adds "; Secure" to both cookies; the last test gets the
// same result from an https publicUrl instead.
TEST(Session, SecureCookieSettingMarksBothCookies) {
  TestServer server([](Settings& s) { s.secureCookies = true; });
  ApiClient client = server.client();
  ClientResponse r = client.get("/sanctum/csrf-cookie");
  EXPECT_NE(cookieLine(r, "tarvel_session").find("; Secure"), std::string::npos);
  EXPECT_NE(cookieLine(r, "XSRF-TOKEN").find("; Secure"), std::string::npos);
}

// With no cookies at all, /api/me is refused with 401 and a fixed message.
TEST(Session, GuestIsUnauthenticated) {
  TestServer server;
  ApiClient client = server.client();
  ClientResponse r = client.get("/api/me");
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json()["message"], "Unauthenticated.");
}

TEST(Session, RegistrationSignsInWithAPersonalOrganisationAndStoresNoPlainPassword) {
  TestServer server;
  const std::string password = "a distinctive passphrase 42";
  Account anna = registerAccount(server, "Anna Koval", "Anna.Koval@Example.com", password);
  const Json& user = anna.user;
  EXPECT_EQ(user["email"], "anna.koval@example.com");
  EXPECT_EQ(user["name"], "Anna Koval");
  EXPECT_EQ(user["email_verified"], false);
  EXPECT_EQ(user["locale"], "uk");
  ASSERT_EQ(user["organizations"].size(), 1u);
  EXPECT_EQ(user["organizations"][0]["role"], "owner");
  EXPECT_EQ(user["organizations"][0]["is_personal"], true);
  EXPECT_EQ(anna.personalOrg, "anna-koval");

  // Neither the database nor its log holds the password; the mail holds no password either.
  std::string stored;
  // Concatenates every file in the data directory, meaning the database and whatever files sit
  // beside it, so a plain-text password in any of them would be found.
  for (const auto& entry : std::filesystem::directory_iterator(server.dir() + "/data")) {
    stored += readAll(entry.path().string());
  }
  EXPECT_EQ(stored.find(password), std::string::npos);
  // Finding an argon2id hash shows that the password was stored in hashed form, not merely left
  // out.
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
  // Mails captured by the test server are searched as well.
  for (const std::string& mail : server.mails()) EXPECT_EQ(mail.find(password), std::string::npos);
}

// Each case is valid except for one field and expects 422 with that field named under "errors". A
// refused form must also leave the client signed out.
TEST(Session, RegistrationRefusesBadForms) {
  TestServer server;
  // Takes the address that the "e-mail taken" case sends again in upper case, so addresses must
  // compare without regard to case.
  registerAccount(server, "Taken", "taken@example.com");
  struct Case {
    const char* what;
    Json body;
    const char* field;
  };
  const std::string pw = "long enough 1";
  std::vector<Case> cases = {
      {"no name", {{"email", "a@example.com"}, {"password", pw}, {"password_confirmation", pw}}, "name"},
      {"blank name", {{"name", "   "}, {"email", "a@example.com"}, {"password", pw}, {"password_confirmation", pw}}, "name"},
      {"bad e-mail", {{"name", "A"}, {"email", "not-an-address"}, {"password", pw}, {"password_confirmation", pw}}, "email"},
      {"short password", {{"name", "A"}, {"email", "a@example.com"}, {"password", "short"}, {"password_confirmation", "short"}}, "password"},
      {"confirmation differs", {{"name", "A"}, {"email", "a@example.com"}, {"password", pw}, {"password_confirmation", pw + "x"}}, "password"},
      {"e-mail taken (any case)", {{"name", "A"}, {"email", "TAKEN@example.com"}, {"password", pw}, {"password_confirmation", pw}}, "email"},
      {"name of wrong type", {{"name", 12}, {"email", "a@example.com"}, {"password", pw}, {"password_confirmation", pw}}, "name"},
  };
  // A fresh client per case keeps one case's cookies out of the next.
  for (const Case& c : cases) {
    ApiClient client = server.client();
    client.fetchXsrf();
    ClientResponse r = client.post("/api/auth/register", c.body);
    EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
    EXPECT_TRUE(r.json()["errors"].contains(c.field)) << c.what << ": " << r.body;
    EXPECT_EQ(client.get("/api/me").status, 401) << c.what;
  }
}

TEST(Session, SignInIssuesANewSessionIdAndRememberDecidesTheCookieLifetime) {
  TestServer server;
  registerAccount(server, "Bohdan", "bohdan@example.com", "bohdan's password");
  for (bool remember : {true, false}) {
    ApiClient client = server.client();
    client.fetchXsrf();
    // The guest session id before sign-in, kept to show that sign-in replaces it.
    std::string guestSession = client.cookies["tarvel_session"];
    // The address arrives padded with spaces and in mixed case, so sign-in must trim it and
    // lower-case it to find the account.
    ClientResponse r = client.post("/api/auth/login", {{"email", " Bohdan@Example.com "},
                                                       {"password", "bohdan's password"},
                                                       {"remember", remember}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["two_factor"], false);
    EXPECT_EQ(r.json()["data"]["email"], "bohdan@example.com");
    std::string line = cookieLine(r, "tarvel_session");
    EXPECT_NE(client.cookies["tarvel_session"], guestSession);
    // With remember the session cookie carries Max-Age and so outlives the browser session;
    // without it, no Max-Age is sent.
    EXPECT_EQ(line.find("Max-Age") != std::string::npos, remember) << line;
    EXPECT_EQ(client.get("/api/me").status, 200);

    // The id known before sign-in (planted by an attacker, say) is worth nothing afterwards.
    ApiClient planted = server.client();
    planted.cookies["tarvel_session"] = guestSession;
    EXPECT_EQ(planted.get("/api/me").status, 401);
  }
}

// Both failures must return byte-identical bodies so that the answer does not reveal whether an
// account exists; neither of them signs in.
TEST(Session, WrongPasswordAndUnknownAccountGetTheSameAnswer) {
  TestServer server;
  registerAccount(server, "Ira", "ira@example.com", "ira's password");
  ApiClient client = server.client();
  client.fetchXsrf();
  ClientResponse wrong = client.post("/api/auth/login", {{"email", "ira@example.com"}, {"password", "nope nope"}});
  ClientResponse unknown = client.post("/api/auth/login", {{"email", "nobody@example.com"}, {"password", "nope nope"}});
  EXPECT_EQ(wrong.status, 422);
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(client.get("/api/me").status, 401);
}

TEST(Session, LogoutEndsTheSessionForGood) {
  TestServer server;
  Account a = registerAccount(server, "Oles", "oles@example.com");
  std::string oldSession = a.client.cookies["tarvel_session"];
  // Logout answers 204, and the client takes up the fresh guest cookies it sets; the later sign-in
  // depends on them.
  ClientResponse r = a.client.post("/api/auth/logout", Json::object());
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(a.client.get("/api/me").status, 401);
  ApiClient replay = server.client();
  replay.cookies["tarvel_session"] = oldSession;
  EXPECT_EQ(replay.get("/api/me").status, 401);
  // The fresh guest session carries a working XSRF token: signing in again needs no extra step.
  EXPECT_EQ(a.client.post("/api/auth/login", {{"email", "oles@example.com"}, {"password", "correct horse 1"}}).status, 200);
}

// The page reads the marker to know whether asking for the signed-in user makes sense: it comes
// with every session, leaves with sign-out, and a 401 for a session that has ended takes it away.
TEST(Session, SignedInMarkerFollowsTheSession) {
  TestServer server;
  ApiClient guest = server.client();
  guest.fetchXsrf();
  // A guest who only fetched the CSRF cookie gets no marker.
  EXPECT_EQ(guest.cookies.count("tarvel_signed_in"), 0u);
  // A guest's 401 neither sets nor clears the marker.
  EXPECT_TRUE(cookieLine(guest.get("/api/me"), "tarvel_signed_in").empty());

  ApiClient client = server.client();
  client.fetchXsrf();
  // Registration itself signs in and answers 201.
  ClientResponse registered = client.post("/api/auth/register", {{"name", "Marta"},
                                                                 {"email", "marta@example.com"},
                                                                 {"password", "correct horse 1"},
                                                                 {"password_confirmation", "correct horse 1"}});
  ASSERT_EQ(registered.status, 201) << registered.body;
  std::string marker = cookieLine(registered, "tarvel_signed_in");
  // The marker's value is "1" and it is not HttpOnly, so page script can read it.
  EXPECT_EQ(marker.rfind("tarvel_signed_in=1", 0), 0u) << marker;
  EXPECT_EQ(marker.find("HttpOnly"), std::string::npos) << marker;
  EXPECT_EQ(client.cookies["tarvel_signed_in"], "1");
  std::string session = client.cookies["tarvel_session"];

  EXPECT_EQ(client.post("/api/auth/logout", Json::object()).status, 204);
  // Sign-out takes the marker out of the client's cookie jar.
  EXPECT_EQ(client.cookies.count("tarvel_signed_in"), 0u);

  // Another browser still holding the old session and its marker hears it has ended.
  ApiClient stale = server.client();
  stale.cookies["tarvel_session"] = session;
  stale.cookies["tarvel_signed_in"] = "1";
  ClientResponse me = stale.get("/api/me");
  EXPECT_EQ(me.status, 401);
  // The 401 for an ended session expires the marker with Max-Age=0, and the client then drops it.
  EXPECT_NE(cookieLine(me, "tarvel_signed_in").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(stale.cookies.count("tarvel_signed_in"), 0u);
}

TEST(Session, EmailVerificationLinkWorksOnce) {
  TestServer server;
  Account a = registerAccount(server, "Vira", "vira@example.com");
  std::string link = server.lastLink("verify");
  ASSERT_FALSE(link.empty());
  ApiClient browser = server.client();
  // The link works from a browser with no session at all. The first visit redirects with
  // verified=1 and any reuse with verified=0.
  ClientResponse first = browser.get(pathOf(link));
  EXPECT_EQ(first.status, 302);
  EXPECT_EQ(first.header("location"), "/projects?verified=1");
  EXPECT_EQ(a.client.get("/api/me").json()["data"]["email_verified"], true);
  EXPECT_EQ(browser.get(pathOf(link)).header("location"), "/projects?verified=0");
  // Already verified: nothing more is sent.
  std::size_t mails = server.mails().size();
  // Once the address is verified, a resend request answers 204 and sends nothing, unlike the 202
  // in the next test.
  EXPECT_EQ(a.client.post("/api/auth/email/verification-notification", Json::object()).status, 204);
  EXPECT_EQ(server.mails().size(), mails);
}

TEST(Session, VerificationMailCanBeSentAgainButNotEndlessly) {
  TestServer server;
  Account a = registerAccount(server, "Yurii", "yurii@example.com");
  std::string firstLink = server.lastLink("verify");
  // A resend answers 202 and mails a link different from the first one.
  ClientResponse r = a.client.post("/api/auth/email/verification-notification", Json::object());
  EXPECT_EQ(r.status, 202);
  EXPECT_NE(server.lastLink("verify"), firstLink);
  int status = 0;
  // Stops at the first 429 or after ten more requests, so the limit must be reached within twelve
  // requests for this account.
  for (int i = 0; i < 10 && status != 429; ++i) {
    status = a.client.post("/api/auth/email/verification-notification", Json::object()).status;
  }
  EXPECT_EQ(status, 429);
}

TEST(Session, ForgottenPasswordResetsOnceAndSignsOutEverywhere) {
  TestServer server;
  Account a = registerAccount(server, "Petro", "petro@example.com", "old password 1");
  ApiClient guest = server.client();
  guest.fetchXsrf();

  std::size_t before = server.mails().size();
  // An unknown address still gets 200, but no mail goes out.
  ClientResponse unknown = guest.post("/api/auth/forgot-password", {{"email", "ghost@example.com"}});
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(server.mails().size(), before);
  ClientResponse known = guest.post("/api/auth/forgot-password", {{"email", "Petro@example.com"}});
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(known.body, unknown.body) << "the answer must not tell which addresses have accounts";
  std::string link = server.lastLink("reset");
  ASSERT_NE(link.find("/reset-password?token="), std::string::npos) << link;
  std::string token = queryValue(link, "token");
  // The address in the link is URL-encoded, with '@' as %40, and queryValue returns it undecoded.
  EXPECT_EQ(queryValue(link, "email"), "petro%40example.com");

  // The first try uses a token with one extra character and must fail. The real token then works
  // once and is refused on reuse.
  Json reset = {{"token", token + "x"}, {"email", "petro@example.com"}, {"password", "new password 2"},
                {"password_confirmation", "new password 2"}};
  EXPECT_EQ(guest.post("/api/auth/reset-password", reset).status, 422);
  reset["token"] = token;
  ASSERT_EQ(guest.post("/api/auth/reset-password", reset).status, 200);
  EXPECT_EQ(guest.post("/api/auth/reset-password", reset).status, 422) << "a token works once";
  // The reset ends the sessions that existed before it.
  EXPECT_EQ(a.client.get("/api/me").status, 401) << "old sessions end with the old password";

  // Afterwards only the new password signs in.
  EXPECT_EQ(guest.post("/api/auth/login", {{"email", "petro@example.com"}, {"password", "old password 1"}}).status, 422);
  EXPECT_EQ(guest.post("/api/auth/login", {{"email", "petro@example.com"}, {"password", "new password 2"}}).status, 200);
}

TEST(Session, LocaleIsOneOfTheFourLanguages) {
  TestServer server;
  Account a = registerAccount(server, "Olena", "olena@example.com");
  // "de" is accepted and stored, while an unknown code or a number is refused with 422.
  ClientResponse ok = a.client.put("/api/me/locale", {{"locale", "de"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json()["data"]["locale"], "de");
  EXPECT_EQ(a.client.get("/api/me").json()["data"]["locale"], "de");
  EXPECT_EQ(a.client.put("/api/me/locale", {{"locale", "fr"}}).status, 422);
  EXPECT_EQ(a.client.put("/api/me/locale", {{"locale", 7}}).status, 422);
}

TEST(Session, RegistrationTakesTheLanguageOfTheRequest) {
  TestServer server;
  ApiClient client = server.client();
  client.fetchXsrf();
  // The Accept-Language header "pl-PL,pl;q=0.9" must result in the stored locale "pl".
  ClientResponse r = client.post("/api/auth/register",
                                 {{"name", "Jan"}, {"email", "jan@example.com"}, {"password", "hasło hasło"},
                                  {"password_confirmation", "hasło hasło"}},
                                 {{"Accept-Language", "pl-PL,pl;q=0.9"}});
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.json()["data"]["locale"], "pl");
}

}  // namespace
}  // namespace tarvel::server::testing

namespace tarvel::server::testing {
namespace {

TEST(Account, PasswordChangeNeedsTheCurrentOneAndSignsOutOtherBrowsers) {
  TestServer server;
  Account a = registerAccount(server, "Taras", "taras@example.com", "first password");
  ApiClient laptop = server.client();
  laptop.fetchXsrf();
  ASSERT_EQ(laptop.post("/api/auth/login", {{"email", "taras@example.com"}, {"password", "first password"}}).status, 200);

  Json change = {{"current_password", "wrong one"}, {"password", "second password"},
                 {"password_confirmation", "second password"}};
  // A wrong current password gives 422 naming current_password. The right one answers 204, keeps
  // the changing browser signed in and ends the sign-in held by `laptop`.
  ClientResponse wrong = a.client.put("/api/auth/user/password", change);
  EXPECT_EQ(wrong.status, 422);
  EXPECT_TRUE(wrong.json()["errors"].contains("current_password"));
  change["current_password"] = "first password";
  EXPECT_EQ(a.client.put("/api/auth/user/password", change).status, 204);
  EXPECT_EQ(a.client.get("/api/me").status, 200) << "this browser stays signed in";
  EXPECT_EQ(laptop.get("/api/me").status, 401) << "the other one is signed out";
  ApiClient fresh = server.client();
  fresh.fetchXsrf();
  // The new password works in a client that never held a session.
  EXPECT_EQ(fresh.post("/api/auth/login", {{"email", "taras@example.com"}, {"password", "second password"}}).status, 200);
}

}  // namespace
}  // namespace tarvel::server::testing

namespace tarvel::server::testing {
namespace {

// Counts the rows of the sessions table by opening the server's SQLite file directly; -1 means the
// count query returned no row.
int64_t storedSessions(const TestServer& server) {
  sqlite3* db = nullptr;
  sqlite3_open((server.dir() + "/data/tarvel.sqlite").c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sessions", -1, &q, nullptr);
  int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
  sqlite3_finalize(q);
  sqlite3_close(db);
  return n;
}

TEST(Session, GuestsLeaveNoStoredSessionsBehind) {
  // Raising loginMaxAttempts to 100 keeps 40 wrong sign-ins from being throttled, so each of them
  // still answers 422.
  TestServer server([](Settings& s) { s.loginMaxAttempts = 100; });
  Account a = registerAccount(server, "Anna", "anna@example.com", "anna's password");
  // Right after registration, only the registrant's session is stored.
  ASSERT_EQ(storedSessions(server), 1);
  for (int i = 0; i < 40; ++i) {
    ApiClient guest = server.client();
    ASSERT_EQ(guest.get("/sanctum/csrf-cookie").status, 204);
    EXPECT_EQ(guest.get("/api/me").status, 401);
    // A 422 rather than 419 shows that the guest's XSRF token was accepted even though its session
    // has no stored row.
    EXPECT_EQ(guest.post("/api/auth/login", {{"email", "anna@example.com"}, {"password", "wrong"}}).status, 422)
        << "a guest's token works";
    EXPECT_EQ(guest.post("/api/auth/logout", Json::object()).status, 204);
  }
  // Forty guests, each fetching a cookie, failing a sign-in and signing out, must add no row.
  EXPECT_EQ(storedSessions(server), 1) << "only the signed-in session is stored";

  // A guest id or token made up elsewhere opens nothing.
  ApiClient forger = server.client();
  forger.cookies = {{"tarvel_session", "g.made-up"}, {"XSRF-TOKEN", "made-up"}};
  // A made-up guest id and token are refused with 419 before the correct password is even checked.
  EXPECT_EQ(forger.post("/api/auth/login", {{"email", "anna@example.com"}, {"password", "anna's password"}}).status, 419);
  ApiClient other = server.client();
  other.fetchXsrf();
  // A genuine token from another guest still fails, because a token only counts together with the
  // guest id it was issued for.
  forger.cookies["XSRF-TOKEN"] = other.cookies["XSRF-TOKEN"];
  EXPECT_EQ(forger.post("/api/auth/login", {{"email", "anna@example.com"}, {"password", "anna's password"}}).status, 419)
      << "another guest's token belongs to another guest id";

  // Signing in stores a session, and signing out removes it again.
  ApiClient browser = server.client();
  browser.fetchXsrf();
  ASSERT_EQ(browser.post("/api/auth/login", {{"email", "anna@example.com"}, {"password", "anna's password"}}).status, 200);
  // Signing in adds a second row, and signing out removes it again, while the registrant's session
  // stays valid.
  EXPECT_EQ(storedSessions(server), 2);
  ASSERT_EQ(browser.post("/api/auth/logout", Json::object()).status, 204);
  EXPECT_EQ(storedSessions(server), 1);
  EXPECT_EQ(a.client.get("/api/me").status, 200);
}

TEST(Session, NoAnswerMayBeFramedAndHttpsMakesCookiesSecure) {
  // An https publicUrl makes the cookies Secure without the secureCookies setting.
  TestServer server([](Settings& s) { s.publicUrl = "https://tarvel.example"; });
  ApiClient c = server.client();
  // The paths cover the CSRF endpoint, a refused API call, an open API call, a page and an unknown
  // route, so the anti-framing headers must come with every kind of answer.
  for (std::string path : {"/sanctum/csrf-cookie", "/api/me", "/api/features", "/projects", "/api/no-such-route"}) {
    ClientResponse r = c.get(path);
    EXPECT_EQ(r.header("x-frame-options"), "DENY") << path;
    EXPECT_NE(r.header("content-security-policy").find("frame-ancestors 'none'"), std::string::npos) << path;
  }
  ClientResponse cookie = c.get("/sanctum/csrf-cookie");
  EXPECT_NE(cookieLine(cookie, "tarvel_session").find("; Secure"), std::string::npos);
  EXPECT_NE(cookieLine(cookie, "XSRF-TOKEN").find("; Secure"), std::string::npos);
  // Registration needs no fetchXsrf here because `c` already holds cookies from the CSRF-cookie
  // requests above.
  ClientResponse reg = c.post("/api/auth/register", {{"name", "S"}, {"email", "s@example.com"}, {"password", "long enough 1"},
                                                     {"password_confirmation", "long enough 1"}});
  ASSERT_EQ(reg.status, 201);
  EXPECT_NE(cookieLine(reg, "tarvel_session").find("; Secure"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::server::testing
