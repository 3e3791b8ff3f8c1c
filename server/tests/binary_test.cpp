// The tarvel-server program itself: settings from flags, a free port, answers on 127.0.0.1, and a
// clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/http_client.h"
#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

namespace fs = std::filesystem;

// Handle on a spawned server: its process id and the read end of its standard-output pipe. The pid
// stays -1 when the pipe or the fork fails, which the tests catch with ASSERT_GT.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the binary with its standard output on a pipe and its standard error (the server log)
// into `logPath` when one is given; with `descriptorLimit`, the child may open no more files
// and sockets than that, whatever it asks for.
Child spawn(const std::vector<std::string>& args, const std::string& logPath = "",
            rlim_t descriptorLimit = 0) {
  // Index 1 is the write end, which becomes the child's standard output; index 0 is the read end
  // the parent keeps.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!logPath.empty()) {
      FILE* log = std::fopen(logPath.c_str(), "w");
      if (log) ::dup2(fileno(log), STDERR_FILENO);
    }
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (descriptorLimit > 0) {
      // Descriptors 0 to 2 stay open. Every other one, including the log file's own descriptor now
      // that dup2 has copied it, is closed before the limit applies.
      for (int fd = 3; fd < 4096; ++fd) ::close(fd);  // nothing of the test's own counts
      // Soft and hard limits are equal, so the server cannot raise its own soft limit back up.
      rlimit limit{descriptorLimit, descriptorLimit};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv;
    // execv needs writable char pointers, so the path and each argument are copied into strings
    // the vector can point into; argv[0] is the binary, and the list ends with nullptr.
    std::string binary = TARVEL_SERVER_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent has closed its copy of the write end, so reading this end returns end of file once
  // the child exits instead of blocking.
  return {pid, pipeFds[0]};
}

// Reads one byte at a time so nothing past the newline is taken from the pipe; at end of file it
// returns what it has, which is an empty string if the child printed nothing.
std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// Returns the exit code, or -1 when the child did not exit normally, for example when a signal it
// does not handle killed it.
int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerBinary, ServesOnTheAnnouncedPortAndStopsOnSigterm) {
  std::string dir = (fs::temp_directory_path() / ("tarvel-binary-test-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  // Port 0 lets the server take a free port. The db subdirectory is not created here, so the later
  // existence check shows that the server makes it.
  Child child = spawn({"--port", "0", "--db", dir + "/db/t.sqlite", "--mail-dir", dir + "/mail",
                       "--web-root", dir + "/web", "--features", "energy_lab=0"});
  ASSERT_GT(child.pid, 0);
  std::string line = readLine(child.out);
  std::size_t colon = line.rfind(':');
  ASSERT_NE(line.find("http://127.0.0.1:"), std::string::npos) << line;
  int port = std::stoi(line.substr(colon + 1));
  ApiClient client("127.0.0.1", port);
  ClientResponse r = client.get("/api/features");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json()["data"]["energy_lab"], false);
  EXPECT_TRUE(fs::exists(dir + "/db/t.sqlite"));
  ::kill(child.pid, SIGTERM);
  // Exit code 0 after SIGTERM means the server handled the signal and stopped by itself; death by
  // the signal would give -1.
  EXPECT_EQ(waitExit(child.pid), 0);
  ::close(child.out);
  fs::remove_all(dir);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ServerBinary, ItsLogNamesNoPasswordAndNoToken) {
  std::string dir = (fs::temp_directory_path() / ("tarvel-log-test-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  std::string logPath = dir + "/server.log";
  Child child = spawn({"--port", "0", "--db", dir + "/t.sqlite", "--mail-dir", dir + "/mail",
                       "--web-root", dir + "/web"}, logPath);
  ASSERT_GT(child.pid, 0);
  std::string line = readLine(child.out);
  int port = std::stoi(line.substr(line.rfind(':') + 1));
  ApiClient c("127.0.0.1", port);
  c.fetchXsrf();
  const std::string password = "pass-phrase-in-no-log";
  ASSERT_EQ(c.post("/api/auth/register", {{"name", "Log"}, {"email", "log@example.com"}, {"password", password},
                                          {"password_confirmation", password}}).status, 201);
  // The password is wrong on purpose, so a failed login also passes through the log.
  c.post("/api/auth/login", {{"email", "log@example.com"}, {"password", password + "x"}});
  // This request, the invitation and the hand-off below are meant to add tokens to the mail
  // directory, next to the verification mail from registering.
  c.post("/api/auth/forgot-password", {{"email", "log@example.com"}});
  std::string org = c.post("/api/orgs", {{"name", "Team"}}).json()["data"]["slug"].get<std::string>();
  c.post("/api/orgs/" + org + "/invitations", {{"email", "friend@example.com"}});
  c.post("/api/handoffs", {{"name", "P"}, {"document", sampleDocument("P")}});

  // Every token the service mailed, and the cookies it set.
  std::vector<std::string> secrets = {password, c.cookies["tarvel_session"], c.cookies["XSRF-TOKEN"]};
  for (const auto& entry : fs::directory_iterator(dir + "/mail")) {
    std::string mail = readFile(entry.path().string());
    std::smatch m;
    std::string rest = mail;
    // Captures the 20 or more URL-safe characters after each link prefix; setting rest to the
    // suffix moves the search past each match, so every link in a mail is found.
    while (std::regex_search(rest, m, std::regex("(?:verify/|token=|invitations/|handoff=)([A-Za-z0-9_-]{20,})"))) {
      secrets.push_back(m[1]);
      rest = m.suffix();
    }
  }
  // Three entries come from the password and the two cookies, so at least four more must have come
  // from the mails.
  ASSERT_GE(secrets.size(), 7u) << "verification, reset, invitation and hand-off tokens were found";
  // Using the tokens puts them into request paths; the log must still not show them.
  for (const std::string& s : secrets) {
    // Each secret goes through every route shape, valid there or not, so it appears in request
    // paths the server may log.
    c.get("/api/auth/email/verify/" + s);
    c.get("/api/handoffs/" + s);
    c.post("/api/invitations/" + s + "/accept", Json::object());
    c.get("/invitations/" + s);
  }
  ::kill(child.pid, SIGTERM);
  EXPECT_EQ(waitExit(child.pid), 0);
  ::close(child.out);
  std::string log = readFile(logPath);
  // Proves the log holds request lines at all, so the absence checks below cannot pass on an empty
  // log.
  EXPECT_NE(log.find("POST /api/auth/register 201"), std::string::npos) << log;
  for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s;
  fs::remove_all(dir);
}

// A TCP connection to the service from one of the loopback addresses (all of 127.0.0.0/8 is this
// machine), so that one test can be several clients; -1 when it fails.
int connectFrom(const std::string& address, int port) {
  // A five-second receive timeout ends read loops even if the service never closes the connection.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // Binding to the source address with port 0 before connect makes the kernel pick a free port on
  // that address, so the service sees that address as the peer.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ServerBinary, MoreConnectionsThanItHasDescriptorsForAreAnsweredAndItRecovers) {
  std::string dir = (fs::temp_directory_path() / ("tarvel-fd-test-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  // The child may hold at most 96 descriptors, counting the ones it needs itself.
  Child child = spawn({"--port", "0", "--db", dir + "/t.sqlite", "--mail-dir", dir + "/mail",
                       "--web-root", dir + "/web"}, "", 96);
  ASSERT_GT(child.pid, 0);
  std::string line = readLine(child.out);
  ASSERT_NE(line.find("http://127.0.0.1:"), std::string::npos) << line;
  int port = std::stoi(line.substr(line.rfind(':') + 1));

  // Four addresses, each well within its own share, together hold more than 96 descriptors.
  const std::string start = "GET /api/features HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::vector<int> held;
  // Four addresses times 30 connections make 120. Each head lacks its closing blank line, so every
  // connection stays open waiting for the rest.
  for (int a = 1; a <= 4; ++a) {
    for (int i = 0; i < 30; ++i) {
      int fd = connectFrom("127.0.0." + std::to_string(a), port);
      ASSERT_GE(fd, 0);
      ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
      held.push_back(fd);
    }
  }
  // One more client is told at once that the service is full, rather than left waiting.
  int probe = connectFrom("127.0.0.9", port);
  ASSERT_GE(probe, 0);
  std::string answer;
  char buf[1024];
  ssize_t n;
  while ((n = ::recv(probe, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(probe);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 503") << answer;

  for (int fd : held) ::close(fd);
  int status = 0;
  // Up to 100 tries 50 ms apart, about five seconds, for the service to notice the closed
  // connections.
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    status = ApiClient("127.0.0.1", port).get("/api/features").status;
    if (status != 200) ::usleep(50 * 1000);
  }
  EXPECT_EQ(status, 200) << "served again once the connections are gone";
  ::kill(child.pid, SIGTERM);
  EXPECT_EQ(waitExit(child.pid), 0);
  ::close(child.out);
  fs::remove_all(dir);
}

TEST(ServerBinary, RefusesUnknownOrBadSettings) {
  // Each set is bad in a different way: an unknown flag, a port above 65535, and a cookie switch
  // given maybe. Each must end with exit code 2.
  for (std::vector<std::string> args : {std::vector<std::string>{"--no-such-flag", "1"},
                                        std::vector<std::string>{"--port", "99999"},
                                        std::vector<std::string>{"--secure-cookies", "maybe"}}) {
    Child child = spawn(args);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(waitExit(child.pid), 2) << args[0];
    ::close(child.out);
  }
}

}  // namespace
}  // namespace tarvel::server::testing
