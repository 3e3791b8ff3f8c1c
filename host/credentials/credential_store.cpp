// qtkeychain-backed credential store with the in-memory fallback.
#include "credentials/credential_store.h"

#include "credentials/secret_service_probe.h"

#include <qt6keychain/keychain.h>

namespace tarvel::host::credentials {

namespace {

// The system has no secret store this program can use (no Secret Service on the session bus,
// no KWallet). Access refused by the user is a different matter and is reported as an error.
bool noSecretStore(QKeychain::Error error) { return error == QKeychain::NoBackendAvailable; }

// Each job deletes itself once it has finished, so callers keep no ownership of it.
template <typename Job>
Job* prepare(const QString& service, const QString& name) {
  auto* job = new Job(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);  // a plain settings file is exactly what must never happen
  job->setKey(name);
  return job;
}

}  // namespace

CredentialStore::CredentialStore(QString service, QObject* parent)
    : QObject(parent), m_service(std::move(service)) {}

// m_probed is set before probing, so the bus is asked at most once; a later NoBackendAvailable
// from a job still switches to memory through startMemoryOnly.
bool CredentialStore::useMemory() {
  if (!m_probed) {
    m_probed = true;
    if (!secretStoreAvailable()) startMemoryOnly();
  }
  return m_memoryOnly;
}

void CredentialStore::startMemoryOnly() {
  // Repeated calls do nothing, so the warning and memoryOnlyStarted are issued at most once per
  // store.
  if (m_memoryOnly) return;
  m_memoryOnly = true;
  qWarning("[credentials] no secret store is available on this system: the desktop sign-in is kept "
           "in memory only and ends with the program");
  emit memoryOnlyStarted();
}

void CredentialStore::read(const QString& name, std::function<void(CredentialAnswer)> done) {
  if (useMemory()) {
    auto it = m_memory.constFind(name);
    // In memory, a missing name is a successful read without a value, the same answer as
    // EntryNotFound from the system store.
    done({true, it == m_memory.constEnd() ? std::nullopt : std::optional<QString>(*it), {}});
    return;
  }
  auto* job = prepare<QKeychain::ReadPasswordJob>(m_service, name);
  connect(job, &QKeychain::Job::finished, this, [this, job, name, done = std::move(done)] {
    if (job->error() == QKeychain::NoError) return done({true, job->textData(), {}});
    if (job->error() == QKeychain::EntryNotFound) return done({true, std::nullopt, {}});
    if (noSecretStore(job->error())) {
      startMemoryOnly();
      // After startMemoryOnly, useMemory returns true, so this retry is answered from memory and
      // cannot loop; entries held only by the system store are not in memory, so this read answers
      // with no value.
      return read(name, done);
    }
    // Any other error, such as access refused, is reported with the system's text and leaves the
    // store on the system backend.
    done({false, std::nullopt, job->errorString()});
  });
  job->start();
}

void CredentialStore::write(const QString& name, const QString& value,
                            std::function<void(CredentialAnswer)> done) {
  if (useMemory()) {
    m_memory.insert(name, value);
    done({true, std::nullopt, {}});
    return;
  }
  auto* job = prepare<QKeychain::WritePasswordJob>(m_service, name);
  job->setTextData(value);
  connect(job, &QKeychain::Job::finished, this, [this, job, name, value, done = std::move(done)] {
    if (job->error() == QKeychain::NoError) return done({true, std::nullopt, {}});
    if (noSecretStore(job->error())) {
      startMemoryOnly();
      // The value is retried into memory, where the write always succeeds.
      return write(name, value, done);
    }
    done({false, std::nullopt, job->errorString()});
  });
  job->start();
}

void CredentialStore::remove(const QString& name, std::function<void(CredentialAnswer)> done) {
  if (useMemory()) {
    m_memory.remove(name);
    done({true, std::nullopt, {}});
    return;
  }
  auto* job = prepare<QKeychain::DeletePasswordJob>(m_service, name);
  connect(job, &QKeychain::Job::finished, this, [this, job, name, done = std::move(done)] {
    // Deleting an absent entry is no error.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
      return done({true, std::nullopt, {}});
    if (noSecretStore(job->error())) {
      startMemoryOnly();
      // The retry removes the name from memory, which succeeds whether or not it was there.
      return remove(name, done);
    }
    done({false, std::nullopt, job->errorString()});
  });
  job->start();
}

void CredentialStore::registerCommands(bridge::CommandRegistry& registry) {
  using bridge::CommandResult;
  // A missing, non-string or empty name yields nullopt, which each command turns into a failure
  // before the store is touched.
  auto nameOf = [](const QJsonObject& args) -> std::optional<QString> {
    const QJsonValue name = args.value(QStringLiteral("name"));
    if (!name.isString() || name.toString().isEmpty()) return std::nullopt;
    return name.toString();
  };
  // Write and delete pass withValue false, so their success carries null; a read without an entry
  // also answers null, so the page cannot tell an absent entry from an empty reply value.
  auto relay = [](bridge::Reply reply, bool withValue) {
    return [reply = std::move(reply), withValue](CredentialAnswer answer) {
      if (!answer.ok) return reply(CommandResult::failure(answer.error));
      if (!withValue || !answer.value) return reply(CommandResult::success());
      reply(CommandResult::success(*answer.value));
    };
  };
  registry.add(QStringLiteral("credential_read"),
               [this, nameOf, relay](const bridge::CallContext&, const QJsonObject& args,
                                     bridge::Reply reply) {
                 auto name = nameOf(args);
                 if (!name) return reply(CommandResult::failure(QStringLiteral("an entry needs a name")));
                 read(*name, relay(std::move(reply), true));
               });
  registry.add(QStringLiteral("credential_write"),
               [this, nameOf, relay](const bridge::CallContext&, const QJsonObject& args,
                                     bridge::Reply reply) {
                 auto name = nameOf(args);
                 const QJsonValue value = args.value(QStringLiteral("value"));
                 // The value must be a JSON string; an empty string is accepted and stored.
                 if (!name || !value.isString())
                   return reply(CommandResult::failure(QStringLiteral("an entry needs a name and a text")));
                 write(*name, value.toString(), relay(std::move(reply), false));
               });
  registry.add(QStringLiteral("credential_delete"),
               [this, nameOf, relay](const bridge::CallContext&, const QJsonObject& args,
                                     bridge::Reply reply) {
                 auto name = nameOf(args);
                 if (!name) return reply(CommandResult::failure(QStringLiteral("an entry needs a name")));
                 remove(*name, relay(std::move(reply), false));
               });
}

}  // namespace tarvel::host::credentials
