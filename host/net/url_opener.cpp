// The URL opener command and its scheme filter.
#include "net/url_opener.h"

#include <QDesktopServices>

namespace tarvel::host::net {

bool DesktopUrlOpener::open(const QUrl& address) { return QDesktopServices::openUrl(address); }

bool openableScheme(const QUrl& address) {
  const QString scheme = address.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bridge::CommandResult openUrlCommand(UrlOpener& opener, const QJsonObject& args) {
  const QString text = args.value(QStringLiteral("url")).toString();
  // Strict mode leaves malformed text, such as bad percent escapes, invalid instead of repairing
  // it, so the next check refuses it rather than opening a guessed address.
  const QUrl address(text, QUrl::StrictMode);
  if (!address.isValid() || address.isRelative())
    return bridge::CommandResult::failure(QStringLiteral("not an address: ") + text);
  if (!openableScheme(address))
    return bridge::CommandResult::failure(
        QStringLiteral("only http, https, mailto and tel addresses may be opened, not ") + text);
  // An http or https address with no host, such as "https:/help", passes the scheme filter but
  // names nowhere to go, so it gets the same refusal as unparsable text.
  if ((address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")) &&
      address.host().isEmpty())
    return bridge::CommandResult::failure(QStringLiteral("not an address: ") + text);
  // The opener is passed in, so tests can substitute one that only records addresses; a false
  // return from the system handler becomes a failure that names the address.
  if (!opener.open(address))
    return bridge::CommandResult::failure(QStringLiteral("no program opens ") + text);
  return bridge::CommandResult::success();
}

}  // namespace tarvel::host::net
