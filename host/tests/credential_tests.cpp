// The credential store: entries survive a fresh store object (and so a restart) in the system's
// secret store; without one, the host keeps them in memory only and writes no file.
#include "test_support.h"

#include "credentials/credential_store.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

namespace tarvel::host::test {

namespace {

// Service name under which the tests keep their entries; tokens is the entry name most tests use.
const QString service = QStringLiteral("app.tarvel.desktop.test");
const QString tokens = QStringLiteral("tarvel:desktop:tokens");

// Turns the store's callback interface into a blocking call. The answer lives in shared storage,
// so a callback that comes after the wait has ended writes to live memory. After pageTimeoutMs,
// the call gives a failed answer reading "timed out".
credentials::CredentialAnswer wait(std::function<void(std::function<void(credentials::CredentialAnswer)>)> start) {
  auto answer = std::make_shared<std::optional<credentials::CredentialAnswer>>();
  start([answer](credentials::CredentialAnswer a) { *answer = std::move(a); });
  if (!QTest::qWaitFor([&] { return answer->has_value(); }, pageTimeoutMs))
    return {false, std::nullopt, QStringLiteral("timed out")};
  return **answer;
}

// Reads one entry through wait, using the store's read callback.
credentials::CredentialAnswer readWith(credentials::CredentialStore& store, const QString& name) {
  return wait([&](auto done) { store.read(name, done); });
}

class CredentialTests final : public QObject {
  Q_OBJECT
private slots:
  // The first store is destroyed at the end of the block, so the read through the second store has
  // to come from the system's secret store, not from the object's memory.
  void entries_survive_a_fresh_store() {
    const QString value = QStringLiteral("{\"access\":\"a-1\",\"refresh\":\"r-1\"}");
    {
      credentials::CredentialStore store(service);
      auto written = wait([&](auto done) { store.write(tokens, value, done); });
      QVERIFY2(written.ok, qPrintable(written.error));
      // memoryOnly is false here, which means a system secret store took the write.
      QVERIFY(!store.memoryOnly());
    }
    credentials::CredentialStore later(service);
    auto read = readWith(later, tokens);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.value.value_or(QStringLiteral("<none>")), value);

    auto replaced = wait([&](auto done) { later.write(tokens, QStringLiteral("second"), done); });
    QVERIFY(replaced.ok);
    QCOMPARE(readWith(later, tokens).value.value_or(QString()), QStringLiteral("second"));

    auto removed = wait([&](auto done) { later.remove(tokens, done); });
    QVERIFY2(removed.ok, qPrintable(removed.error));
    credentials::CredentialStore afterDelete(service);
    auto gone = readWith(afterDelete, tokens);
    QVERIFY(gone.ok);
    // Reading an absent entry succeeds and gives no value, rather than an error.
    QVERIFY(!gone.value.has_value());
    auto again = wait([&](auto done) { afterDelete.remove(tokens, done); });
    QVERIFY2(again.ok, "deleting an absent entry is no error");
  }

  void page_commands_reach_the_store() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    JsResult written = evalAsync(page, QStringLiteral(
        "await tarvelHost.invoke('credential_write', {name: 'tarvel:desktop:signing-in', value: '{\"verifier\":\"v\",\"state\":\"s\"}'});"
        "return await tarvelHost.invoke('credential_read', {name: 'tarvel:desktop:signing-in'});"));
    QVERIFY2(written.ok, qPrintable(written.value.toString()));
    QCOMPARE(written.value.toString(), QStringLiteral("{\"verifier\":\"v\",\"state\":\"s\"}"));
    // A store object of its own (as after a restart) sees the same entry.
    credentials::CredentialStore fresh(fixture.host->settings().identifier);
    QCOMPARE(readWith(fresh, QStringLiteral("tarvel:desktop:signing-in")).value.value_or(QString()),
             QStringLiteral("{\"verifier\":\"v\",\"state\":\"s\"}"));
    JsResult deleted = evalAsync(page, QStringLiteral(
        "await tarvelHost.invoke('credential_delete', {name: 'tarvel:desktop:signing-in'});"
        "return await tarvelHost.invoke('credential_read', {name: 'tarvel:desktop:signing-in'});"));
    QVERIFY2(deleted.ok, qPrintable(deleted.value.toString()));
    // Through the bridge, an absent entry comes back as JSON null.
    QCOMPARE(deleted.value, QJsonValue(QJsonValue::Null));
    JsResult nameless = evalAsync(page, QStringLiteral("return await tarvelHost.invoke('credential_read', {});"));
    // A read without a name is refused.
    QVERIFY(!nameless.ok);
  }
};

// Runs with no session bus, so no secret store exists.
class MemoryCredentialTests final : public QObject {
  Q_OBJECT
private slots:
  void without_a_secret_store_entries_stay_in_memory() {
    const QString secret = QStringLiteral("{\"access\":\"mem-7c1\",\"refresh\":\"mem-9d2\"}");
    // The spy is attached before the first write, so the switch to memory is seen and counted
    // once.
    credentials::CredentialStore store(service);
    QSignalSpy told(&store, &credentials::CredentialStore::memoryOnlyStarted);
    auto written = wait([&](auto done) { store.write(tokens, secret, done); });
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(store.memoryOnly());
    QCOMPARE(told.size(), 1);
    QCOMPARE(readWith(store, tokens).value.value_or(QString()), secret);

    // Nothing outlives the store: a fresh one finds no entry, and no file anywhere under the home
    // folder holds the text.
    credentials::CredentialStore fresh(service);
    auto read = readWith(fresh, tokens);
    QVERIFY(read.ok);
    QVERIFY(!read.value.has_value());
    // Every file under the home folder, hidden ones included and at any depth, is searched for
    // part of the secret to show it was never written to disk.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly)) QVERIFY2(!file.readAll().contains("mem-7c1"), qPrintable(file.fileName()));
    }
  }
};

}  // namespace

// Two factories, because the memory-only suite has to run in a process without a session bus.
std::unique_ptr<QObject> makeCredentialTests() { return std::make_unique<CredentialTests>(); }
std::unique_ptr<QObject> makeMemoryCredentialTests() { return std::make_unique<MemoryCredentialTests>(); }

}  // namespace tarvel::host::test

#include "credential_tests.moc"
