// tarvel-server: starts the online service with settings from flags and the environment, and
// reviews community template submissions from the command line.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "security/crypto.h"
#include "storage/sqlite_store.h"

extern char** environ;

namespace {

using namespace tarvel::server;

std::map<std::string, std::string> environment() {
  std::map<std::string, std::string> out;
  // Each entry is NAME=VALUE, split at the first '='. Values may therefore hold '=', entries
  // without one are skipped, and emplace keeps the first of any duplicate names.
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) out.emplace(std::string(*e, static_cast<std::size_t>(eq - *e)), std::string(eq + 1));
  }
  return out;
}

// tarvel-server templates list | approve SLUG | reject SLUG REASON | withdraw SLUG
int reviewTemplates(std::vector<std::string> args) {
  std::vector<std::string> rest;
  std::vector<std::string> flags;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Any argument starting with "--" is a flag, and without an '=' it takes the next argument as
    // its value. So "--database x.db approve a" gives flags "--database" and "x.db", and rest
    // "approve" and "a".
    if (args[i].rfind("--", 0) == 0) {
      flags.push_back(args[i]);
      if (args[i].find('=') == std::string::npos && i + 1 < args.size()) flags.push_back(args[++i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  SettingsResult read = readSettings(flags, environment());
  // With no verb, or when the settings fail, the settings error is printed if there is one (else
  // the usage), and the exit code is 2.
  if (!read.ok || rest.empty()) {
    std::cerr << (read.error.empty() ? settingsUsage() : read.error + "\n");
    return 2;
  }
  // Runs before the store is opened and before any other crypto call.
  initCrypto();
  std::string error;
  auto store = SqliteStore::open(read.settings.databasePath, error);
  if (!store) {
    std::cerr << "cannot open the database: " << error << "\n";
    return 1;
  }
  const std::string& verb = rest[0];
  if (verb == "list") {
    for (const auto& t : store->templatesWithStatus("pending")) {
      std::cout << t.slug << "\t" << t.name << "\t" << t.authorName << "\t" << t.createdAt << "\n";
    }
    return 0;
  }
  if (rest.size() < 2) {
    std::cerr << settingsUsage();
    return 2;
  }
  // An unknown verb leaves ok false, so it reaches the same message as a slug the store does not
  // know.
  bool ok = false;
  if (verb == "approve") ok = store->setTemplateStatus(rest[1], "approved", std::nullopt);
  if (verb == "withdraw") ok = store->setTemplateStatus(rest[1], "withdrawn", std::nullopt);
  if (verb == "reject") {
    // A missing or empty reason is passed on as no reason at all.
    std::string reason = rest.size() > 2 ? rest[2] : "";
    ok = store->setTemplateStatus(rest[1], "rejected",
                                  reason.empty() ? std::nullopt : std::optional<std::string>(reason));
  }
  if (!ok) {
    std::cerr << "no template " << rest[1] << " (or unknown action " << verb << ")\n";
    return 1;
  }
  return 0;
}

// Each connection is a descriptor: the service may use as many as the system grants it rather
// than the smaller default a shell hands down (the listener sizes its connection budget by it).
void raiseDescriptorLimit() {
  rlimit limit{};
  // Nothing changes when the limits cannot be read or when the soft limit already equals the hard
  // one.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  // The soft limit rises to the hard limit, but no higher than 1,048,576 (1 << 20).
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1 << 20);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  // A first argument of "templates" switches to review mode, and everything after it goes to
  // reviewTemplates.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "templates") {
    return reviewTemplates(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  SettingsResult read = readSettings(args, environment());
  if (read.help) {
    std::cout << settingsUsage();
    return 0;
  }
  if (!read.ok) {
    std::cerr << "tarvel-server: " << read.error << "\n" << settingsUsage();
    return 2;
  }

  // Signals are taken by one waiting thread, so stopping runs outside a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The signals are blocked here, before any thread starts, so every later thread inherits the
  // mask. SIGINT and SIGTERM then stay pending until sigwait in the stopper takes them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, a write to a connection the peer has closed fails with an error instead
  // of ending the process.
  signal(SIGPIPE, SIG_IGN);
  raiseDescriptorLimit();

  std::string error;
  std::unique_ptr<App> app = App::create(read.settings, error);
  if (!app) {
    std::cerr << "tarvel-server: " << error << "\n";
    return 1;
  }
  int port = app->bind();
  if (port <= 0) {
    std::cerr << "tarvel-server: cannot listen on " << read.settings.listenAddress << ":"
              << read.settings.port << "\n";
    return 1;
  }
  // The thread holds app by reference. It waits for the first stop signal and then calls stop() on
  // the running app.
  std::thread stopper([&app, stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    app->stop();
  });
  stopper.detach();

  // The port shown is the one bind() returned, not necessarily the configured one.
  std::cout << "Tarvel service on http://" << read.settings.listenAddress << ":" << port << "/\n"
            << "  database " << read.settings.databasePath << ", mail to " << read.settings.mailDir
            << "/, web client from "
            << (app->webRoot().empty() ? std::string("(not built)") : app->webRoot()) << std::endl;
  app->run();
  return 0;
}
