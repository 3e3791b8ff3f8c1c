// The service's assembly and request entry point (see app.h).
#include "app.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "api/routes.h"
#include "http/http_listener.h"
#include "http/json_body.h"
#include "http/replies.h"
#include "http/router.h"
#include "security/crypto.h"
#include "storage/sqlite_store.h"
#include "time_text.h"
#include "web/static_site.h"

namespace tarvel::server {

// Owns every component of the service. Members are destroyed in reverse order of declaration, so
// the listener, whose handler calls back into the router, guard and site, is destroyed before any
// of them.
struct App::Parts {
  // Builds only the parts that need nothing but the settings. store, guard, services and listener
  // stay empty here; create() fills the first three and bind() the last. The per-address login
  // limit is four times the per-account one, so loginMaxAttempts 5 allows 20 tries from one
  // address.
  explicit Parts(const Settings& s)
      : settings(s),
        log(s.quietLog),
        mailer(s.mailDir),
        passwords(s.passwordCost),
        loginThrottle(s.loginMaxAttempts, s.throttleDecayS),
        // One address may be many people (an office behind one router): a looser limit there
        // stops spraying guesses over many accounts without locking colleagues out.
        addressThrottle(s.loginMaxAttempts * 4, s.throttleDecayS),
        mailThrottle(6, s.throttleDecayS),
        recipientThrottle(s.mailsPerRecipient, s.mailWindowS),
        senderThrottle(s.mailsPerAddress, s.mailWindowS),
        site(resolveWebRoot(s)) {}

  // The App's own copy of the settings; bind() may rewrite its port, and settings() returns this
  // copy.
  Settings settings;
  ServerLog log;
  // Null until create() opens the database, and it must be filled before guard and services are
  // built, since both take *store.
  std::unique_ptr<SqliteStore> store;
  Mailer mailer;
  PasswordHasher passwords;
  Throttle loginThrottle;
  Throttle addressThrottle;
  Throttle mailThrottle;
  Throttle recipientThrottle;
  Throttle senderThrottle;
  std::unique_ptr<Guard> guard;
  std::unique_ptr<Services> services;
  Router router;
  StaticSite site;
  // Created by bind(); until then run() returns false and stop() does nothing.
  std::unique_ptr<HttpListener> listener;
};

// The file is read and parsed whole. The top level may be a list, or an object whose "data" member
// holds the list. An object without "data" fails the list check below.
bool loadCatalogFile(const std::string& path, Store& store, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the catalog file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  JsonParseResult parsed = parseJson(text.str());
  if (!parsed.ok) {
    error = "the catalog file is not JSON: " + parsed.error;
    return false;
  }
  const Json* list = &parsed.value;
  if (list->is_object() && list->contains("data")) list = &(*list)["data"];
  // An object whose "data" is not a list ends here too.
  if (!list->is_array()) {
    error = "the catalog file must hold a list of entries";
    return false;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  // Every entry is checked before anything is written. One bad entry therefore leaves the stored
  // catalog as it was. An empty list still reaches replaceCatalog with no entries.
  for (const Json& entry : *list) {
    // entry.end() stands for "not found", so a non-object entry needs no separate lookup.
    auto slug = entry.is_object() ? entry.find("slug") : entry.end();
    if (!entry.is_object() || slug == entry.end() || !slug->is_string() ||
        !entry.contains("kind") || !entry["kind"].is_string()) {
      error = "every catalog entry needs a text slug and kind";
      return false;
    }
    // Each entry is kept whole, as its JSON text, under its slug.
    entries.emplace_back(slug->get<std::string>(), writeJson(entry));
  }
  store.replaceCatalog(entries);
  return true;
}

// The steps run in a fixed order: crypto, store, pruning, catalog, mail folder, then guard,
// services and routes, which take references to the earlier parts. Any failure returns null with
// error set, and the partly built Parts is destroyed with it.
std::unique_ptr<App> App::create(const Settings& settings, std::string& error) {
  if (!initCrypto()) {
    error = "libsodium could not be initialised";
    return nullptr;
  }
  auto parts = std::make_unique<Parts>(settings);
  parts->store = SqliteStore::open(settings.databasePath, error);
  if (!parts->store) {
    // `error` already holds the store's own message, so it becomes the tail of the fuller one.
    error = "cannot open the database " + settings.databasePath + ": " + error;
    return nullptr;
  }
  // History kept beyond its policy (by an older build, or while the service was down) goes now,
  // and what remains of older builds' plain versions is compressed.
  parts->store->pruneHistory(nowMs(), settings.historyDays);
  parts->store->compressPlainVersions();
  // An empty catalogFile path skips loading and keeps whatever catalog the store already holds.
  if (!settings.catalogFile.empty() &&
      !loadCatalogFile(settings.catalogFile, *parts->store, error)) {
    return nullptr;
  }
  if (!parts->mailer.prepare(error)) return nullptr;
  parts->guard = std::make_unique<Guard>(*parts->store, parts->settings);
  parts->services = std::make_unique<Services>(Services{
      parts->settings, *parts->store, *parts->guard, parts->mailer, parts->passwords,
      parts->loginThrottle, parts->addressThrottle, parts->mailThrottle, parts->recipientThrottle,
      parts->senderThrottle, parts->log});
  addAllRoutes(parts->router, *parts->services);
  // Plain new is used because the constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<App>(new App(std::move(parts)));
}

App::App(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// stop() ends the listener's loop, so the join that follows cannot wait forever on a background
// run.
App::~App() {
  stop();
  if (thread_.joinable()) thread_.join();
}

const Settings& App::settings() const { return parts_->settings; }

const std::string& App::webRoot() const { return parts_->site.root(); }

Store& App::store() { return *parts_->store; }

// Runs inside request handling, at most once per 600 s across all worker threads. Only the thread
// whose compare_exchange moves lastPruneS_ from the value it read does the pruning; others racing
// with it return. lastPruneS_ starts at 0, so the first API request prunes. After a prune at 5000
// s, the next one comes at the first request at or after 5600 s.
void App::pruneNowAndThen(int64_t nowS) {
  int64_t last = lastPruneS_.load();
  if (nowS - last < 600) return;
  if (!lastPruneS_.compare_exchange_strong(last, nowS)) return;
  parts_->store->pruneExpired(nowS);
  parts_->store->pruneHistory(nowS * 1000, parts_->settings.historyDays);
}

HttpResponse App::handleApi(const HttpRequest& request) {
  RouteMatch match = parts_->router.match(request.method, request.path);
  // pathKnown separates a path served under another method (405) from an unknown path (404).
  if (!match.route) {
    return match.pathKnown ? errorReply(405, "Method not allowed.") : errorReply(404, "Not found.");
  }
  const Route& route = *match.route;
  // Each route has its own body limit, tighter than the listener's global one, which only has to
  // admit the largest route.
  if (request.body.size() > route.maxBody) {
    return errorReply(413, "The request body is too large.");
  }
  RequestContext context(request);
  context.params = std::move(match.params);
  context.nowMs = nowMs();
  // nowS is taken from nowMs, so both describe the same instant.
  context.nowS = context.nowMs / 1000;
  HttpResponse response;
  try {
    // Pruning is inside the try, so a store failure here becomes a 500 and not a lost connection.
    pruneNowAndThen(context.nowS);
    if (std::optional<HttpResponse> refusal = parts_->guard->admit(route, context)) {
      response = std::move(*refusal);
    } else if (route.documentBody) {
      DocumentBody split = splitDocumentBody(request.body);
      // An empty body is accepted for document routes, even though its split is not ok.
      if (!request.body.empty() && !split.ok) {
        response = errorReply(400, "The request body must be a JSON object.");
      } else {
        context.body = std::move(split.fields);
        if (split.hasDocument) context.rawDocument = split.document;
        response = route.handler(context);
      }
    } else if (route.formBody) {
      FormData form = readFormData(request.header("content-type"), request.body);
      if (!form.ok) {
        response = errorReply(400, form.error);
      } else {
        context.form = std::move(form.parts);
        response = route.handler(context);
      }
    } else if (!request.body.empty() && request.method != "GET" && request.method != "HEAD") {
      JsonParseResult parsed = parseJson(request.body);
      if (!parsed.ok || !parsed.value.is_object()) {
        response = errorReply(400, "The request body must be a JSON object.");
      } else {
        context.body = std::move(parsed.value);
        response = route.handler(context);
      }
    } else {
      response = route.handler(context);
    }
  } catch (const std::exception& e) {
    parts_->log.error(std::string("request failed: ") + e.what());
    response = errorReply(500, "Server error.");
    // Headers a handler set before it threw, such as cookies, must not go out with the 500.
    context.replyHeaders.clear();
  }
  // Added last, so headers set during the request also reach refusals from the guard. push_back
  // lets a name appear more than once.
  for (auto& header : context.replyHeaders) response.headers.push_back(std::move(header));
  return response;
}

HttpResponse App::handle(const HttpRequest& request) {
  auto started = std::chrono::steady_clock::now();
  // rfind(prefix, 0) == 0 is a prefix test: "/api/x" and "/api" go to the API, while "/apiary"
  // goes to the static site.
  bool api = request.path.rfind("/api/", 0) == 0 || request.path == "/api" ||
             request.path.rfind("/sanctum/", 0) == 0;
  HttpResponse response = api ? handleApi(request) : parts_->site.serve(request);
  // These headers go on every answer, whether it came from the API or from the static site.
  response.setHeader("X-Content-Type-Options", "nosniff");
  // No page of this origin may be framed by another site (clickjacking); the older header for
  // browsers that do not read frame-ancestors.
  response.setHeader("X-Frame-Options", "DENY");
  response.setHeader("Content-Security-Policy", "frame-ancestors 'none'");
  // Only API answers get the default, and only when the route chose no Cache-Control of its own.
  if (api && response.header("Cache-Control").empty()) {
    // Answers carry private data: no shared or browser cache may keep them. The few that may be
    // kept (images under an address that changes with them) say so themselves.
    response.setHeader("Cache-Control", "no-store");
  }
  // The time covers routing, handling and the added headers, measured on the steady clock.
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                  .count();
  parts_->log.request(request.method, request.path, response.status, ms);
  return response;
}

int App::bind() {
  ListenerLimits limits = parts_->settings.listener;
  // The listener must admit the largest body any route takes. handleApi then applies each route's
  // own smaller limit.
  limits.maxBodyBytes = std::max(kDocumentBodyLimit, panelPhotoBodyLimit(parts_->settings));
  // The handler captures `this`. The listener lives in Parts, which this App owns, so it cannot
  // outlive the App it calls.
  parts_->listener = std::make_unique<HttpListener>(
      [this](const HttpRequest& r) { return handle(r); }, limits);
  port_ = parts_->listener->bind(parts_->settings.listenAddress, parts_->settings.port);
  // Only when a free port was asked for and no public URL names one: then the chosen port is
  // written back into the settings.
  if (port_ > 0 && parts_->settings.port == 0 && parts_->settings.publicUrl.empty()) {
    // Mailed links must name the port actually in use.
    parts_->settings.port = port_;
  }
  return port_;
}

// False when bind() was never called or the listener could not start.
bool App::run() { return parts_->listener && parts_->listener->run(); }

bool App::runInBackground() {
  if (!parts_->listener) return false;
  // Shared with the thread, so the wait below also ends when run() returns false at once.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, finished] {
    parts_->listener->run();
    *finished = true;
  });
  // The socket is bound and listening already, so connections made now wait in the kernel's
  // queue; waiting for the accept loop only keeps an early stop() from being missed.
  while (!parts_->listener->running() && !*finished) {
    // Polls every millisecond until the loop reports serving or the thread has already finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Returns false when run() ended without ever serving.
  return parts_->listener->running();
}

void App::stop() {
  // Does nothing before bind(), when there is no listener yet.
  if (parts_ && parts_->listener) parts_->listener->stop();
}

}  // namespace tarvel::server
