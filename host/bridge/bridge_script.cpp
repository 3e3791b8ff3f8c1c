// Assembles the injected bridge script from its template, the web channel client and the settings
// the page may know.
#include "bridge/bridge_script.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvel::host::bridge {

namespace {

// Reads a built-in Qt resource; a missing one ends the program, since the script cannot be
// assembled without it.
QString resourceText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing built-in resource %s", qPrintable(path));
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QWebEngineScript bridgeScript(const HostSettings& settings, const QUrl& ownOrigin,
                              const QString& windowLabel) {
  QJsonObject pageSettings{
      {QStringLiteral("productName"), settings.productName},
      {QStringLiteral("version"), settings.version},
      {QStringLiteral("identifier"), settings.identifier},
      {QStringLiteral("serviceUrl"), settings.serviceUrl.toString()},
  };
  // The origin is sent without path or query; analytics stays null unless both the analytics
  // address and the site id are set.
  QJsonObject config{
      {QStringLiteral("origin"), ownOrigin.toString(QUrl::RemovePath | QUrl::RemoveQuery)},
      {QStringLiteral("label"), windowLabel},
      {QStringLiteral("settings"), pageSettings},
      {QStringLiteral("analytics"), QJsonValue::Null},
  };
  if (settings.analyticsEnabled()) {
    QUrl track = settings.analyticsUrl;
    track.setPath(track.path() + QStringLiteral("/api/track"));
    config.insert(QStringLiteral("analytics"),
                  QJsonObject{{QStringLiteral("trackUrl"), track.toString()},
                              {QStringLiteral("siteId"), settings.analyticsSiteId},
                              {QStringLiteral("hostname"), settings.analyticsHostname}});
  }
  QString source = resourceText(QStringLiteral(":/tarvel/host_bridge.js"));
  // The web channel client is inserted first and the config second; the literal null after the
  // config marker is replaced along with it.
  source.replace(QStringLiteral("/*@QWEBCHANNEL@*/"),
                 resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
  source.replace(QStringLiteral("/*@CONFIG@*/null"),
                 QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));

  QWebEngineScript script;
  script.setName(QStringLiteral("tarvel-host-bridge"));
  script.setSourceCode(source);
  // Injected when the document is created, into the main world of the top frame only, so the
  // page's own scripts can use it from their start and subframes do not get it.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace tarvel::host::bridge
