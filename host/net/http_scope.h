// The addresses the page may request through the host's HTTP client: the online service's whole
// site, exactly the analytics service's /api/track, and the two local development servers.
#pragma once

#include "app/host_settings.h"

#include <QUrl>
#include <QVector>

#include <optional>

namespace tarvel::host::net {

class HttpScope final {
public:
  static HttpScope fromSettings(const HostSettings& settings);

  void allowSite(const QUrl& base);         // every path on that scheme, host and port
  void allowExactly(const QUrl& address);   // that one path, any query

  // The address as it will be sent (dot segments resolved), when it is within the scope.
  std::optional<QUrl> admit(const QUrl& address) const;
  bool allows(const QUrl& address) const { return admit(address).has_value(); }

private:
  struct Entry {
    QString scheme;
    QString host;
    int port;
    QString path;  // empty: every path
  };
  QVector<Entry> m_entries;
};

QString notAllowedText(const QString& address);

}  // namespace tarvel::host::net
