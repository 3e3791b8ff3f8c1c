// The service under test (see test_server.h).
#include "test_server.h"

#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tarvel::server::testing {
namespace fs = std::filesystem;

TestServer::TestServer(const std::function<void(Settings&)>& adjust) {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
  // rather than the std::string.
  std::string pattern = (fs::temp_directory_path() / "tarvel-server-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = buffer.data();
  // The default web root is created empty, and tests add files to it after the service has
  // started.
  fs::create_directories(dir_ + "/web");

  Settings s;
  s.listenAddress = "127.0.0.1";
  // Port 0 lets the system pick a free port. bind() returns the one actually used, and that
  // becomes port_.
  s.port = 0;
  s.databasePath = dir_ + "/data/tarvel.sqlite";
  s.mailDir = dir_ + "/mail";
  s.webRoot = dir_ + "/web";
  s.quietLog = true;
  s.listener.workerThreads = 8;
  s.passwordCost.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
  s.passwordCost.memLimit = crypto_pwhash_MEMLIMIT_MIN;
  s.throttleDecayS = 3600;
  s.versionCoalesceS = 0;
  // The suites register many accounts from 127.0.0.1 within one long window; the tests of the
  // mail limits set their own.
  s.mailsPerAddress = 1000;
  // adjust runs after every default, so a test can override any of them, such as webRoot or
  // mailsPerAddress.
  if (adjust) adjust(s);

  std::string error;
  app_ = App::create(s, error);
  if (!app_) throw std::runtime_error("the service did not start: " + error);
  // The port must be bound before serving starts, and a port of zero or less aborts construction.
  port_ = app_->bind();
  if (port_ <= 0) throw std::runtime_error("the service could not bind a port");
  if (!app_->runInBackground()) throw std::runtime_error("the service did not serve");
}

TestServer::~TestServer() {
  // The service is stopped first so its database and mail files are closed before the folder is
  // removed. The error_code overload keeps the destructor from throwing.
  app_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::vector<std::string> TestServer::mails() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing mail folder sets ec and yields no mails instead of throwing.
  for (const auto& entry : fs::directory_iterator(dir_ + "/mail", ec)) {
    names.push_back(entry.path().string());
  }
  // Entries are sorted by file name. Each result is the bare file name, a newline, then the file's
  // contents.
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back(name.substr(name.find_last_of('/') + 1) + "\n" + text.str());
  }
  return out;
}

// The kind is matched against the file name on the first line, for example "-verify.eml". Mails
// are searched newest first, and the link runs up to the first whitespace. The result is empty
// when no mail of that kind has a link.
std::string TestServer::lastLink(const std::string& kind) const {
  std::vector<std::string> all = mails();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    std::string firstLine = it->substr(0, it->find('\n'));
    if (firstLine.find("-" + kind + ".eml") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(*it, m, std::regex("http://[^\\s]+"))) return m.str();
  }
  return {};
}

std::string pathOf(const std::string& link) {
  return link.substr(link.find('/', std::string("http://").size()));
}

Account registerAccount(const TestServer& server, const std::string& name, const std::string& email,
                        const std::string& password) {
  Account a{server.client(), Json(), email, ""};
  // The XSRF cookie is fetched first so the register POST carries X-XSRF-TOKEN.
  a.client.fetchXsrf();
  Json body = {{"name", name},
               {"email", email},
               {"password", password},
               {"password_confirmation", password},
               {"remember", true}};
  ClientResponse r = a.client.post("/api/auth/register", body);
  if (r.status != 201) throw std::runtime_error("register failed: " + r.body);
  a.user = a.client.get("/api/me").json()["data"];
  // personalOrg takes the slug of the organisation marked is_personal. If several are marked, the
  // last one wins. If none is, it stays empty.
  for (const Json& org : a.user["organizations"]) {
    if (org["is_personal"].get<bool>()) a.personalOrg = org["slug"].get<std::string>();
  }
  return a;
}

Json sampleDocument(const std::string& name, int marker) {
  Json doc = Json::object();
  doc["schemaVersion"] = 1;
  doc["meta"] = {{"name", name}, {"projectType", "apartment"}, {"marker", marker}};
  doc["sources"] = Json::array();
  doc["panel"] = {{"rails", Json::array({{{"id", "r1"}, {"modules", 18}, {"devices", Json::array()}}})}};
  doc["wires"] = Json::array();
  return doc;
}

void verifyEmail(const TestServer& server, const Account& account) {
  std::string link = server.lastLink("verify");
  ApiClient browser = server.client();
  // A fresh client with an empty jar opens the link. Success is judged only by the redirect
  // target, not by the status.
  ClientResponse r = browser.get(link.substr(link.find('/', std::string("http://").size())));
  if (r.header("location") != "/projects?verified=1") throw std::runtime_error("verification failed for " + account.email);
}

void joinOrganisation(const TestServer& server, Account& owner, const std::string& org, Account& who,
                      const std::string& role) {
  ClientResponse invite = owner.client.post("/api/orgs/" + org + "/invitations",
                                            {{"email", who.email}, {"role", role}});
  if (invite.status != 201) throw std::runtime_error("invitation failed: " + invite.body);
  std::string link = server.lastLink("invitation");
  // The token is the last path segment of the mailed link.
  std::string token = link.substr(link.rfind('/') + 1);
  // The address is verified before accepting, since the service accepts invitations only from
  // verified addresses.
  if (!who.client.get("/api/me").json()["data"]["email_verified"].get<bool>()) {
    who.client.post("/api/auth/email/verification-notification", Json::object());
    verifyEmail(server, who);
  }
  ClientResponse accepted = who.client.post("/api/invitations/" + token + "/accept", Json::object());
  // The role echoed by the service must equal the one invited, or the join counts as failed.
  if (accepted.status != 200 || accepted.json()["data"]["role"] != role) {
    throw std::runtime_error("accepting the invitation failed: " + accepted.body);
  }
}

std::string fixturePath(const std::string& relative) {
  // TARVEL_SOURCE_ROOT is a compile-time macro, so fixtures are read from the source tree and not
  // from the build folder.
  return std::string(TARVEL_SOURCE_ROOT) + "/server/tests/" + relative;
}

}  // namespace tarvel::server::testing
