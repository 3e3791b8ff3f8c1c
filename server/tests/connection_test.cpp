// The service's sockets under hostile clients: requests trickled in a line at a time, more
// connections from one address than its share, and heads that are too large or malformed. Every
// test here uses a bounded number of sockets and ends by itself within a few seconds.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/test_server.h"

namespace tarvel::server::testing {
namespace {

void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Everything the service sends until it closes the connection (or the read times out).
std::string readToEnd(int fd) {
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  return answer;
}

int statusOf(const std::string& answer) {
  return answer.size() >= 12 && answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

// Sends its request a piece at a time, one piece every `everyMs`, until the service closes the
// connection or the pieces run out. True when the service cut it off first.
bool trickle(int port, const std::string& start, const std::string& piece, int pieces, int everyMs) {
  int fd = connectLoopback(port);
  if (fd < 0) return false;
  sendAll(fd, start);
  bool cut = false;
  for (int i = 0; i < pieces && !cut; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) cut = true;
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (n == 0 || n == 1) cut = true;  // closed, or the 408 that comes before the close
  }
  ::close(fd);
  return cut;
}

TEST(Connections, ClientsThatTrickleTheirRequestsNeitherBlockOthersNorStayForever) {
  TestServer server([](Settings& s) {
    s.listener.workerThreads = 4;
    s.listener.headTimeoutMs = 1500;
    s.listener.bodyTimeoutMs = 1500;
  });
  const int port = server.port();
  constexpr int kHeadTricklers = 16;
  constexpr int kBodyTricklers = 4;
  // Each trickler would go on for 6 s, well past the 1.5 s its head or body may take.
  std::atomic<int> cutOff{0};
  std::vector<std::thread> slow;
  for (int i = 0; i < kHeadTricklers; ++i) {
    slow.emplace_back([&] {
      if (trickle(port, "GET /api/features HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n", 20, 300)) ++cutOff;
    });
  }
  for (int i = 0; i < kBodyTricklers; ++i) {
    slow.emplace_back([&] {
      std::string head = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: 1000\r\n\r\n{";
      if (trickle(port, head, " ", 20, 300)) ++cutOff;
    });
  }
  // Meanwhile everybody else is served as usual, more of them than there are workers.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 12; ++i) {
    ApiClient c = server.client();
    EXPECT_EQ(c.get("/api/features").status, 200) << i;
    c.fetchXsrf();
    std::string email = "nobody" + std::to_string(i) + "@example.com";
    EXPECT_EQ(c.post("/api/auth/login", {{"email", email}, {"password", "x"}}).status, 422) << i;
  }
  for (std::thread& t : slow) t.join();
  EXPECT_EQ(cutOff.load(), kHeadTricklers + kBodyTricklers) << "every trickle was cut off by its deadline";
}

TEST(Connections, OneAddressHoldsOnlyItsShareOfConnections) {
  TestServer server([](Settings& s) { s.listener.connectionsPerPeer = 6; });
  std::vector<int> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(connectLoopback(server.port()));
  for (int fd : idle) ASSERT_GE(fd, 0);
  // The service notices the six in its own time; the seventh is refused as soon as it does.
  int status = 0;
  for (int attempt = 0; attempt < 100 && status != 503; ++attempt) {
    status = server.client().get("/api/features").status;
    if (status != 503) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 503);
  ::close(idle.back());
  idle.pop_back();
  ::close(idle.back());
  idle.pop_back();
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    status = server.client().get("/api/features").status;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200) << "freed connections can be used again";
  for (int fd : idle) ::close(fd);
}

TEST(Connections, HeadsThatAreTooLargeOrMalformedAreRefused) {
  TestServer server;
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::string end = "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::vector<Case> cases = {
      {"ordinary", "GET /api/features HTTP/1.1\r\n" + end, 200},
      {"HTTP/1.0", "GET /api/features HTTP/1.0\r\n\r\n", 200},
      {"a header field of 40 KiB", "GET /api/features HTTP/1.1\r\nX-Big: " + std::string(40 * 1024, 'a') + "\r\n" + end, 431},
      {"an address of 10 KiB", "GET /api/" + std::string(10 * 1024, 'a') + " HTTP/1.1\r\n" + end, 414},
      {"no version", "GET /api/features\r\n" + end, 400},
      {"another protocol version", "GET /api/features HTTP/2.0\r\n" + end, 505},
      {"a target that is no path", "GET http://evil.example/ HTTP/1.1\r\n" + end, 400},
      {"a folded header line", "GET /api/features HTTP/1.1\r\nX-A: 1\r\n  continued\r\n" + end, 400},
      {"two different lengths", "POST /api/auth/login HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n" + end + "{}", 400},
      {"a chunked body", "POST /api/auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + end + "0\r\n\r\n", 501},
      {"a body over the limit", "PUT /api/me/locale HTTP/1.1\r\nContent-Length: 7340032\r\nExpect: 100-continue\r\n" + end, 413},
  };
  for (const Case& c : cases) {
    int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, c.request);
    std::string answer = readToEnd(fd);
    ::close(fd);
    EXPECT_EQ(statusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
    // Answers written by the socket layer itself forbid framing like every other.
    EXPECT_NE(answer.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos) << c.what;
  }
  // Two requests sent back to back on one connection get their answers in order.
  int fd = connectLoopback(server.port());
  sendAll(fd, "GET /api/features HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /api/me HTTP/1.1\r\n" + end);
  std::string both = readToEnd(fd);
  ::close(fd);
  std::size_t second = both.find("HTTP/1.1 ", 1);
  ASSERT_NE(second, std::string::npos) << both;
  EXPECT_EQ(statusOf(both), 200);
  EXPECT_EQ(statusOf(both.substr(second)), 401);
}

}  // namespace
}  // namespace tarvel::server::testing
