// Builds the host's settings from the build configuration, the environment and the command line.
#include "app/host_settings.h"

#include "host_build_config.h"

#include <QDir>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarvel::host {

namespace {

// Example: identifier "id" for the user with uid 1000 gives "id-1000" on Unix; elsewhere the
// USERNAME variable takes the uid's place.
QString defaultInstanceName(const QString& identifier) {
  // One instance per user session: the user's id keeps two users on one machine apart.
#ifdef Q_OS_UNIX
  return identifier + QStringLiteral("-") + QString::number(getuid());
#else
  return identifier + QStringLiteral("-") + qEnvironmentVariable("USERNAME");
#endif
}

QUrl baseUrl(const QString& text) {
  QString trimmed = text.trimmed();
  while (trimmed.endsWith(u'/')) trimmed.chop(1);
  return QUrl(trimmed, QUrl::StrictMode);
}

bool validBase(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") ||
                           url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

QUrl HostSettings::updateFeedUrl() const {
  if (!updateSiteUrl.isValid()) return {};
  QUrl feed = updateSiteUrl;
  feed.setPath(feed.path() + QStringLiteral("/desktop/latest.json"));
  return feed;
}

LaunchOptions parseLaunch(const QStringList& arguments) {
  LaunchOptions launch;
  HostSettings& s = launch.settings;
  // Build-configuration defaults are set first, so the environment and then the command line below
  // can override them.
  s.identifier = QStringLiteral(TARVEL_DESKTOP_IDENTIFIER);
  s.serviceUrl = baseUrl(QStringLiteral(TARVEL_DESKTOP_SERVICE_URL));
  s.analyticsUrl = baseUrl(QStringLiteral(TARVEL_DESKTOP_ANALYTICS_URL));
  s.analyticsSiteId = QStringLiteral(TARVEL_DESKTOP_ANALYTICS_SITE_ID);
  s.analyticsHostname = QStringLiteral(TARVEL_DESKTOP_ANALYTICS_HOSTNAME);
  s.updateSiteUrl = baseUrl(QStringLiteral(TARVEL_DESKTOP_UPDATE_SITE));
  s.updatePublicKey = QStringLiteral(TARVEL_DESKTOP_UPDATE_PUBLIC_KEY);
#ifdef TARVEL_DESKTOP_DEV_SERVER
  s.devServerUrl = QUrl(QStringLiteral(TARVEL_DESKTOP_DEV_SERVER));
#endif

  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  auto fromEnv = [&](const char* name, auto apply) {
    const QString value = env.value(QString::fromLatin1(name));
    if (!value.isEmpty()) apply(value);
  };
  QString serviceText, analyticsText;
  // Both addresses are only collected as text here, so a command-line value can replace them
  // before the single parse and check after the loop; empty variables are skipped by fromEnv.
  fromEnv("TARVEL_SERVICE_URL", [&](const QString& v) { serviceText = v; });
  fromEnv("TARVEL_ANALYTICS_URL", [&](const QString& v) { analyticsText = v; });
  fromEnv("TARVEL_ANALYTICS_SITE_ID", [&](const QString& v) { s.analyticsSiteId = v; });
  fromEnv("TARVEL_ANALYTICS_HOSTNAME", [&](const QString& v) { s.analyticsHostname = v; });

  QString instance;
  QStringList rest;
  // The program path always stays first in rest; an empty argument list leaves one empty string
  // there.
  rest << (arguments.isEmpty() ? QString() : arguments.first());
  for (int i = 1; i < arguments.size(); ++i) {
    const QString arg = arguments[i];
    // Accepts "--name=value" and "--name value", the latter consuming the next argument by
    // advancing i; a trailing bare option sets an error but still counts as taken, so it never
    // reaches rest.
    auto takeValue = [&](const QString& name, QString& out) {
      if (arg.startsWith(name + u'=')) {
        out = arg.mid(name.size() + 1);
      } else if (arg == name) {
        if (i + 1 >= arguments.size()) {
          launch.error = name + QStringLiteral(" needs a value");
          return true;
        }
        out = arguments[++i];
      } else {
        return false;
      }
      // Every value option except --screenshot is recorded with its value, in the order given.
      if (name != QLatin1String("--screenshot")) launch.settingOptions << name << out;
      return true;
    };
    QString dataDir;
    if (takeValue(QStringLiteral("--service"), serviceText) ||
        takeValue(QStringLiteral("--analytics-url"), analyticsText) ||
        takeValue(QStringLiteral("--analytics-site-id"), s.analyticsSiteId) ||
        takeValue(QStringLiteral("--analytics-hostname"), s.analyticsHostname) ||
        takeValue(QStringLiteral("--instance"), instance) ||
        takeValue(QStringLiteral("--screenshot"), launch.screenshotPath))
      continue;
    // The value is made absolute against the current folder, and the recorded copy is overwritten
    // with it, so the recorded option no longer depends on where the launch ran.
    if (takeValue(QStringLiteral("--data-dir"), dataDir)) {
      s.dataDir = QDir(dataDir).absolutePath();
      launch.settingOptions.last() = s.dataDir;
      continue;
    }
    // Any argument that is none of the host's options, including unknown ones, is kept in rest.
    if (arg == QLatin1String("--install-desktop-entry")) {
      launch.installDesktopEntry = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      launch.showHelp = true;
    } else if (arg == QLatin1String("--version")) {
      launch.showVersion = true;
    } else {
      rest << arg;
    }
  }
  // An error is set only if none was found earlier, so the first problem is the one reported; the
  // rejected address stays in the settings.
  if (!serviceText.isEmpty()) {
    s.serviceUrl = baseUrl(serviceText);
    if (!validBase(s.serviceUrl) && launch.error.isEmpty())
      launch.error = QStringLiteral("--service needs an http or https address, not ") + serviceText;
  }
  if (!analyticsText.isEmpty()) {
    s.analyticsUrl = baseUrl(analyticsText);
    if (!validBase(s.analyticsUrl) && launch.error.isEmpty())
      launch.error = QStringLiteral("--analytics-url needs an http or https address, not ") + analyticsText;
  }
  // An explicit --instance name wins over the per-user default.
  s.instanceName = instance.isEmpty() ? defaultInstanceName(s.identifier) : instance;
  launch.arguments = rest;
  return launch;
}

QString usageText() {
  return QStringLiteral(
      "Usage: tarvel-desktop [options] [tarvel:address]\n"
      "\n"
      "  --service URL             the online service's base address (TARVEL_SERVICE_URL)\n"
      "  --analytics-url URL       the analytics service; analytics stay off without it\n"
      "                            and a site id (TARVEL_ANALYTICS_URL)\n"
      "  --analytics-site-id ID    the analytics site identifier (TARVEL_ANALYTICS_SITE_ID)\n"
      "  --analytics-hostname NAME the name that marks the desktop build (TARVEL_ANALYTICS_HOSTNAME)\n"
      "  --data-dir DIR            where the web view keeps its storage\n"
      "  --instance NAME           run as a separate single instance under this name\n"
      "  --install-desktop-entry   register the program and the tarvel: scheme for this user\n"
      "  --screenshot FILE         save a picture of the window once the page has loaded, then quit\n"
      "  --version                 print the version\n");
}

}  // namespace tarvel::host
