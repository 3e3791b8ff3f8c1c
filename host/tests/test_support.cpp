// Test host construction and promise-aware JavaScript evaluation.
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "windows/web_window.h"

namespace tarvel::host::test {

QString uniqueInstanceName() {
  static int counter = 0;
  // The process id and a per-process counter keep names apart between test runs and between hosts
  // in one run, e.g. "tarvel-test-4242-3" for the third host.
  return QStringLiteral("tarvel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

HostSettings testSettings() {
  HostSettings settings;
  settings.identifier = QStringLiteral("app.tarvel.desktop.test");
  settings.instanceName = uniqueInstanceName();
  settings.offTheRecord = true;
  return settings;
}

TestHost::TestHost(HostSettings settings, QStringList arguments) {
  // An empty list becomes just the program path, a plain start without a deep link.
  if (arguments.isEmpty()) arguments << QStringLiteral(TARVEL_DESKTOP_BINARY);
  host = std::make_unique<Host>(std::move(settings), assets::fixtureAssets(), arguments,
                                HostServices{&dialog, &opener});
  QString error;
  // A host that fails to start, or a page without tarvelHost, aborts the whole test run instead of
  // failing one test.
  if (host->start(&error) != StartResult::Running) qFatal("test host did not start: %s", qPrintable(error));
  if (!waitForPage(mainPage(), QStringLiteral("document.readyState === 'complete' && !!window.tarvelHost")))
    qFatal("test host page did not load");
}

QWebEnginePage* TestHost::mainPage() const { return host->mainWindow()->view()->page(); }

QString jsString(const QString& text) {
  // The text becomes a one-element JSON array with its brackets cut off, leaving a quoted, escaped
  // string that is also a JavaScript literal: a"b gives ["a\"b"], then "a\"b".
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

namespace {

// Reads one expression's value, waiting on the event loop; the callback may outlive a timeout, so
// its state is shared.
std::optional<QVariant> readValue(QWebEnginePage* page, const QString& expression, int timeoutMs) {
  auto state = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(expression, [state](const QVariant& value) { *state = value; });
  if (!QTest::qWaitFor([&] { return state->has_value(); }, timeoutMs)) return std::nullopt;
  return *state;
}

}  // namespace

int startAsync(QWebEnginePage* page, const QString& body) {
  static int nextId = 0;
  // Ids only grow within the process, so the result slots of different calls never collide, even
  // across pages.
  const int id = ++nextId;
  // The body runs inside an async arrow function; its value, or its rejection as text, is stored
  // as JSON under the id, and undefined is stored as null.
  page->runJavaScript(QStringLiteral(
      "window.__tarvelTest = window.__tarvelTest || {};"
      "(async () => { %1 })().then("
      "  (v) => { window.__tarvelTest[%2] = JSON.stringify({ok: true, value: v === undefined ? null : v}); },"
      "  (e) => { window.__tarvelTest[%2] = JSON.stringify({ok: false, value: String(e)}); });")
                          .arg(body)
                          .arg(id));
  return id;
}

JsResult awaitStarted(QWebEnginePage* page, int id, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // The probe yields '' until the result has been stored.
  const QString probe = QStringLiteral("(window.__tarvelTest && window.__tarvelTest[%1]) || ''").arg(id);
  while (timer.elapsed() < timeoutMs) {
    auto value = readValue(page, probe, timeoutMs);
    // A probe that got no answer within the timeout ends the wait.
    if (!value) break;
    const QString text = value->toString();
    if (!text.isEmpty()) {
      const QJsonObject result = QJsonDocument::fromJson(text.toUtf8()).object();
      return {result.value(QStringLiteral("ok")).toBool(), result.value(QStringLiteral("value"))};
    }
    QTest::qWait(20);
  }
  // A timeout is reported like a rejection: ok false with a text.
  return {false, QStringLiteral("timed out waiting for the page")};
}

JsResult evalAsync(QWebEnginePage* page, const QString& body, int timeoutMs) {
  return awaitStarted(page, startAsync(page, body), timeoutMs);
}

bool waitForPage(QWebEnginePage* page, const QString& expression, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    // The !!( ) wrapper turns any value into a boolean; a failed or false read is retried every 50
    // ms until time runs out.
    auto value = readValue(page, QStringLiteral("!!(%1)").arg(expression), timeoutMs);
    if (value && value->toBool()) return true;
    QTest::qWait(50);
  }
  return false;
}

}  // namespace tarvel::host::test
