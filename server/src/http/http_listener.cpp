// The event loop over the service's sockets and its worker threads (see http_listener.h).
#include "http/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/request_head.h"

namespace tarvel::server {
namespace {

// Keys 0 and 1 mark the listening socket and the wake eventfd in epoll data. Connections start at
// 2 (nextKey) and keys are never reused, so a late answer can never reach a newer connection.
constexpr uint64_t kListenKey = 0;
constexpr uint64_t kWakeKey = 1;
// A body over the limit is read and dropped up to this size, so that the client, which is still
// sending it, reads the 413 instead of a reset connection; beyond it the connection just closes.
constexpr std::size_t kMaxDiscardBytes = 64 * 1024 * 1024;
// Also the size of the stack buffer that discarded bodies are read into.
constexpr std::size_t kReadChunk = 64 * 1024;
// Descriptors kept back from connections for the service's own files: the database and its
// journal, mails being written, the log, the loop's own handles.
constexpr long kReservedDescriptors = 32;
// After the process runs out of descriptors, accepting waits this long before it tries again.
constexpr int64_t kAcceptPauseMs = 100;

// As many connections as asked for, but never more than the process may open descriptors for:
// a full table would make every accept fail (and the clients wait unanswered) instead of
// answering the surplus 503.
int listenerConnectionBudget(int wanted) {
  // For a limit of 1024 descriptors: 1024 - 32 = 992, so a wish of 2048 becomes 992. For a limit
  // of 50, which is not above 64, half is used: 25. When the limit cannot be read or is unlimited,
  // the wish stands.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  long open = static_cast<long>(limit.rlim_cur);
  long usable = open > 2 * kReservedDescriptors ? open - kReservedDescriptors : open / 2;
  return static_cast<int>(std::clamp<long>(usable, 1, std::max(1, wanted)));
}

// Steady time, so deadlines do not move when the wall clock is changed.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Gives an empty string for any family other than IPv4 and IPv6, so all such peers share one
// perPeer entry.
std::string peerAddress(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
  } else if (addr.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
  }
  return text;
}

// Best effort for short answers to connections that are being dropped anyway.
void sendNow(int fd, const std::string& bytes) {
  (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A connection moves Head → Body or Discard → Handling → Writing, then back to Head or closed.
enum class Phase { Head, Body, Discard, Handling, Writing };

struct Connection {
  int fd = -1;
  std::string peer;
  Phase phase = Phase::Head;
  // Received bytes not yet used. After a request is taken out, it may still hold the start of the
  // next, pipelined one.
  std::string in;
  RequestHead head;
  std::size_t discardLeft = 0;
  bool headStarted = false;
  bool peerDone = false;  // the peer has sent all it will send
  // When the current phase expires; each phase sets its own.
  int64_t deadlineMs = 0;
  std::string out;
  std::size_t outPos = 0;
  bool closeAfter = false;
};

// A full request on its way to a worker. key finds the connection again when the Done with the
// same key comes back.
struct Job {
  uint64_t key = 0;
  HttpRequest request;
  bool keepAlive = true;
};

struct Done {
  uint64_t key = 0;
  HttpResponse response;
  bool headOnly = false;
  bool keepAlive = true;
};

}  // namespace

struct HttpListener::Impl {
  RequestHandler handler;
  ListenerLimits limits;
  int listenFd = -1;
  int epollFd = -1;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};
  std::atomic<bool> serving{false};

  // Owned by the loop thread.
  std::unordered_map<uint64_t, Connection> connections;
  // Open connections per peer address; an entry is erased when its count falls to zero.
  std::unordered_map<std::string, int> perPeer;
  uint64_t nextKey = 2;
  bool acceptPaused = false;
  // The time at which a paused accept is watched again.
  int64_t acceptResumeMs = 0;

  // Shared with the workers.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::deque<Done> done;
  std::vector<std::thread> workers;

  // Only the listening socket is closed here; run() closes the epoll and wake descriptors itself.
  ~Impl() {
    if (listenFd >= 0) ::close(listenFd);
  }

  // An event mask of 0 silences the socket except for errors and hang-ups, which epoll reports
  // always.
  void watch(uint64_t key, int fd, uint32_t events, int op) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    epoll_ctl(epollFd, op, fd, &ev);
  }

  // Does nothing for a key already closed, so late answers and repeated closes are harmless.
  void closeConnection(uint64_t key) {
    auto it = connections.find(key);
    if (it == connections.end()) return;
    epoll_ctl(epollFd, EPOLL_CTL_DEL, it->second.fd, nullptr);
    ::close(it->second.fd);
    auto peer = perPeer.find(it->second.peer);
    if (peer != perPeer.end() && --peer->second <= 0) perPeer.erase(peer);
    connections.erase(it);
  }

  void acceptAll(int64_t now) {
    // Accepts until the queue is empty, so one readiness event takes every waiting client.
    for (;;) {
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors (or kernel memory), the waiting connection stays queued and the
        // listening socket stays readable: stop watching it for a moment rather than spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          watch(kListenKey, listenFd, 0, EPOLL_CTL_MOD);
          acceptPaused = true;
          acceptResumeMs = now + kAcceptPauseMs;
        }
        return;  // EAGAIN: nobody else is waiting
      }
      std::string peer = peerAddress(addr);
      // operator[] creates a zero entry for a new peer, which the refusal path erases again.
      int& held = perPeer[peer];
      // Past either limit the client gets a best-effort 503 and an immediate close; it never takes
      // a connection slot.
      if (held >= limits.connectionsPerPeer ||
          static_cast<int>(connections.size()) >= limits.maxConnections) {
        if (held == 0) perPeer.erase(peer);
        sendNow(fd, writeResponse(listenerErrorResponse(503), false, true));
        ::close(fd);
        continue;
      }
      ++held;
      int one = 1;
      // Disables Nagle's delay for small answers.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      uint64_t key = nextKey++;
      Connection& c = connections[key];
      c.fd = fd;
      c.peer = std::move(peer);
      // The idle deadline holds until the first byte; advance then switches to the head deadline.
      c.deadlineMs = now + limits.idleTimeoutMs;
      // EPOLLRDHUP reports a half-close by the peer.
      watch(key, fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
    }
  }

  // Reads what has arrived, up to what the current phase may still take, straight into the
  // connection's buffer (a body arrives in as few calls and copies as the socket allows).
  bool readAvailable(uint64_t key, Connection& c) {
    // Returns false only after the connection was closed, so the caller must not use c. In Head
    // phase it stops once the buffer passes kMaxHeadBytes. In Body phase it reads only up to the
    // end of the body.
    char discard[kReadChunk];
    for (;;) {
      std::size_t want = kReadChunk;
      if (c.phase == Phase::Head) {
        if (c.in.size() > kMaxHeadBytes) return true;
      } else if (c.phase == Phase::Body) {
        std::size_t needed = c.head.headBytes + c.head.contentLength;
        if (c.in.size() >= needed) return true;
        // With a 300-byte head, a Content-Length of 1000 and 500 bytes held, it asks for 800.
        want = needed - c.in.size();
      } else if (c.phase != Phase::Discard) {
        return true;
      }
      ssize_t n = 0;
      if (c.phase == Phase::Discard) {
        n = ::recv(c.fd, discard, sizeof discard, 0);
        if (n > 0) {
          // min keeps the count from wrapping below zero when the peer sends more than it
          // declared.
          c.discardLeft -= std::min(c.discardLeft, static_cast<std::size_t>(n));
          if (c.discardLeft == 0) return true;
          continue;
        }
      } else {
        std::size_t had = c.in.size();
        // The buffer grows by the full request and shrinks back to what recv actually returned,
        // which is `had` again on an error.
        c.in.resize(had + want);
        n = ::recv(c.fd, c.in.data() + had, want, 0);
        c.in.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) continue;
      }
      if (n == 0) {
        // A request sent in full before a half-close still gets its answer.
        c.peerDone = true;
        return true;
      }
      // Reached only when recv returned -1, so errno is current.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (errno == EINTR) continue;
      closeConnection(key);
      return false;
    }
  }

  void respond(uint64_t key, Connection& c, const HttpResponse& response, bool headOnly, bool closeAfter,
               int64_t now) {
    // The whole answer is serialized at once, the write deadline starts, and sending begins
    // without waiting for an event.
    c.out = writeResponse(response, headOnly, closeAfter);
    c.outPos = 0;
    c.closeAfter = closeAfter;
    c.phase = Phase::Writing;
    c.deadlineMs = now + limits.writeTimeoutMs;
    writeSome(key, c, now);
  }

  void writeSome(uint64_t key, Connection& c, int64_t now) {
    while (c.outPos < c.out.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
      ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
      if (n > 0) {
        c.outPos += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // While sending is blocked, only writability is watched; input waits until the answer is
        // out.
        watch(key, c.fd, EPOLLOUT, EPOLL_CTL_MOD);
        return;
      }
      closeConnection(key);
      return;
    }
    if (c.closeAfter) {
      ::shutdown(c.fd, SHUT_WR);
      closeConnection(key);
      return;
    }
    // Ready for the next request on this connection, which may already have arrived.
    c.out.clear();
    c.outPos = 0;
    c.phase = Phase::Head;
    c.head = RequestHead{};
    c.headStarted = false;
    c.deadlineMs = now + limits.idleTimeoutMs;
    watch(key, c.fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
    // Pipelined bytes already in the buffer are handled now, since no new read event may come for
    // them.
    advance(key, c, now);
  }

  void refuse(uint64_t key, Connection& c, int status, int64_t now) {
    // Every refusal closes the connection after its answer.
    respond(key, c, listenerErrorResponse(status), false, true, now);
  }

  // Moves a connection on with the bytes it has: finds the head, waits for the body, hands the
  // whole request to a worker.
  void advance(uint64_t key, Connection& c, int64_t now) {
    if (c.phase == Phase::Head) {
      // An empty buffer means the next request has not begun; if the peer is done as well, the
      // connection has nothing left to send.
      if (c.in.empty()) {
        if (c.peerDone) closeConnection(key);
        return;
      }
      if (!c.headStarted) {
        c.headStarted = true;
        // The head deadline starts from the first byte only, so header lines trickling in do not
        // extend it.
        c.deadlineMs = now + limits.headTimeoutMs;
      }
      // The whole buffer is parsed again each time more bytes of the head arrive.
      c.head = readRequestHead(c.in);
      if (c.head.state == RequestHead::State::Incomplete) {
        if (c.peerDone) closeConnection(key);
        return;
      }
      if (c.head.state == RequestHead::State::Refused) {
        refuse(key, c, c.head.refusalStatus, now);
        return;
      }
      if (c.head.contentLength > limits.maxBodyBytes) {
        std::size_t arrived = c.in.size() - c.head.headBytes;
        // A client waiting for 100 Continue has sent no body, so it can be refused at once. A body
        // over 64 MiB is not drained at all.
        if (c.head.expectsContinue || c.head.contentLength > kMaxDiscardBytes) {
          refuse(key, c, 413, now);
          return;
        }
        // With a Content-Length of 10 MiB and 2 MiB of it already buffered, 8 MiB remain to drain.
        // min covers bytes past the body.
        c.discardLeft = c.head.contentLength - std::min(arrived, c.head.contentLength);
        // The head and any buffered bytes are dropped; the connection closes after the 413 anyway.
        c.in.clear();
        c.phase = Phase::Discard;
        c.deadlineMs = now + limits.bodyTimeoutMs;
        // The whole oversized body had already arrived, so the 413 can go out now.
        if (c.discardLeft == 0) refuse(key, c, 413, now);
        return;
      }
      c.phase = Phase::Body;
      c.deadlineMs = now + limits.bodyTimeoutMs;
      // 100 Continue is sent only when the body is not already all buffered.
      if (c.head.expectsContinue && c.in.size() < c.head.headBytes + c.head.contentLength) {
        sendNow(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
      }
    }
    if (c.phase == Phase::Discard) {
      if (c.discardLeft == 0) {
        refuse(key, c, 413, now);
      } else if (c.peerDone) {
        closeConnection(key);
      }
      return;
    }
    if (c.phase != Phase::Body) return;
    // The request is complete once head and body are both buffered; any bytes past them belong to
    // the next request.
    std::size_t needed = c.head.headBytes + c.head.contentLength;
    if (c.in.size() < needed) {
      if (c.peerDone) closeConnection(key);
      return;
    }
    Job job;
    job.key = key;
    job.request = std::move(c.head.request);
    job.request.body = c.in.substr(c.head.headBytes, c.head.contentLength);
    job.request.remoteAddr = c.peer;
    // A peer that has half-closed gets its answer and then the close.
    job.keepAlive = c.head.keepAlive && !c.peerDone;
    c.in.erase(0, needed);
    c.phase = Phase::Handling;
    // Nothing more is read until the answer is out; a hang-up is still reported.
    watch(key, c.fd, 0, EPOLL_CTL_MOD);
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    // One job, so one worker is woken.
    wake.notify_one();
  }

  void onEvent(uint64_t key, uint32_t events, int64_t now) {
    auto it = connections.find(key);
    if (it == connections.end()) return;
    Connection& c = it->second;
    // An error closes the connection whatever phase it is in.
    if (events & EPOLLERR) {
      closeConnection(key);
      return;
    }
    // A connection that is waiting on its worker is closed only by a hang-up; other events are
    // ignored until the answer comes.
    if (c.phase == Phase::Handling) {
      // Its worker's answer will find no connection and be dropped.
      if (events & EPOLLHUP) closeConnection(key);
      return;
    }
    if (c.phase == Phase::Writing) {
      if (events & EPOLLOUT) writeSome(key, c, now);
      return;
    }
    // The peer can send nothing more, so any further event in a reading phase ends the connection.
    if (c.peerDone) {
      closeConnection(key);
      return;
    }
    if (!readAvailable(key, c)) return;
    advance(key, c, now);
  }

  void takeAnswers(int64_t now) {
    // Swapping under the lock lets sending run without the mutex, so workers never wait on
    // sockets.
    std::deque<Done> ready;
    {
      std::lock_guard lock(mutex);
      ready.swap(done);
    }
    for (Done& d : ready) {
      auto it = connections.find(d.key);
      if (it == connections.end()) continue;
      // keepAlive false means the connection closes once this answer is written.
      respond(d.key, it->second, d.response, d.headOnly, !d.keepAlive, now);
    }
  }

  void sweepDeadlines(int64_t now) {
    std::vector<std::pair<uint64_t, bool>> late;  // key, and whether to say why
    for (auto& [key, c] : connections) {
      // Connections in Handling have no deadline here, so a slow handler is never cut off by the
      // loop.
      if (c.phase == Phase::Handling || now < c.deadlineMs) continue;
      // Only a client cut off partway through a request is told 408; idle connections and stalled
      // writes are closed silently.
      bool midRequest = (c.phase == Phase::Head && c.headStarted) || c.phase == Phase::Body ||
                        c.phase == Phase::Discard;
      late.emplace_back(key, midRequest);
    }
    // Closing is done after the scan because closeConnection erases from the map being walked.
    for (const auto& [key, say] : late) {
      if (say) sendNow(connections[key].fd, writeResponse(listenerErrorResponse(408), false, true));
      closeConnection(key);
    }
  }

  void workerLoop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        // Once stopping is set, the worker returns even if jobs are still queued; those requests
        // are never answered.
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Done d;
      d.key = job.key;
      d.keepAlive = job.keepAlive;
      // A HEAD request gets the headers a GET would, with the body left out by writeResponse.
      d.headOnly = job.request.method == "HEAD";
      try {
        d.response = handler(job.request);
      } catch (...) {
        // An exception from the handler still yields a JSON 500 and not a lost connection.
        d.response = listenerErrorResponse(500);
        d.response.body = "{\"message\":\"Server error.\"}";
      }
      {
        std::lock_guard lock(mutex);
        done.push_back(std::move(d));
      }
      // Wakes epoll_wait, so the answer goes out without waiting up to 100 ms for its timeout.
      uint64_t one = 1;
      (void)!::write(wakeFd, &one, sizeof one);
    }
  }
};

HttpListener::HttpListener(RequestHandler handler, ListenerLimits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->limits = limits;
}

HttpListener::~HttpListener() { stop(); }

// Tries each address getaddrinfo returns until one binds and listens, with a backlog of 1024.
// SO_REUSEADDR allows rebinding a port that still has old connections in TIME_WAIT.
int HttpListener::bind(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  // Reads back the real port, so that port 0 returns the one the kernel chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  int actual = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  impl_->listenFd = fd;
  return actual;
}

bool HttpListener::run() {
  Impl& s = *impl_;
  // Fails when bind() never succeeded, or when stop() came before run().
  if (s.listenFd < 0 || s.stopping) return false;
  s.epollFd = epoll_create1(EPOLL_CLOEXEC);
  {
    std::lock_guard lock(s.mutex);
    // Created under the mutex because stop() reads wakeFd under it from another thread.
    s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  if (s.epollFd < 0 || s.wakeFd < 0) return false;
  s.watch(kListenKey, s.listenFd, EPOLLIN, EPOLL_CTL_ADD);
  s.watch(kWakeKey, s.wakeFd, EPOLLIN, EPOLL_CTL_ADD);
  for (int i = 0; i < std::max(1, s.limits.workerThreads); ++i) {
    s.workers.emplace_back([&s] { s.workerLoop(); });
  }
  // The connection budget follows the descriptor limit in force when serving starts.
  s.limits.maxConnections = listenerConnectionBudget(s.limits.maxConnections);
  s.serving = true;
  std::vector<epoll_event> events(256);
  int64_t lastSweep = steadyMs();
  while (!s.stopping) {
    // The 100 ms timeout keeps deadline sweeps and accept resumption going on a quiet server.
    // Events past 256 come on the next turn, since epoll is level-triggered here.
    int n = epoll_wait(s.epollFd, events.data(), static_cast<int>(events.size()), 100);
    int64_t now = steadyMs();
    for (int i = 0; i < n; ++i) {
      uint64_t key = events[i].data.u64;
      if (key == kListenKey) {
        s.acceptAll(now);
      } else if (key == kWakeKey) {
        // Reading resets the eventfd counter, so it stops reporting readable.
        uint64_t count = 0;
        (void)!::read(s.wakeFd, &count, sizeof count);
      } else {
        s.onEvent(key, events[i].events, now);
      }
    }
    // Answers are collected every turn, not only after a wake event.
    s.takeAnswers(now);
    if (now - lastSweep >= 100) {
      s.sweepDeadlines(now);
      lastSweep = now;
    }
    if (s.acceptPaused && now >= s.acceptResumeMs) {
      s.acceptPaused = false;
      s.watch(kListenKey, s.listenFd, EPOLLIN, EPOLL_CTL_MOD);
    }
  }
  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex, so no worker misses the notify between testing its condition and
    // waiting.
    s.stopping = true;
  }
  s.wake.notify_all();
  // Workers are joined before connections close; answers still in `done` are never sent.
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  std::vector<uint64_t> keys;
  for (const auto& entry : s.connections) keys.push_back(entry.first);
  for (uint64_t key : keys) s.closeConnection(key);
  ::close(s.epollFd);
  s.epollFd = -1;
  {
    // Closed under the mutex, so a concurrent stop() never writes to a closed or reused
    // descriptor.
    std::lock_guard lock(s.mutex);
    ::close(s.wakeFd);
    s.wakeFd = -1;
  }
  s.serving = false;
  return true;
}

// May be called from any thread. Writing to the eventfd makes epoll_wait return at once instead of
// at its timeout; before run(), wakeFd is -1 and only the flag is set.
void HttpListener::stop() {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  s.stopping = true;
  s.wake.notify_all();
  if (s.wakeFd >= 0) {
    uint64_t one = 1;
    (void)!::write(s.wakeFd, &one, sizeof one);
  }
}

bool HttpListener::running() const { return impl_->serving; }

}  // namespace tarvel::server
