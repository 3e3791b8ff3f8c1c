// The asset scheme: registration flags and the request handler that decompresses on demand.
#include "assets/asset_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tarvel::host::assets {

void registerAssetScheme() {
  QWebEngineUrlScheme scheme(assetScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure: the client needs a secure context (WebCrypto's SHA-256 for the sign-in proof key).
  // CORS: module scripts and workers are fetched in CORS mode, also from their own origin.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl assetOrigin() {
  QUrl url;
  url.setScheme(QString::fromLatin1(assetScheme));
  url.setHost(QString::fromLatin1(assetHost));
  return url;
}

QUrl assetUrl(const QString& path) {
  QUrl url = assetOrigin();
  url.setPath(path.startsWith(u'/') ? path : u'/' + path);
  return url;
}

AssetSchemeHandler::AssetSchemeHandler(const AssetTable& table, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_table(table) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (job->requestMethod() != "GET" || url.host() != QLatin1String(assetHost)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const EmbeddedAsset* asset = m_table.resolve(url.path(QUrl::FullyEncoded));
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  std::optional<QByteArray> bytes = AssetTable::read(*asset);
  if (!bytes) {
    qWarning("[assets] damaged entry %s", asset->path);
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(*bytes));
  buffer->open(QIODevice::ReadOnly);
  job->reply(contentTypeFor(QString::fromUtf8(asset->path)), buffer);
}

}  // namespace tarvel::host::assets
