// Load benchmark of project saves: 8 clients save one 200 kB project 1,000 times in all over
// loopback, each with If-Match and, on 409, a refetch and another try on its revision, as the web
// client's autosave and its "overwrite with mine" do. Reports saves per second and latency percentiles, then checks that every
// acknowledged save is stored under the revision it was acknowledged with, in order, none lost.
// With a third argument, that many slow clients meanwhile trickle request headers, one line a
// second, reconnecting whenever the service drops them. With a fourth argument `own`, each client
// saves a project of its own (no conflicts: the service's own speed, as a team working on
// different projects meets it).
#include <sodium.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app.h"
#include "http/json_body.h"
#include "http_client.h"
#include "storage/store.h"

using namespace tarvel;
using namespace tarvel::server;
using namespace tarvel::server::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Defaults; the command line may name others: server_save_bench [clients] [saves].
int kClients = 8;
int kSaves = 1000;
constexpr double kTimeLimitS = 600;  // the run gives up (and fails) after this long
constexpr std::size_t kDocumentBytes = 200 * 1024;

// A board of about 200 kB: rails full of devices with the fields a real document carries.
Json makeDocument() {
  Json doc = Json::object();
  doc["schemaVersion"] = 1;
  doc["meta"] = {{"name", "Bench board"}, {"projectType", "house"}, {"marker", Json::object()}};
  doc["sources"] = Json::array();
  Json rails = Json::array();
  int n = 0;
  while (writeJson(doc).size() + writeJson(rails).size() < kDocumentBytes) {
    Json devices = Json::array();
    for (int i = 0; i < 12; ++i, ++n) {
      devices.push_back({{"id", "qf" + std::to_string(n)},
                         {"catalogRef", "breaker.c16.1p"},
                         {"position", i},
                         {"label", "Group " + std::to_string(n)},
                         {"spec", {{"kind", "breaker"}, {"poles", "1P"}, {"ratedA", 16}, {"curve", "C"},
                                   {"breakingKa", 6}, {"widthModules", 1}}},
                         {"state", "on"}});
    }
    std::string railId = "r";
    railId += std::to_string(rails.size() + 1);
    rails.push_back({{"id", railId}, {"modules", 18}, {"devices", devices}});
  }
  doc["panel"] = {{"rails", rails}};
  return doc;
}

// "7" with its quotes, as an entity tag. (Built by appending: GCC 12 warns falsely on
// "\"" + text + "\"" at -O3.)
std::string quoted(int64_t revision) {
  std::string out(1, '"');
  out += std::to_string(revision);
  out.push_back('"');
  return out;
}

// The revision in a project answer ({"data":{...,"revision":7,...}}), read without building a tree
// of its document: the benchmark's clients share the service's two cores and should spend as
// little of them as a browser elsewhere would.
std::optional<int64_t> revisionOf(const std::string& answer) {
  std::vector<std::pair<std::string, std::string_view>> outer;
  std::vector<std::pair<std::string, std::string_view>> data;
  if (!objectMembers(answer, outer)) return std::nullopt;
  for (const auto& [name, value] : outer) {
    if (name != "data" || !objectMembers(value, data)) continue;
    for (const auto& [field, text] : data) {
      if (field == "revision") return std::atoll(std::string(text).c_str());
    }
  }
  return std::nullopt;
}

struct Acknowledged {
  int client = 0;
  int seq = 0;
  int64_t revision = 0;
};

// One slow client: sends a request head a line at a time and never finishes it.
void trickleHeaders(int port, const std::atomic<bool>& stop, std::atomic<long>& dropped) {
  while (!stop) {
    int fd = connectLoopback(port);
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    std::string start = "GET /api/features HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    bool open = ::send(fd, start.data(), start.size(), MSG_NOSIGNAL) > 0;
    while (open && !stop) {
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const char line[] = "X-Slow: 1\r\n";
      char c;
      open = ::send(fd, line, sizeof line - 1, MSG_NOSIGNAL) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) < 0;
    }
    if (!open) ++dropped;
    ::close(fd);
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kClients = std::max(1, std::min(64, std::atoi(argv[1])));
  if (argc > 2) kSaves = std::max(1, std::min(100000, std::atoi(argv[2])));
  int slowClients = argc > 3 ? std::max(0, std::min(500, std::atoi(argv[3]))) : 0;
  const bool ownProjects = argc > 4 && std::string(argv[4]) == "own";
  std::string dir = (std::filesystem::temp_directory_path() / "tarvel-save-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  Settings s;
  s.port = 0;
  s.databasePath = dir + "/tarvel.sqlite";
  s.mailDir = dir + "/mail";
  s.webRoot = dir + "/web";
  s.quietLog = true;
  s.versionCoalesceS = 0;  // every save its own version, so each can be checked
  s.passwordCost.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
  s.passwordCost.memLimit = crypto_pwhash_MEMLIMIT_MIN;
  std::string error;
  std::unique_ptr<App> app = App::create(s, error);
  if (!app || app->bind() <= 0 || !app->runInBackground()) {
    std::fprintf(stderr, "the service did not start: %s\n", error.c_str());
    return 1;
  }
  const int port = app->port();

  ApiClient setup("127.0.0.1", port);
  setup.fetchXsrf();
  ClientResponse reg = setup.post("/api/auth/register", {{"name", "Bench"}, {"email", "bench@example.com"},
                                                         {"password", "bench password"},
                                                         {"password_confirmation", "bench password"}});
  std::string org = reg.json()["data"]["organizations"][0]["slug"].get<std::string>();
  const std::string base = "/api/orgs/" + org + "/projects";
  Json document = makeDocument();
  ClientResponse created = setup.post(base, {{"document", document}, {"schema_version", 1}});
  if (created.status != 201) {
    std::fprintf(stderr, "create failed: %d %s\n", created.status, created.body.substr(0, 200).c_str());
    return 1;
  }
  std::vector<std::string> ids = {created.json()["data"]["id"].get<std::string>()};
  for (int c = 1; ownProjects && c < kClients; ++c) {
    ClientResponse another = setup.post(base, {{"document", document}, {"schema_version", 1}});
    if (another.status != 201) {
      std::fprintf(stderr, "create failed: %d %s\n", another.status, another.body.substr(0, 200).c_str());
      return 1;
    }
    ids.push_back(another.json()["data"]["id"].get<std::string>());
  }
  const std::string id = ids[0];

  std::atomic<bool> stopSlow{false};
  std::atomic<long> slowDropped{0};
  std::vector<std::thread> slow;
  for (int i = 0; i < slowClients; ++i) {
    slow.emplace_back([&] { trickleHeaders(port, stopSlow, slowDropped); });
  }
  // Let every slow client hold its connection before the saves start.
  if (slowClients > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  std::atomic<int> claimed{0};
  std::atomic<bool> giveUp{false};
  std::atomic<long> conflicts{0};
  std::atomic<long> failures{0};
  std::mutex mutex;
  std::vector<Acknowledged> acknowledged;
  std::vector<double> putMs;   // each successful PUT's round trip
  std::vector<double> saveMs;  // from the first try to the acknowledgement, with any refetches

  auto started = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      ApiClient client("127.0.0.1", port);
      const std::string path = base + "/" + ids[ownProjects ? c : 0];
      client.cookies = setup.cookies;
      client.keepAlive = true;
      // The body is written once around the marker, the one part that changes from save to save.
      Json marked = document;
      marked["meta"]["marker"] = "@marker@";
      const std::string text = "{\"schema_version\":1,\"document\":" + writeJson(marked) + "}";
      const std::size_t at = text.find("\"@marker@\"");
      const std::string before = text.substr(0, at);
      const std::string after = text.substr(at + std::string("\"@marker@\"").size());
      int64_t revision = 1;
      int seq = 0;
      while (!giveUp && claimed.fetch_add(1) < kSaves) {
        ++seq;
        auto saveStarted = Clock::now();
        const std::string body =
            before + "{\"client\":" + std::to_string(c) + ",\"seq\":" + std::to_string(seq) + "}" + after;
        for (;;) {
          if (std::chrono::duration<double>(Clock::now() - started).count() > kTimeLimitS) {
            giveUp = true;
            break;
          }
          auto putStarted = Clock::now();
          ClientResponse r = client.send("PUT", path, body, {{"If-Match", quoted(revision)}});
          auto putEnded = Clock::now();
          if (r.status == 200) {
            revision = revisionOf(r.body).value_or(0);
            std::lock_guard lock(mutex);
            acknowledged.push_back({c, seq, revision});
            putMs.push_back(std::chrono::duration<double, std::milli>(putEnded - putStarted).count());
            saveMs.push_back(std::chrono::duration<double, std::milli>(putEnded - saveStarted).count());
            break;
          }
          if (r.status == 409) {
            ++conflicts;
            // Fetch theirs, then overwrite it with ours on its revision, as the conflict dialog's
            // "overwrite with mine" does.
            ClientResponse fresh = client.get(path);
            std::optional<int64_t> current = fresh.status == 200 ? revisionOf(fresh.body) : std::nullopt;
            if (!current) {
              ++failures;
              continue;
            }
            revision = *current;
            continue;
          }
          ++failures;
          std::fprintf(stderr, "save failed: %d %s\n", r.status, r.body.substr(0, 200).c_str());
          giveUp = true;
          break;
        }
      }
    });
  }
  for (std::thread& t : clients) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  stopSlow = true;
  for (std::thread& t : slow) t.join();

  bool ok = !giveUp && failures == 0 && acknowledged.size() == static_cast<std::size_t>(kSaves);
  Store& store = app->store();
  if (ownProjects) {
    // Each client's project holds its saves, in order, each under the revision acknowledged.
    for (int c = 0; c < kClients; ++c) {
      std::vector<Acknowledged> mine;
      for (const Acknowledged& a : acknowledged) {
        if (a.client == c) mine.push_back(a);
      }
      std::sort(mine.begin(), mine.end(), [](const Acknowledged& a, const Acknowledged& b) { return a.seq < b.seq; });
      for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i].revision != static_cast<int64_t>(i) + 2) ok = false;
      }
      std::optional<int64_t> last = store.projectRevision(ids[c]);
      if (!last || *last != static_cast<int64_t>(mine.size()) + 1) ok = false;
    }
  } else {
  // Every acknowledged revision once, 2 to 1001, and each client's saves in rising order.
  std::map<int64_t, Acknowledged> byRevision;
  for (const Acknowledged& a : acknowledged) {
    if (!byRevision.emplace(a.revision, a).second) {
      std::fprintf(stderr, "revision %lld acknowledged twice\n", static_cast<long long>(a.revision));
      ok = false;
    }
  }
  if (!byRevision.empty() &&
      (byRevision.begin()->first != 2 || byRevision.rbegin()->first != kSaves + 1)) {
    std::fprintf(stderr, "acknowledged revisions do not run from 2 to %d\n", kSaves + 1);
    ok = false;
  }
  std::map<int, int64_t> lastOfClient;
  std::map<int, int> lastSeqOfClient;
  for (const auto& [revision, a] : byRevision) {
    if (lastSeqOfClient.count(a.client) && a.seq <= lastSeqOfClient[a.client]) {
      std::fprintf(stderr, "client %d: save %d stored after save %d\n", a.client, a.seq, lastSeqOfClient[a.client]);
      ok = false;
    }
    lastSeqOfClient[a.client] = a.seq;
  }
  // The store holds, under each revision, exactly the document acknowledged with it.
  VersionList versions = store.listVersions(id, "", kSaves * 2);
  if (versions.versions.size() != static_cast<std::size_t>(kSaves + 1)) {
    std::fprintf(stderr, "%zu versions stored, %d expected\n", versions.versions.size(), kSaves + 1);
    ok = false;
  }
  int mismatched = 0;
  for (const VersionRecord& v : versions.versions) {
    if (v.revision == 1) continue;
    auto it = byRevision.find(v.revision);
    std::optional<VersionRecord> full = store.findVersion(id, v.id);
    JsonParseResult parsed = full ? parseJson(full->document) : JsonParseResult{};
    if (it == byRevision.end() || !parsed.ok ||
        parsed.value["meta"]["marker"]["client"] != it->second.client ||
        parsed.value["meta"]["marker"]["seq"] != it->second.seq) {
      ++mismatched;
    }
  }
  if (mismatched) {
    std::fprintf(stderr, "%d stored versions differ from their acknowledged save\n", mismatched);
    ok = false;
  }
  std::optional<int64_t> finalRevision = store.projectRevision(id);
  if (!finalRevision || *finalRevision != kSaves + 1) ok = false;
  }

  std::printf("project document: %zu bytes, %d clients on %s, %zu saves acknowledged in %.2f s\n",
              writeJson(document).size(), kClients, ownProjects ? "a project each" : "one project",
              acknowledged.size(), seconds);
  std::printf("saves per second: %.1f\n", static_cast<double>(acknowledged.size()) / seconds);
  std::printf("successful PUT round trip: p50 %.1f ms, p99 %.1f ms\n", percentile(putMs, 0.5),
              percentile(putMs, 0.99));
  std::printf("save including 409 refetches: p50 %.1f ms, p99 %.1f ms\n", percentile(saveMs, 0.5),
              percentile(saveMs, 0.99));
  std::printf("conflicts answered 409: %ld; other failures: %ld\n", conflicts.load(), failures.load());
  if (slowClients > 0) {
    std::printf("slow clients trickling headers: %d (dropped by the service %ld times)\n", slowClients,
                slowDropped.load());
  }
  std::printf("order and completeness check: %s\n", ok ? "passed" : "FAILED");

  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
