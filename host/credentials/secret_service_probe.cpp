// Session-bus probe for a Secret Service or KWallet provider.
#include "credentials/secret_service_probe.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStringList>
#endif

namespace tarvel::host::credentials {

// Any running or startable provider among the four names counts as a store.
bool secretStoreAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a connected session bus there is nothing to ask, so the answer is no store.
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* daemon = bus.interface();
  if (!daemon) return false;
  const QStringList providers = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                                 QStringLiteral("org.kde.kwalletd6"), QStringLiteral("org.kde.kwalletd")};
  for (const QString& name : providers)
    if (daemon->isServiceRegistered(name)) return true;
  // A service that is not running but is activatable can be started by the bus on demand; a failed
  // reply leaves only the running-service check.
  const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
  if (startable.isValid())
    for (const QString& name : providers)
      if (startable.value().contains(name)) return true;
  return false;
#else
  // Other platforms are assumed to have a store; their errors surface later from each job.
  return true;
#endif
}

}  // namespace tarvel::host::credentials
