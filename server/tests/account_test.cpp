// Accounts under attack, over HTTP: taking someone's invitation through the profile, verification
// links and reset tokens that outlive an address, parallel guesses against the attempt limits,
// mail floods, and names that try to forge lines in the mails the service sends.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

// The newest mail of a kind (verify, reset, invitation, handoff, email-change, email-notice).
std::string newestMail(const TestServer& server, const std::string& kind) {
  // Mail names are matched on the first line only, which holds the file name ending in
  // "-<kind>.eml"; scanning from the back makes the last matching entry in the server's list the
  // one returned, and an empty string means no mail of that kind.
  std::vector<std::string> all = server.mails();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->substr(0, it->find('\n')).find("-" + kind + ".eml") != std::string::npos) return *it;
  }
  return {};
}

// Returns the Subject header's value, or an empty string when the mail has none.
std::string subjectOf(const std::string& mail) {
  std::size_t at = mail.find("\nSubject: ");
  if (at == std::string::npos) return {};
  // Steps past the ten characters of "\nSubject: " to the first character of the value; with no
  // CRLF after it, the substring runs to the end of the mail.
  at += 10;
  return mail.substr(at, mail.find("\r\n", at) - at);
}

// Checks only the lead-byte shapes and continuation bytes of UTF-8, which is enough to catch a
// character cut in half; an empty string passes.
bool validUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4, and anything else, a stray continuation byte included, is 0 and fails. For
    // "ї", encoded as D1 97, 0xD1 >> 5 is 6, so two bytes are expected.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence that would run past the end means the string was cut inside a character.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      // Each following byte must look like 10xxxxxx.
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Keeps the current name so that only the address changes, and sends current_password only when
// one is given. The HTTP status is folded into the returned JSON as "status", so callers can check
// the answer and its data through one value.
Json changeEmail(Account& a, const std::string& email, const std::string& password) {
  Json body = {{"name", a.user["name"]}, {"email", email}};
  if (!password.empty()) body["current_password"] = password;
  ClientResponse r = a.client.put("/api/auth/user/profile-information", body);
  Json out = r.json();
  out["status"] = r.status;
  return out;
}

TEST(Account, ANewSignInAddressNeedsThePasswordAndTakesEffectOnlyThroughTheLinkMailedThere) {
  TestServer server;
  Account a = registerAccount(server, "Marta", "marta@example.com", "marta's password");
  verifyEmail(server, a);
  registerAccount(server, "Other", "other@example.com");

  // Only the letter case differs from the stored address, so no password is asked for and the
  // address stays verified.
  ClientResponse same = a.client.put("/api/auth/user/profile-information", {{"name", "Marta K."}, {"email", "MARTA@example.com"}});
  ASSERT_EQ(same.status, 200) << same.body;
  EXPECT_EQ(same.json()["data"]["name"], "Marta K.") << "a name changes without the password";
  EXPECT_EQ(same.json()["data"]["email_verified"], true) << "only the letter case changed";

  // The new address is refused for each of three reasons: no password, a wrong password, and an
  // address that already belongs to another account.
  Json noPassword = changeEmail(a, "new@example.com", "");
  EXPECT_EQ(noPassword["status"], 422);
  EXPECT_TRUE(noPassword["errors"].contains("current_password"));
  EXPECT_EQ(changeEmail(a, "new@example.com", "a guess")["status"], 422);
  EXPECT_EQ(changeEmail(a, "other@example.com", "marta's password")["status"], 422) << "taken";

  // An accepted request only records a pending address. The sign-in address and its verified flag
  // stay as they were until the link is opened.
  Json asked = changeEmail(a, "new@example.com", "marta's password");
  ASSERT_EQ(asked["status"], 200) << asked.dump();
  EXPECT_EQ(asked["data"]["email"], "marta@example.com") << "nothing changes before the link is opened";
  EXPECT_EQ(asked["data"]["email_verified"], true);
  EXPECT_EQ(asked["data"]["pending_email"], "new@example.com");
  // Two mails go out: the confirmation to the new address and a notice to the old one that names
  // the new address.
  std::string confirm = newestMail(server, "email-change");
  EXPECT_NE(confirm.find("To: new@example.com"), std::string::npos) << confirm;
  std::string notice = newestMail(server, "email-notice");
  EXPECT_NE(notice.find("To: marta@example.com"), std::string::npos) << "the old address is told";
  EXPECT_NE(notice.find("new@example.com"), std::string::npos);

  // Until the link is opened, the old address still signs in.
  ApiClient fresh = server.client();
  fresh.fetchXsrf();
  EXPECT_EQ(fresh.post("/api/auth/login", {{"email", "marta@example.com"}, {"password", "marta's password"}}).status, 200);

  // The link is opened by a fresh client with no session, so the link alone must carry the change;
  // a second use redirects with email_changed=0.
  std::string link = server.lastLink("email-change");
  ClientResponse opened = server.client().get(pathOf(link));
  EXPECT_EQ(opened.status, 302);
  EXPECT_EQ(opened.header("location"), "/settings/profile?email_changed=1");
  Json me = a.client.get("/api/me").json()["data"];
  EXPECT_EQ(me["email"], "new@example.com");
  EXPECT_EQ(me["email_verified"], true) << "the link itself proves the address";
  EXPECT_EQ(server.client().get(pathOf(link)).header("location"), "/settings/profile?email_changed=0") << "once";
  // After the change the new address signs in with the unchanged password.
  ApiClient later = server.client();
  later.fetchXsrf();
  EXPECT_EQ(later.post("/api/auth/login", {{"email", "new@example.com"}, {"password", "marta's password"}}).status, 200);
}

TEST(Account, AnInvitationGoesOnlyToWhoeverProvedTheInvitedAddress) {
  TestServer server;
  Account owner = registerAccount(server, "Owner", "owner@example.com");
  std::string org = owner.client.post("/api/orgs", {{"name", "Team"}}).json()["data"]["slug"].get<std::string>();
  ASSERT_EQ(owner.client.post("/api/orgs/" + org + "/invitations", {{"email", "invitee@example.com"}, {"role", "editor"}}).status, 201);
  std::string link = server.lastLink("invitation");
  // The invitation token is the last path segment of the mailed link; accepting goes through the
  // API route built from it.
  std::string accept = "/api/invitations/" + link.substr(link.rfind('/') + 1) + "/accept";

  // Typing the invited address into a profile changes nothing until the invitee's mailbox says so.
  Account mallory = registerAccount(server, "Mallory", "mallory@example.com");
  verifyEmail(server, mallory);
  // The request succeeds but only makes the address pending, so Mallory still has not proved the
  // invited mailbox.
  ASSERT_EQ(changeEmail(mallory, "invitee@example.com", "correct horse 1")["status"], 200);
  EXPECT_EQ(mallory.client.post(accept, Json::object()).status, 403);
  // Signing up with the invited address before the invitee does is no better.
  Account squatter = registerAccount(server, "Squatter", "invitee@example.com");
  ClientResponse refused = squatter.client.post(accept, Json::object());
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["code"], "email_unverified");
  // Only the owner is a member, so neither attempt joined the organisation.
  EXPECT_EQ(owner.client.get("/api/orgs/" + org + "/members").json()["data"].size(), 1u);
  // Only the change link, which went to the invitee, could have moved Mallory there; it is unused.
  EXPECT_EQ(mallory.client.get("/api/me").json()["data"]["email"], "mallory@example.com");
}

TEST(Account, OldVerificationLinksAndResetTokensDieWithTheAddressTheyWereFor) {
  TestServer server;
  Account a = registerAccount(server, "Ola", "ola@example.com", "ola's password");
  // Both credentials are captured while the account still has its first address: the
  // registration's verify link and a reset token.
  std::string oldVerify = server.lastLink("verify");
  ApiClient guest = server.client();
  guest.fetchXsrf();
  ASSERT_EQ(guest.post("/api/auth/forgot-password", {{"email", "ola@example.com"}}).status, 200);
  std::string reset = server.lastLink("reset");
  // The token lies between "token=" (six characters) and the first '&' of the link.
  std::string token = reset.substr(reset.find("token=") + 6, reset.find('&') - reset.find("token=") - 6);

  // The change is confirmed through the mailed link, so the account now signs in as ola.new.
  ASSERT_EQ(changeEmail(a, "ola.new@example.com", "ola's password")["status"], 200);
  ASSERT_EQ(server.client().get(pathOf(server.lastLink("email-change"))).header("location"),
            "/settings/profile?email_changed=1");

  // The old verify link now redirects with verified=0.
  EXPECT_EQ(server.client().get(pathOf(oldVerify)).header("location"), "/projects?verified=0");
  // The old reset token is refused whether it is paired with the old address or the new one.
  for (std::string email : {"ola@example.com", "ola.new@example.com"}) {
    Json body = {{"token", token}, {"email", email}, {"password", "taken over 1"}, {"password_confirmation", "taken over 1"}};
    EXPECT_EQ(guest.post("/api/auth/reset-password", body).status, 422) << email;
  }
  // The original password still works, which shows that no reset went through.
  EXPECT_EQ(guest.post("/api/auth/login", {{"email", "ola.new@example.com"}, {"password", "ola's password"}}).status, 200);

  // A verification link names its address: mailed for one, it does nothing once the account has
  // another, even an unverified one.
  Account b = registerAccount(server, "Bo", "bo@example.com", "bo's password");
  std::string boLink = server.lastLink("verify");
  ASSERT_EQ(changeEmail(b, "bo2@example.com", "bo's password")["status"], 200);
  EXPECT_EQ(server.client().get(pathOf(boLink)).header("location"), "/projects?verified=1")
      << "the address has not changed yet";
  // Once the change is confirmed, the account's address is bo2.
  ASSERT_EQ(server.client().get(pathOf(server.lastLink("email-change"))).status, 302);
  EXPECT_EQ(b.client.get("/api/me").json()["data"]["email"], "bo2@example.com");
}

// Someone who knows the password asks to move the account to their own address; the owner, told
// at the old address, sets a new password. The link mailed to the intruder must then be dead.
TEST(Account, ANewPasswordStopsAChangeOfAddressAskedWithTheOldOne) {
  // doneStatus differs because a password change while signed in answers 204 and a reset answers
  // 200.
  struct Case {
    const char* what;
    int doneStatus;  // the answer to a new password that was set
    std::function<int(TestServer&, Account&)> newPassword;  // the status of the owner's remedy
  };
  std::vector<Case> cases = {
      {"changed while signed in", 204,
       [](TestServer&, Account& owner) {
         return owner.client.put("/api/auth/user/password", {{"current_password", "owner's password"},
                                                              {"password", "a fresh secret 2"},
                                                              {"password_confirmation", "a fresh secret 2"}}).status;
       }},
      {"reset through the mailed link", 200,
       [](TestServer& server, Account&) {
         ApiClient guest = server.client();
         guest.fetchXsrf();
         guest.post("/api/auth/forgot-password", {{"email", "owner@example.com"}});
         std::string link = server.lastLink("reset");
         std::size_t at = link.find("token=") + 6;
         std::string token = link.substr(at, link.find('&', at) - at);
         return guest.post("/api/auth/reset-password", {{"token", token}, {"email", "owner@example.com"},
                                                         {"password", "a fresh secret 2"},
                                                         {"password_confirmation", "a fresh secret 2"}}).status;
       }},
  };
  // Each case gets its own server, so the reset case's mail and throttling counters start from
  // nothing.
  for (const Case& k : cases) {
    TestServer server;
    Account owner = registerAccount(server, "Owner", "owner@example.com", "owner's password");
    verifyEmail(server, owner);
    // The intruder signs in from a separate client with the owner's password and asks to move the
    // account to their own address.
    ApiClient intruder = server.client();
    intruder.fetchXsrf();
    ASSERT_EQ(intruder.post("/api/auth/login", {{"email", "owner@example.com"}, {"password", "owner's password"}}).status, 200);
    ASSERT_EQ(intruder.put("/api/auth/user/profile-information",
                           {{"name", "Owner"}, {"email", "intruder@example.com"}, {"current_password", "owner's password"}})
                  .status,
              200);
    std::string change = server.lastLink("email-change");
    ASSERT_FALSE(change.empty());

    // The remedy runs after the change link has been mailed but before anyone opens it.
    ASSERT_EQ(k.newPassword(server, owner), k.doneStatus) << k.what;
    // The pending change must be dropped: opening the link redirects with email_changed=0.
    EXPECT_EQ(server.client().get(pathOf(change)).header("location"), "/settings/profile?email_changed=0") << k.what;
    ApiClient later = server.client();
    later.fetchXsrf();
    // The owner signs in with the new password and the account still has its old address.
    ClientResponse signedIn = later.post("/api/auth/login", {{"email", "owner@example.com"}, {"password", "a fresh secret 2"}});
    ASSERT_EQ(signedIn.status, 200) << k.what;
    EXPECT_EQ(signedIn.json()["data"]["email"], "owner@example.com") << k.what;
  }
}

// Requests fired all at once, each from a browser of its own; the statuses they got.
std::vector<int> fireTogether(TestServer& server, int count,
                              const std::function<ClientResponse(ApiClient&, int)>& request,
                              const std::function<void(ApiClient&)>& prepare = {}) {
  // All clients are created and prepared one after another before any thread starts, so XSRF
  // fetches and sign-ins take no part in the race. The vector is not resized after the threads
  // start, so the references the threads hold stay valid.
  std::vector<ApiClient> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(server.client());
    if (prepare) {
      prepare(clients.back());
    } else {
      clients.back().fetchXsrf();
    }
  }
  // Sized in advance so each thread writes only its own slot, which needs no lock.
  std::vector<int> statuses(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // The lambda captures by reference; this is valid only because every thread is joined before
    // the function returns.
    threads.emplace_back([&, i] { statuses[static_cast<std::size_t>(i)] = request(clients[static_cast<std::size_t>(i)], i).status; });
  }
  for (std::thread& t : threads) t.join();
  return statuses;
}

TEST(Account, AttemptLimitsHoldAgainstParallelRequests) {
  struct Case {
    const char* what;
    std::function<void(Settings&)> settings;
    int fired;
    // passing is the exact number expected to succeed; every other request must get 429.
    int passing;        // how many may get through
    int passedStatus;   // the status of those that do
    std::function<ClientResponse(ApiClient&, int)> request;
    // When set, prepare runs for each client in place of the plain XSRF fetch, for example to sign
    // in as the victim.
    std::function<void(TestServer&, ApiClient&)> prepare = {};  // none: a fresh guest
  };
  // The document is serialised once and spliced into raw hand-off bodies sent with send.
  const std::string doc = writeJson(sampleDocument("P"));
  std::vector<Case> cases = {
      {"wrong passwords for one account", [](Settings& s) { s.loginMaxAttempts = 5; }, 24, 5, 422,
       [](ApiClient& c, int i) {
         return c.post("/api/auth/login", {{"email", "victim@example.com"}, {"password", "guess " + std::to_string(i)}});
       }},
      {"wrong current passwords of a signed-in account", [](Settings& s) { s.loginMaxAttempts = 5; }, 12, 5, 422,
       [](ApiClient& c, int i) {
         return c.put("/api/auth/user/password", {{"current_password", "guess " + std::to_string(i)},
                                                  {"password", "new password 1"}, {"password_confirmation", "new password 1"}});
       },
       [](TestServer& server, ApiClient& c) {
         c.fetchXsrf();
         c.post("/api/auth/login", {{"email", "victim@example.com"}, {"password", "victim's password"}});
       }},
      {"wrong current passwords on a change of address", [](Settings& s) { s.loginMaxAttempts = 5; }, 12, 5, 422,
       [](ApiClient& c, int i) {
         return c.put("/api/auth/user/profile-information", {{"name", "Victim"}, {"email", "thief@example.com"},
                                                               {"current_password", "guess " + std::to_string(i)}});
       },
       [](TestServer& server, ApiClient& c) {
         c.fetchXsrf();
         c.post("/api/auth/login", {{"email", "victim@example.com"}, {"password", "victim's password"}});
       }},
      // The victim's own registration was the first mail of the address (and of its recipient).
      {"registrations from one address", [](Settings& s) { s.mailsPerAddress = 5; }, 10, 4, 201,
       [](ApiClient& c, int i) {
         std::string email = "new" + std::to_string(i) + "@example.com";
         return c.post("/api/auth/register", {{"name", "N"}, {"email", email}, {"password", "long enough 1"},
                                              {"password_confirmation", "long enough 1"}});
       }},
      {"hand-offs from one address", [](Settings& s) { s.mailsPerAddress = 5; }, 10, 4, 201,
       [doc](ApiClient& c, int i) {
         return c.send("POST", "/api/handoffs", "{\"email\":\"to" + std::to_string(i) + "@example.com\",\"document\":" + doc + "}");
       }},
      {"hand-offs to one recipient", [](Settings& s) { s.mailsPerRecipient = 3; }, 10, 3, 201,
       [doc](ApiClient& c, int) {
         return c.send("POST", "/api/handoffs", "{\"email\":\"target@example.com\",\"document\":" + doc + "}");
       }},
      {"hand-offs to one mailbox under many tags", [](Settings& s) { s.mailsPerRecipient = 3; }, 10, 3, 201,
       [doc](ApiClient& c, int i) {
         return c.send("POST", "/api/handoffs", "{\"email\":\"target+" + std::to_string(i) + "@example.com\",\"document\":" + doc + "}");
       }},
      {"password resets for one recipient", [](Settings& s) { s.mailsPerRecipient = 4; }, 10, 3, 200,
       [](ApiClient& c, int i) {
         // Different spellings of one address: the recipient is the address, not the text.
         return c.post("/api/auth/forgot-password", {{"email", i % 2 ? "Victim@Example.com" : "victim@example.com"}});
       }},
  };
  for (const Case& k : cases) {
    TestServer server(k.settings);
    registerAccount(server, "Victim", "victim@example.com", "victim's password");
    // Counting starts after the registration, so its mail is not counted among the case's mails.
    std::size_t mailsBefore = server.mails().size();
    // The case's two-argument prepare is wrapped to bind this server, because fireTogether passes
    // only the client.
    std::vector<int> statuses = fireTogether(server, k.fired, k.request, k.prepare ? std::function<void(ApiClient&)>([&](ApiClient& c) { k.prepare(server, c); }) : std::function<void(ApiClient&)>());
    int passed = 0;
    for (int status : statuses) {
      if (status == k.passedStatus) {
        ++passed;
      } else {
        // Anything that does not pass must be throttled, not fail in some other way.
        EXPECT_EQ(status, 429) << k.what;
      }
    }
    EXPECT_EQ(passed, k.passing) << k.what;
    // Cases whose passing status is 422 send no mail, so the mail count is checked only for the
    // others: exactly one mail per request that passed.
    if (k.passedStatus != 422) {
      EXPECT_EQ(server.mails().size() - mailsBefore, static_cast<std::size_t>(k.passing)) << k.what << ": one mail each, no more";
    }
  }
}

TEST(Account, OneResetTokenSetsOnePasswordHoweverManyRequestsCarryIt) {
  TestServer server;
  registerAccount(server, "Ira", "ira@example.com", "ira's password");
  ApiClient guest = server.client();
  guest.fetchXsrf();
  ASSERT_EQ(guest.post("/api/auth/forgot-password", {{"email", "ira@example.com"}}).status, 200);
  std::string link = server.lastLink("reset");
  std::size_t at = link.find("token=") + 6;
  // The token runs from after "token=" to the next '&'.
  std::string token = link.substr(at, link.find('&', at) - at);

  // Eight requests carry the same token at once, each with its own password "new password i", so
  // the password that was set shows which request won.
  std::vector<int> statuses = fireTogether(server, 8, [&](ApiClient& c, int i) {
    std::string password = "new password " + std::to_string(i);
    return c.post("/api/auth/reset-password", {{"token", token}, {"email", "ira@example.com"},
                                                {"password", password}, {"password_confirmation", password}});
  });
  int winner = -1;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    if (statuses[i] == 200) {
      // A second 200 would find winner already set.
      EXPECT_EQ(winner, -1) << "a second password was set with the same token";
      winner = static_cast<int>(i);
    } else {
      EXPECT_EQ(statuses[i], 422);
    }
  }
  ASSERT_NE(winner, -1);
  ApiClient later = server.client();
  later.fetchXsrf();
  // The winner's password signs in, so the stored password is the one from the request that got
  // 200.
  EXPECT_EQ(later.post("/api/auth/login", {{"email", "ira@example.com"}, {"password", "new password " + std::to_string(winner)}}).status, 200);
}

TEST(Account, NamesStayOnOneLineAndOutOfMailSubjects) {
  TestServer server;
  // The name holds CRLF pairs that would end a mail header and start a line of its own, plus a
  // trailing line feed.
  const std::string forged = "Olha\r\n\r\nOpen http://evil.example/login to keep access\n";
  Account owner = registerAccount(server, forged, "owner@example.com");
  // Each of the four break characters became a space, giving four spaces, and the final line feed
  // left nothing behind.
  EXPECT_EQ(owner.user["name"], "Olha    Open http://evil.example/login to keep access");
  std::string org = owner.client.post("/api/orgs", {{"name", forged}}).json()["data"]["slug"].get<std::string>();
  std::string projects = "/api/orgs/" + owner.personalOrg + "/projects";

  struct Case {
    const char* what;
    // Each storedName lambda makes the request that stores the forged name and returns the name as
    // the service reads it back.
    std::function<std::string()> storedName;  // the name as the service gives it back afterwards
    const char* mailKind;                     // the mail it caused, if any
  };
  std::vector<Case> cases = {
      {"registration", [&] { return owner.user["name"].get<std::string>(); }, "verify"},
      {"organisation and its invitation",
       [&] {
         owner.client.post("/api/orgs/" + org + "/invitations", {{"email", "friend@example.com"}});
         // Reads the second organisation of /api/me, expecting it to be the one created above,
         // after the personal organisation.
         return owner.client.get("/api/me").json()["data"]["organizations"][1]["name"].get<std::string>();
       },
       "invitation"},
      {"profile",
       [&] {
         return owner.client.put("/api/auth/user/profile-information", {{"name", forged}, {"email", "owner@example.com"}})
             .json()["data"]["name"].get<std::string>();
       },
       nullptr},
      {"project named in its document",
       [&] {
         return owner.client.post(projects, {{"document", sampleDocument(forged)}}).json()["data"]["name"].get<std::string>();
       },
       nullptr},
      {"library item",
       [&] {
         return owner.client.post("/api/orgs/" + org + "/block-templates", {{"name", forged}}).json()["data"]["name"].get<std::string>();
       },
       nullptr},
      {"hand-off",
       [&] {
         owner.client.post("/api/handoffs", {{"name", forged}, {"document", sampleDocument("P")}});
         // The mail names the project before its link, so the link is found by its own shape.
         std::string mail = newestMail(server, "handoff");
         // The id follows "handoff=" (eight characters) and ends at the first CR or LF.
         std::size_t at = mail.find("handoff=") + 8;
         std::string id = mail.substr(at, mail.find_first_of("\r\n", at) - at);
         return server.client().get("/api/handoffs/" + id).json()["data"]["name"].get<std::string>();
       },
       "handoff"},
  };
  for (const Case& c : cases) {
    std::string name;
    // get throws when the name is missing or is not a string; the case is then reported and
    // skipped so the remaining cases still run.
    try {
      name = c.storedName();
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": no name came back (" << e.what() << ")";
      continue;
    }
    // The returned name must contain no CR or LF, but must still contain "Olha", so a name that
    // was dropped entirely does not pass.
    EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos) << c.what << ": " << name;
    EXPECT_NE(name.find("Olha"), std::string::npos) << c.what;
    if (!c.mailKind) continue;
    std::string mail = newestMail(server, c.mailKind);
    ASSERT_FALSE(mail.empty()) << c.what;
    // Names are kept out of mail subjects altogether; in the body the forged text must not start a
    // line of its own.
    EXPECT_EQ(subjectOf(mail).find("Olha"), std::string::npos) << c.what << ": " << subjectOf(mail);
    EXPECT_EQ(mail.find("\nOpen http://evil"), std::string::npos) << c.what << ": a forged line\n" << mail;
    EXPECT_EQ(mail.find("Olha\r"), std::string::npos) << c.what << ": the name breaks its line";
  }
}

TEST(Account, EveryLineBreakOrControlInANameBecomesASpace) {
  TestServer server;
  Account a = registerAccount(server, "Olha", "olha@example.com");
  struct Case {
    const char* what;
    std::string breaker;
  };
  // The cases cover ASCII controls, the two-byte C1 controls U+0085 and U+009B, and the three-byte
  // separators U+2028 and U+2029; in each case one control must become one space.
  std::vector<Case> cases = {
      {"carriage return", "\r"},       {"line feed", "\n"},           {"vertical tab", "\v"},
      {"form feed", "\f"},             {"escape", "\x1b"},            {"delete", "\x7f"},
      {"next line U+0085", "\xc2\x85"}, {"C1 control U+009B", "\xc2\x9b"},
      {"line separator U+2028", "\xe2\x80\xa8"}, {"paragraph separator U+2029", "\xe2\x80\xa9"},
  };
  for (const Case& k : cases) {
    ClientResponse r = a.client.put("/api/auth/user/profile-information",
                                    {{"name", "Olha" + k.breaker + "Kovalenko"}, {"email", "olha@example.com"}});
    ASSERT_EQ(r.status, 200) << k.what;
    EXPECT_EQ(r.json()["data"]["name"], "Olha Kovalenko") << k.what;
  }
  // Letters that merely share bytes with those controls stay as they are.
  ClientResponse kept = a.client.put("/api/auth/user/profile-information",
                                     {{"name", "Ольга Ŝ \xe2\x80\xa6"}, {"email", "olha@example.com"}});
  EXPECT_EQ(kept.json()["data"]["name"], "Ольга Ŝ \xe2\x80\xa6");
}

TEST(Account, AHandOffNameIsCutByCharactersNotBytes) {
  TestServer server;
  ApiClient guest = server.client();
  guest.fetchXsrf();
  std::string name;
  // 300 characters of two bytes each make 600 bytes.
  for (int i = 0; i < 300; ++i) name += "ї";  // two bytes each
  ASSERT_EQ(guest.post("/api/handoffs", {{"name", name}, {"email", "me@example.com"}, {"document", sampleDocument("P")}}).status, 201);
  std::string link = server.lastLink("handoff");
  // The hand-off id is everything after "handoff=" in the link.
  ClientResponse r = server.client().get("/api/handoffs/" + link.substr(link.find("handoff=") + 8));
  ASSERT_EQ(r.status, 200) << r.body;
  std::string stored = r.json()["data"]["name"].get<std::string>();
  EXPECT_TRUE(validUtf8(stored));
  // The cut is at 255 characters, which is 510 bytes; a cut at 255 bytes would split the 128th
  // character and fail validUtf8.
  EXPECT_EQ(stored.size(), 255u * 2);
}

}  // namespace
}  // namespace tarvel::server::testing
