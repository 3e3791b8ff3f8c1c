// The tarvel-server program itself: settings from flags, a free port, answers on 127.0.0.1, and a
// clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/http_client.h"

namespace tarvel::server::testing {
namespace {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child spawn(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv;
    std::string binary = TARVEL_SERVER_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerBinary, ServesOnTheAnnouncedPortAndStopsOnSigterm) {
  std::string dir = (fs::temp_directory_path() / ("tarvel-binary-test-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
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
  EXPECT_EQ(waitExit(child.pid), 0);
  ::close(child.out);
  fs::remove_all(dir);
}

TEST(ServerBinary, RefusesUnknownOrBadSettings) {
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
