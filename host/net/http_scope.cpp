// Scope matching on parsed addresses: scheme, host and effective port compare exactly, so look-alike
// texts ("https://service.example@elsewhere/", "https://service.example.evil/") never pass.
#include "net/http_scope.h"

namespace tarvel::host::net {

namespace {

int effectivePort(const QUrl& url) {
  return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

QString notAllowedText(const QString& address) {
  return QStringLiteral("url not allowed on the configured scope: ") + address;
}

HttpScope HttpScope::fromSettings(const HostSettings& settings) {
  HttpScope scope;
  if (settings.serviceUrl.isValid()) scope.allowSite(settings.serviceUrl);
  if (settings.analyticsEnabled()) {
    QUrl track = settings.analyticsUrl;
    track.setPath(track.path() + QStringLiteral("/api/track"));
    scope.allowExactly(track);
  }
  for (int port : {5174, 4321}) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
      QUrl dev;
      dev.setScheme(QStringLiteral("http"));
      dev.setHost(QString::fromLatin1(host));
      dev.setPort(port);
      scope.allowSite(dev);
    }
  }
  return scope;
}

void HttpScope::allowSite(const QUrl& base) {
  // An empty path in an entry matches any path with that scheme, host and port.
  m_entries.push_back({base.scheme(), base.host(), effectivePort(base), {}});
}

void HttpScope::allowExactly(const QUrl& address) {
  const QUrl clean = address.adjusted(QUrl::NormalizePathSegments);
  m_entries.push_back(
      {clean.scheme(), clean.host(), effectivePort(clean), clean.path(QUrl::FullyEncoded)});
}

std::optional<QUrl> HttpScope::admit(const QUrl& address) const {
  if (!address.isValid() || address.isRelative()) return std::nullopt;
  if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
    return std::nullopt;
  // Dot segments are resolved before matching, so "/api/../x" is compared as "/x". The fragment is
  // removed from the address that is returned and sent.
  const QUrl clean = address.adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment);
  for (const Entry& entry : m_entries) {
    // Only the host comparison ignores case. The path must match its encoded form exactly, and the
    // query takes no part in the match.
    if (entry.scheme != clean.scheme() || entry.host.compare(clean.host(), Qt::CaseInsensitive) != 0 ||
        entry.port != effectivePort(clean))
      continue;
    if (entry.path.isEmpty() || entry.path == clean.path(QUrl::FullyEncoded)) return clean;
  }
  return std::nullopt;
}

}  // namespace tarvel::host::net
