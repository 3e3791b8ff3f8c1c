// The host's settings: fixed product values, values chosen when the host is built, and the few that
// a launch may override (service address, analytics, instance name).
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tarvel::host {

struct HostSettings {
  QString productName = QStringLiteral("Tarvel");
  QString version = QStringLiteral("1.6.0");
  QString identifier;  // reverse-domain identifier; also the credential store's service name

  QString mainWindowLabel = QStringLiteral("main");
  QString mainWindowContent = QStringLiteral("index.html");
  QString mainWindowTitle = QStringLiteral("Tarvel");
  QSize mainWindowSize{1440, 900};
  QSize mainWindowMinimumSize{960, 640};

  QStringList deepLinkSchemes{QStringLiteral("tarvel")};

  QUrl serviceUrl;           // the online service's base address (no trailing slash)
  QUrl analyticsUrl;         // the analytics service; analytics stay off unless it and the site id are set
  QString analyticsSiteId;
  QString analyticsHostname; // the name that marks the desktop build in analytics

  QUrl updateSiteUrl;        // the product's site; the update feed is its /desktop/latest.json
  QString updatePublicKey;   // minisign public key (base64 of the two-line key file)

  QString instanceName;      // the single-instance channel; one per user session by default
  QString dataDir;           // web-view storage; empty: the user's application data folder
  bool offTheRecord = false; // keep the web view's storage in memory only (tests)

  QUrl devServerUrl;         // development builds only: load the client from this server

  bool analyticsEnabled() const { return analyticsUrl.isValid() && !analyticsSiteId.isEmpty(); }
  QUrl updateFeedUrl() const;
};

// What a launch asked for besides the settings.
struct LaunchOptions {
  HostSettings settings;
  QStringList arguments;     // program path followed by the arguments that are not host options
  QStringList settingOptions; // the setting options as given (--service URL ...), for the desktop entry
  bool installDesktopEntry = false;
  bool showHelp = false;
  bool showVersion = false;
  QString screenshotPath;    // grab the main window into this PNG once the page has loaded, then quit
  QString error;             // a malformed option
};

// Built-in defaults (from the build configuration), then the environment, then the command line.
// Host options are taken out of the argument list, so the deep-link rule sees only the rest.
LaunchOptions parseLaunch(const QStringList& arguments);

QString usageText();

}  // namespace tarvel::host
