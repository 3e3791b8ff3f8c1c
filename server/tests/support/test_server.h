// The real service on 127.0.0.1, on a free port, with its database, mail folder and web root in
// a fresh temporary folder, for tests that drive it over HTTP. Passwords are hashed at libsodium's
// lowest cost so that sign-ins stay quick; failed-attempt windows are long so that no test
// depends on how fast it runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "http_client.h"
#include "settings.h"

namespace tarvel::server::testing {

class TestServer {
 public:
  explicit TestServer(const std::function<void(Settings&)>& adjust = {});
  ~TestServer();

  ApiClient client() const { return ApiClient("127.0.0.1", port_); }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  std::string webRoot() const { return dir_ + "/web"; }
  App& app() { return *app_; }

  // Texts of the mails written so far, oldest first.
  std::vector<std::string> mails() const;
  // The first http link in the newest mail of that kind (verify, reset, invitation, handoff).
  std::string lastLink(const std::string& kind) const;

 private:
  std::string dir_;
  std::unique_ptr<App> app_;
  int port_ = -1;
};

// The path and query of an absolute link, for sending it to the test server.
std::string pathOf(const std::string& link);

// A browser-like client that has registered (and is signed in) as a new account.
struct Account {
  ApiClient client;
  Json user;  // the answer of /api/me
  std::string email;
  std::string personalOrg;
};

Account registerAccount(const TestServer& server, const std::string& name, const std::string& email,
                        const std::string& password = "correct horse 1");

// Opens the newest verification link, which must be the account's own.
void verifyEmail(const TestServer& server, const Account& account);

// Brings `who` into `org` with `role` through a mailed invitation, verifying who's address first
// when needed (an invitation is accepted only by a verified address).
void joinOrganisation(const TestServer& server, Account& owner, const std::string& org, Account& who,
                      const std::string& role);

// A minimal project document, with a marker to tell saves apart.
Json sampleDocument(const std::string& name, int marker = 0);

// The path of a file under the server sources' tests folder.
std::string fixturePath(const std::string& relative);

}  // namespace tarvel::server::testing
