// The protected credential store of the current user (the desktop sign-in's tokens), reached only
// through the host. Entries go to the system's secret store; when the system has none, the host
// says so and keeps them in memory until it ends — never in a plain file.
#pragma once

#include "bridge/command_registry.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace tarvel::host::credentials {

struct CredentialAnswer {
  bool ok = true;
  std::optional<QString> value;  // read: the stored text, or nothing when there is no entry
  QString error;                 // the system's error text
};

class CredentialStore final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CredentialStore)
public:
  // service names the application in the system's store (its identifier).
  explicit CredentialStore(QString service, QObject* parent = nullptr);

  void read(const QString& name, std::function<void(CredentialAnswer)> done);
  void write(const QString& name, const QString& value, std::function<void(CredentialAnswer)> done);
  void remove(const QString& name, std::function<void(CredentialAnswer)> done);

  bool memoryOnly() const { return m_memoryOnly; }

  // credential_read {name}, credential_write {name, value}, credential_delete {name}.
  void registerCommands(bridge::CommandRegistry& registry);

signals:
  void memoryOnlyStarted();

private:
  // Decides once, on first use, whether entries go to the system or stay in memory.
  bool useMemory();
  void startMemoryOnly();

  QString m_service;
  bool m_probed = false;
  bool m_memoryOnly = false;
  QHash<QString, QString> m_memory;
};

}  // namespace tarvel::host::credentials
