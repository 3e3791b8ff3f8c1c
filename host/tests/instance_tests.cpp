// Single instance and deep links: later launches of the real program hand their arguments to a host
// running in this process; the page hears deep links and reads the current one.
#include "test_support.h"

#include "deeplink/deep_link_state.h"
#include "deeplink/desktop_entry.h"
#include "windows/web_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace tarvel::host::test {

namespace {

// One address under the tarvel scheme, which the tests pass as the single deep-link argument.
const QString authLink = QStringLiteral("tarvel://auth?code=c0de&state=st4te");

// Launches the real program as a later launch of the given instance and waits for it to end.
int launchAgain(const QString& instance, const QStringList& arguments) {
  // Returns the child's exit code, -1 if it never started, -2 if it was still running after
  // pageTimeoutMs and was killed, or -3 if it did not exit normally.
  QProcess process;
  // The child's output goes straight to this test's output, so its messages show up in the test
  // log.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  // "--instance" gives the name of this process's running host, so the later launch reaches it and
  // hands over instead of starting its own host.
  process.start(QStringLiteral(TARVEL_DESKTOP_BINARY), QStringList{QStringLiteral("--instance"), instance} + arguments);
  if (!process.waitForStarted(pageTimeoutMs)) return -1;
  // The running instance answers on this process's event loop, so wait without blocking it.
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, pageTimeoutMs)) {
    process.kill();
    return -2;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

void listenForLinks(QWebEnginePage* page) {
  // Every deep-link event payload is pushed onto window.__links; a rejected listen fails the test,
  // but QVERIFY2 returns only from this helper, so the calling test carries on.
  JsResult result = evalAsync(page, QStringLiteral(
      "window.__links = [];"
      "await tarvelHost.listen('deep-link://new-url', (event) => window.__links.push(event.payload));"
      "return true;"));
  QVERIFY2(result.ok, qPrintable(result.value.toString()));
}

// Events travel on the same channel as answers, ahead of them: after one round trip every event
// the launch caused has arrived.
QJsonValue linksAfterRoundTrip(QWebEnginePage* page) {
  // The version call is there only as a round trip; its answer is ignored and the collected links
  // are returned.
  return evalAsync(page, QStringLiteral("await tarvelHost.invoke('plugin:app|version'); return window.__links;")).value;
}

QJsonValue currentLink(QWebEnginePage* page) {
  // The answer is an array of links, or null when there is no current link.
  return evalAsync(page, QStringLiteral("return await tarvelHost.invoke('plugin:deep-link|get_current');")).value;
}

class InstanceTests final : public QObject {
  Q_OBJECT
private slots:
  // A link is found only when exactly one argument follows the program name and its scheme is
  // tarvel in any case; https, a file name, two links or "tarvelx" give nothing.
  void deep_link_rule_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("link");
    QTest::newRow("one tarvel address") << QStringList{"prog", authLink} << authLink;
    QTest::newRow("scheme in capitals") << QStringList{"prog", "TARVEL://auth?code=1"} << "TARVEL://auth?code=1";
    QTest::newRow("no argument") << QStringList{"prog"} << QString();
    QTest::newRow("https address") << QStringList{"prog", "https://example.org/"} << QString();
    QTest::newRow("two arguments") << QStringList{"prog", authLink, authLink} << QString();
    QTest::newRow("a file name") << QStringList{"prog", "plan.tarvel.json"} << QString();
    QTest::newRow("look-alike scheme") << QStringList{"prog", "tarvelx://auth"} << QString();
  }
  void deep_link_rule() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, link);
    const auto found = deeplink::deepLinkOf(arguments, {QStringLiteral("tarvel")});
    // value_or turns "no link" into a null QString, which matches the QString() rows.
    QCOMPARE(found.value_or(QString()), link);
  }

  void first_start_by_deep_link_is_current() {
    // The host is built with an argument list that carries the link, so the link is current from
    // the first start.
    TestHost fixture(testSettings(), {QStringLiteral(TARVEL_DESKTOP_BINARY), authLink});
    QCOMPARE(currentLink(fixture.mainPage()), QJsonValue(QJsonArray{authLink}));
  }

  void plain_first_start_has_no_current_link() {
    TestHost fixture;
    QCOMPARE(currentLink(fixture.mainPage()), QJsonValue(QJsonValue::Null));
  }

  void later_launch_without_arguments_restores_the_window() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    listenForLinks(page);
    windows::WebWindow* main = fixture.host->mainWindow();
    main->showMinimized();
    // The test waits until the window really is minimized, so the later restore can only come from
    // the second launch.
    QTRY_VERIFY_WITH_TIMEOUT(main->isMinimized(), pageTimeoutMs);

    // Exit code 0 means the later launch handed over to this host and ended normally.
    QCOMPARE(launchAgain(fixture.host->settings().instanceName, {}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!main->isMinimized(), pageTimeoutMs);
    QVERIFY(main->isVisible());
    // With no arguments the page hears no event, and there is still no current link.
    QCOMPARE(linksAfterRoundTrip(page), QJsonValue(QJsonArray{}));
    QCOMPARE(currentLink(page), QJsonValue(QJsonValue::Null));
  }

  void later_launch_with_deep_link_delivers_it() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    listenForLinks(page);
    QCOMPARE(launchAgain(fixture.host->settings().instanceName, {authLink}), 0);
    // The test waits for the event first; the round trip after it then shows that no second event
    // followed.
    QVERIFY(waitForPage(page, QStringLiteral("window.__links.length === 1")));
    // Each payload is itself an array of links, so the record is [[authLink]].
    QCOMPARE(linksAfterRoundTrip(page), QJsonValue(QJsonArray{QJsonArray{authLink}}));
    QCOMPARE(currentLink(page), QJsonValue(QJsonArray{authLink}));
  }

  // Host options of the later launch are settings, so they do not count as arguments.
  void later_launch_with_options_and_deep_link_delivers_it() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    listenForLinks(page);
    // "--service" and its value are read as settings, which leaves authLink as the only argument,
    // so the one-argument rule still finds it.
    QCOMPARE(launchAgain(fixture.host->settings().instanceName,
                         {QStringLiteral("--service"), QStringLiteral("http://127.0.0.1:9"), authLink}),
             0);
    QVERIFY(waitForPage(page, QStringLiteral("window.__links.length === 1")));
    QCOMPARE(currentLink(page), QJsonValue(QJsonArray{authLink}));
  }

  // Every row breaks the deep-link rule; the first launch already set a current link, so the test
  // shows that this link is kept.
  void later_launch_without_a_deep_link_delivers_nothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("https address") << QStringList{"https://example.org/auth?code=1"};
    QTest::newRow("two arguments") << QStringList{authLink, "tarvel://auth?code=2"};
    QTest::newRow("not an address") << QStringList{"plan.tarvel.json"};
  }
  void later_launch_without_a_deep_link_delivers_nothing() {
    QFETCH(QStringList, arguments);
    const QString first = QStringLiteral("tarvel://auth?code=first");
    TestHost fixture(testSettings(), {QStringLiteral(TARVEL_DESKTOP_BINARY), first});
    QWebEnginePage* page = fixture.mainPage();
    listenForLinks(page);
    windows::WebWindow* main = fixture.host->mainWindow();
    main->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(main->isMinimized(), pageTimeoutMs);
    QCOMPARE(launchAgain(fixture.host->settings().instanceName, arguments), 0);
    // The window still comes back; the page hears nothing and the current link stays.
    QTRY_VERIFY_WITH_TIMEOUT(!main->isMinimized(), pageTimeoutMs);
    QCOMPARE(linksAfterRoundTrip(page), QJsonValue(QJsonArray{}));
    QCOMPARE(currentLink(page), QJsonValue(QJsonArray{first}));
  }

  void desktop_entry_registers_the_scheme() {
    // Separate temporary folders for data and config mean the entry and mimeapps.list are written
    // only under them.
    QTemporaryDir data, config;
    QFile mimeApps(QDir(config.path()).filePath(QStringLiteral("mimeapps.list")));
    QVERIFY(mimeApps.open(QIODevice::WriteOnly));
    // The existing list already names another handler for the tarvel scheme, and it holds
    // unrelated lines around that one.
    mimeApps.write("[Added Associations]\ntext/plain=editor.desktop\n\n[Default Applications]\n"
                   "x-scheme-handler/tarvel=old.desktop\ntext/html=browser.desktop\n");
    mimeApps.close();
    const auto result = deeplink::installDesktopEntry(
        QStringLiteral("/opt/My Apps/tarvel-desktop"), QStringLiteral("tarvel"),
        {QStringLiteral("--service"), QStringLiteral("https://boards.example/a%20b")}, data.path(), config.path());
    QVERIFY2(result.ok, qPrintable(result.message));
    QFile entry(result.entryPath);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // Every Exec word is quoted, and the % of the URL is doubled because desktop entries reserve %
    // for field codes; %u is where the opened link goes.
    QVERIFY2(text.contains(QStringLiteral(
                 "Exec=\"/opt/My Apps/tarvel-desktop\" \"--service\" \"https://boards.example/a%%20b\" %u\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/tarvel;\n")));
    QVERIFY(mimeApps.open(QIODevice::ReadOnly));
    const QString list = QString::fromUtf8(mimeApps.readAll());
    // Only the tarvel handler line changes, to the new entry's file name; the other lines and
    // their order stay as they were.
    QCOMPARE(list, QStringLiteral("[Added Associations]\ntext/plain=editor.desktop\n\n[Default Applications]\n"
                                  "x-scheme-handler/tarvel=tarvel-desktop.desktop\ntext/html=browser.desktop\n"));
  }
};

}  // namespace

std::unique_ptr<QObject> makeInstanceTests() { return std::make_unique<InstanceTests>(); }

}  // namespace tarvel::host::test

#include "instance_tests.moc"
