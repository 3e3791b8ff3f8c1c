// The service's settings: where it listens, where it keeps its data and the client, and the
// limits of its security rules. Read from command-line flags over environment variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "http/http_listener.h"

namespace tarvel::server {

// Cost of the argon2id password hash. The default is libsodium's interactive profile; tests
// and benchmarks may lower it, the command line cannot.
struct PasswordCost {
  unsigned long long opsLimit = 0;  // 0: libsodium's interactive defaults
  std::size_t memLimit = 0;
};

struct Settings {
  std::string listenAddress = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  std::string databasePath = "data/tarvel.sqlite";
  std::string mailDir = "data/mail";
  std::string webRoot;     // empty: web/dist of the working folder, else of the source tree
  std::string publicUrl;   // base of links in mails; empty: http://<listen>:<port>
  bool secureCookies = false;
  std::string catalogFile;  // optional JSON list of catalog entries loaded at start
  std::map<std::string, bool> features = {
      {"floor_plan", true}, {"energy_lab", true}, {"photo_import", false},
      {"community_templates", true}};

  // Project history: versions saved within this many days are listed, older ones counted as hidden.
  int historyDays = 30;
  // Saves by the same person within this many seconds update the newest version instead of adding
  // one, so that autosave every half second does not bury the history. 0 keeps every save.
  int versionCoalesceS = 300;

  // Largest panel photo kept, in bytes (the client sends at most 1600 px at JPEG quality 0.85,
  // well under 1 MB; the margin is for cameras' own files).
  int photoMaxBytes = 4 * 1024 * 1024;

  int loginMaxAttempts = 5;
  int throttleDecayS = 60;
  int sessionIdleMinutes = 120;
  int rememberDays = 30;
  bool quietLog = false;  // no request lines (tests)

  // Worker threads and what a connection may take: deadlines, connections per address. The body
  // limit is the service's own (set when it binds), not a setting.
  ListenerLimits listener;

  // Mails the service sends on anyone's request (registration, hand-offs, password resets): each
  // recipient may receive `mailsPerRecipient` and each asking address cause `mailsPerAddress`
  // within `mailWindowS`. The window is long: a limit per minute would still let one client
  // bury a mailbox under hundreds of mails an hour.
  int mailsPerRecipient = 6;
  int mailsPerAddress = 20;
  int mailWindowS = 3600;

  PasswordCost passwordCost;

  // The address links in mails point at.
  std::string linkBase() const;
  // Cookies are Secure when configured so or when the public address is https.
  bool cookiesSecure() const;
};

struct SettingsResult {
  bool ok = false;
  bool help = false;
  std::string error;
  Settings settings;
};

// Environment (TARVEL_LISTEN, TARVEL_PORT, TARVEL_DB, TARVEL_MAIL_DIR, TARVEL_WEB_ROOT,
// TARVEL_PUBLIC_URL, TARVEL_SECURE_COOKIES, TARVEL_CATALOG, TARVEL_FEATURES,
// TARVEL_HISTORY_DAYS, TARVEL_PHOTO_MAX_BYTES, TARVEL_VERSION_WINDOW) first, then the flags.
SettingsResult readSettings(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env);

std::string settingsUsage();

// The web root to serve: the setting, else web/dist under the working folder when it exists,
// else web/dist under the source tree the binary was built from.
std::string resolveWebRoot(const Settings& settings);

}  // namespace tarvel::server
