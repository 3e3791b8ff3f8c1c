// The command bridge's guards: the permission set, windows without rights, foreign pages, the HTTP
// scope (nothing outside it leaves the machine), the URL opener's schemes, the link script and the
// analytics sender.
#include "test_support.h"
#include "test_http_server.h"

#include "assets/asset_scheme_handler.h"
#include "windows/web_window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tarvel::host::test {

namespace {

// Checks the bridge's refusals and the permitted calls beside them: commands outside the set,
// windows without rights, foreign origins, the HTTP scope and its redirects, cancelled requests,
// the opener's schemes, the link script and the analytics sender.
class BridgeTests final : public QObject {
  Q_OBJECT
private slots:
  // Each row is a refused command with its argument as JavaScript source. The last row names an
  // allowed command but passes a string, which is refused with a different message.
  void commands_outside_the_set_are_refused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("window setter") << "plugin:window|set_size" << "{width: 400, height: 300}" << "not allowed";
    QTest::newRow("window close") << "plugin:window|close" << "{}" << "not allowed";
    QTest::newRow("native dialog") << "plugin:dialog|open" << "{}" << "not allowed";
    QTest::newRow("process exit") << "plugin:process|exit" << "{code: 0}" << "not allowed";
    QTest::newRow("file system") << "plugin:fs|write_text_file" << "{path: '/tmp/x', contents: 'y'}" << "not allowed";
    QTest::newRow("unknown") << "drop_tables" << "{}" << "not allowed";
    QTest::newRow("argument not an object") << "plugin:app|version" << "'text'" << "must be a JSON object";
  }
  void commands_outside_the_set_are_refused() {
    QFETCH(QString, command);
    QFETCH(QString, args);
    QFETCH(QString, error);
    TestHost fixture;
    windows::WebWindow* main = fixture.host->mainWindow();
    // The size is recorded first, so a refused window setter can be shown to have had no effect.
    const QSize before = main->size();
    JsResult result = evalAsync(fixture.mainPage(),
                                QStringLiteral("return await tarvelHost.invoke(%1, %2);").arg(jsString(command), args));
    QVERIFY(!result.ok);
    QVERIFY2(result.value.toString().contains(error), qPrintable(result.value.toString()));
    // No effect: the window is as it was and still answers.
    QCOMPARE(main->size(), before);
    QVERIFY(main->isVisible());
    // A later allowed call still answers, so a refusal does not break the bridge; "1.6.0" is the
    // version the test host reports.
    QCOMPARE(evalAsync(fixture.mainPage(), QStringLiteral("return await tarvelHost.invoke('plugin:app|version');")).value,
             QJsonValue(QStringLiteral("1.6.0")));
  }

  void updater_commands_are_allowed_but_not_built() {
    TestHost fixture;
    // The updater commands are in the permitted set but have no implementation, so they fail with
    // "not available" rather than "not allowed".
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral("return await tarvelHost.invoke('plugin:updater|check');"));
    QVERIFY(!result.ok);
    QVERIFY2(result.value.toString().contains(QStringLiteral("not available")), qPrintable(result.value.toString()));
  }

  void print_window_may_call_nothing() {
    TestHost fixture;
    // The main window leaves the printable markup in localStorage and then asks the host to open a
    // print window on /print.html with the given label and size.
    JsResult created = evalAsync(fixture.mainPage(), QStringLiteral(
        "localStorage.setItem('tarvel:print', JSON.stringify({title: 'Labels', html: '<p>x</p>'}));"
        "return await tarvelHost.invoke('plugin:webview|create_webview_window',"
        "  {options: {label: 'print-1', url: '/print.html', title: 'Labels', width: 900, height: 1000}});"));
    QVERIFY2(created.ok, qPrintable(created.value.toString()));
    windows::WebWindow* print = fixture.host->window(QStringLiteral("print-1"));
    QVERIFY(print);
    // The window takes its size from the options given in the request.
    QCOMPARE(print->size(), QSize(900, 1000));
    QWebEnginePage* page = print->view()->page();
    QVERIFY(waitForPage(page, QStringLiteral("document.title === 'Fixture print' && !!window.tarvelHost")));
    // Same origin as the main window, so the printable markup handed over is readable there.
    QCOMPARE(evalAsync(page, QStringLiteral("return JSON.parse(localStorage.getItem('tarvel:print')).title;")).value,
             QJsonValue(QStringLiteral("Labels")));
    // Each call is permitted for the main window but must be refused for the print window,
    // including credentials, event listening and HTTP.
    for (const QString& call : {QStringLiteral("'save_file', {name: 'a.txt', data: ''}"),
                                QStringLiteral("'credential_read', {name: 'tarvel:desktop:tokens'}"),
                                QStringLiteral("'credential_write', {name: 'tarvel:desktop:tokens', value: 'x'}"),
                                QStringLiteral("'plugin:event|listen', {event: 'deep-link://new-url'}"),
                                QStringLiteral("'plugin:http|fetch', {method: 'GET', url: 'http://localhost:5174/'}")}) {
      JsResult result = evalAsync(page, QStringLiteral("return await tarvelHost.invoke(%1);").arg(call));
      QVERIFY2(!result.ok, qPrintable(call));
      QVERIFY2(result.value.toString().contains(QStringLiteral("not allowed")), qPrintable(result.value.toString()));
    }
    // No refused call may have raised a question through the dialog the test host records.
    QVERIFY(fixture.dialog.questions.isEmpty());
  }

  void new_windows_show_only_own_pages() {
    TestHost fixture;
    // A new window asked to show a page from another origin fails, and no window with that label
    // comes into being.
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "return await tarvelHost.invoke('plugin:webview|create_webview_window',"
        "  {options: {label: 'print-2', url: 'https://example.org/', width: 900, height: 1000}});"));
    QVERIFY(!result.ok);
    QVERIFY(!fixture.host->window(QStringLiteral("print-2")));
  }

  // A page from another origin in the main window: no bridge object, and calls made straight over
  // the channel's transport are refused.
  void foreign_page_gets_no_bridge() {
    // A local HTTP server gives a page of a different origin from the host's scheme, and the main
    // window navigates to it.
    TestHttpServer site;
    site.answer("/foreign", {200, "text/html", "<!doctype html><title>Foreign</title><p>elsewhere</p>", {}});
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    page->load(QUrl(site.base() + QStringLiteral("/foreign")));
    QVERIFY(waitForPage(page, QStringLiteral("document.title === 'Foreign'")));
    QCOMPARE(evalAsync(page, QStringLiteral("return typeof window.tarvelHost;")).value, QJsonValue(QStringLiteral("undefined")));

    // The WebChannel client script is read from Qt's resources and run inside the foreign page.
    // This tries the raw transport directly, bypassing the bridge object.
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(client.open(QIODevice::ReadOnly));
    JsResult raw = evalAsync(page, QString::fromUtf8(client.readAll()) + QStringLiteral(
        ";if (typeof qt === 'undefined') return 'no transport';"
        "return await new Promise((resolve) => new QWebChannel(qt.webChannelTransport, (channel) => {"
        "  const bridge = channel.objects.bridge;"
        "  bridge.answered.connect((id, ok, value) => resolve({ok, value: JSON.parse(value)}));"
        "  bridge.invoke(1, 'credential_read', {name: 'tarvel:desktop:tokens'}); }));"));
    QVERIFY2(raw.ok, qPrintable(raw.value.toString()));
    // Two outcomes pass: the page has no transport object at all, or the call is answered with a
    // failure that mentions the host's own pages.
    if (raw.value.isString()) {
      QCOMPARE(raw.value.toString(), QStringLiteral("no transport"));
    } else {
      QCOMPARE(raw.value.toObject().value(QStringLiteral("ok")).toBool(), false);
      QVERIFY(raw.value.toObject().value(QStringLiteral("value")).toString().contains(QStringLiteral("own pages")));
    }
  }

  void request_within_scope_is_answered() {
    TestHttpServer service;
    // Each answer gives a status, a content type, a body and any extra headers for one path. The
    // 204 row has an empty body.
    service.answer("/api/me", {200, "application/json", "{\"data\":{\"id\":7}}", {{"X-Trace", "t1"}}});
    service.answer("/api/nothing", {204, "text/plain", "", {}});
    HostSettings settings = testSettings();
    // The service's base address is put into the settings, and the scope allows that whole site.
    settings.serviceUrl = QUrl(service.base());
    TestHost fixture(settings);
    // The first call sends a POST with a header and a body, and the second a plain GET, so both
    // directions are checked on the server.
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "const response = await tarvelHost.fetch(%1, {method: 'POST', headers: {Authorization: 'Bearer abc'}, body: 'ping'});"
        "const empty = await tarvelHost.fetch(%2);"
        "return {status: response.status, url: response.url, trace: response.headers.get('x-trace'),"
        "        body: await response.json(), emptyStatus: empty.status, emptyBody: empty.body};")
        .arg(jsString(service.base() + QStringLiteral("/api/me")), jsString(service.base() + QStringLiteral("/api/nothing"))));
    QVERIFY2(result.ok, qPrintable(result.value.toString()));
    const QJsonObject answer = result.value.toObject();
    QCOMPARE(answer.value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(answer.value(QStringLiteral("url")).toString(), service.base() + QStringLiteral("/api/me"));
    QCOMPARE(answer.value(QStringLiteral("trace")).toString(), QStringLiteral("t1"));
    QCOMPARE(answer.value(QStringLiteral("body")).toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInt(), 7);
    QCOMPARE(answer.value(QStringLiteral("emptyStatus")).toInt(), 204);
    // A 204 answer gives a null body, not an empty string.
    QCOMPARE(answer.value(QStringLiteral("emptyBody")), QJsonValue(QJsonValue::Null));
    QCOMPARE(service.requests.size(), 2);
    QCOMPARE(service.requests[0].method, QByteArray("POST"));
    // Header names are looked up in lower case on the recorded request.
    QCOMPARE(service.requests[0].headers.value("authorization"), QByteArray("Bearer abc"));
    QCOMPARE(service.requests[0].body, QByteArray("ping"));
  }

  void request_outside_scope_never_leaves() {
    TestHttpServer service, outside;
    outside.answer("/api/me", {200, "text/plain", "secret", {}});
    // The service answers /bounce with a redirect to the other server, which is outside the scope.
    service.answer("/bounce", {302, "text/plain", "", {{"Location", (outside.base() + QStringLiteral("/api/me")).toUtf8()}}});
    HostSettings settings = testSettings();
    settings.serviceUrl = QUrl(service.base());
    TestHost fixture(settings);
    QWebEnginePage* page = fixture.mainPage();
    // Three addresses are refused: another port on the same host; user information that places the
    // service's port before "@" while the real port is the outside one; and a file address.
    const QStringList refused = {
        outside.base() + QStringLiteral("/api/me"),
        QStringLiteral("http://127.0.0.1:%1@127.0.0.1:%2/api/me").arg(service.serverPort()).arg(outside.serverPort()),
        QStringLiteral("file:///etc/hostname"),
    };
    for (const QString& address : refused) {
      JsResult result = evalAsync(page, QStringLiteral("return await tarvelHost.fetch(%1);").arg(jsString(address)));
      QVERIFY2(!result.ok, qPrintable(address));
      QVERIFY2(result.value.toString().contains(QStringLiteral("not allowed on the configured scope")),
               qPrintable(result.value.toString()));
    }
    // A redirect out of the scope is refused before it is followed.
    JsResult bounced = evalAsync(page, QStringLiteral("return await tarvelHost.fetch(%1);")
                                           .arg(jsString(service.base() + QStringLiteral("/bounce"))));
    QVERIFY(!bounced.ok);
    QVERIFY2(bounced.value.toString().contains(QStringLiteral("not allowed on the configured scope")),
             qPrintable(bounced.value.toString()));
    // Only the /bounce request reached the service, and the outside server never saw a connection,
    // not even from the redirect.
    QCOMPARE(service.requests.size(), 1);
    QCOMPARE(outside.connections, 0);
  }

  void aborted_request_is_cancelled() {
    TestHttpServer service;
    HostSettings settings = testSettings();
    settings.serviceUrl = QUrl(service.base());
    TestHost fixture(settings);
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "const controller = new AbortController(); controller.abort();"
        "return await tarvelHost.fetch(%1, {signal: controller.signal});").arg(jsString(service.base() + QStringLiteral("/x"))));
    QVERIFY(!result.ok);
    QCOMPARE(result.value.toString(), QStringLiteral("Request cancelled"));
    QCOMPARE(service.connections, 0);
  }

  void opener_takes_only_its_schemes_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.org/help" << true;
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("mailto") << "mailto:office@example.org" << true;
    QTest::newRow("tel") << "tel:+380441234567" << true;
    // File, script and the host's own deep-link scheme are refused, as is a relative path, which
    // has no scheme at all.
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("own deep link") << "tarvel://auth?code=1" << false;
    QTest::newRow("relative") << "/projects" << false;
  }
  void opener_takes_only_its_schemes() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    TestHost fixture;
    JsResult result = evalAsync(fixture.mainPage(),
                                QStringLiteral("return await tarvelHost.invoke('plugin:opener|open_url', {url: %1});").arg(jsString(address)));
    QCOMPARE(result.ok, opened);
    // The recording opener counts every call that reached it, so a refused address must leave the
    // count at zero.
    QCOMPARE(fixture.opener.opened.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(fixture.opener.opened.first(), QUrl(address));
  }

  // The host link script: a target=_blank link opens outside; a plain inside link stays.
  void link_script_opens_blank_targets_outside() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    // The fixture page's #outside link has target=_blank. The click goes to the opener
    // asynchronously, so the test waits for the count.
    evalAsync(page, QStringLiteral("document.getElementById('outside').click(); return true;"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.opener.opened.size(), 1, pageTimeoutMs);
    QCOMPARE(fixture.opener.opened.first(), QUrl(QStringLiteral("https://example.org/help")));
    // The page itself did not navigate away from the entry.
    QVERIFY(waitForPage(page, QStringLiteral("location.pathname === '/'")));
    // A cancelable click on #inside without a modifier key goes through the ordinary link path.
    // The view navigates to the about page and the opener count stays at one.
    evalAsync(page, QStringLiteral(
        "document.getElementById('inside').dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: false}));"
        "return true;"));
    QVERIFY(waitForPage(page, QStringLiteral("document.title === 'Fixture about'")));
    QCOMPARE(fixture.opener.opened.size(), 1);
  }

  void analytics_are_off_without_settings() {
    // With no analytics settings, the host installs no rybbit object in the page at all.
    TestHost fixture;
    QCOMPARE(evalAsync(fixture.mainPage(), QStringLiteral("return typeof window.rybbit;")).value,
             QJsonValue(QStringLiteral("undefined")));
  }

  void analytics_send_through_the_host() {
    TestHttpServer analytics;
    analytics.answer("/api/track", {200, "application/json", "{}", {}});
    HostSettings settings = testSettings();
    // The analytics base address, site identifier and hostname together switch the sender on.
    settings.analyticsUrl = QUrl(analytics.base());
    settings.analyticsSiteId = QStringLiteral("site-42");
    settings.analyticsHostname = QStringLiteral("desktop.test");
    TestHost fixture(settings);
    QWebEnginePage* page = fixture.mainPage();
    // identify only records the user. The page view and the event are expected as the first two
    // requests to /api/track.
    evalAsync(page, QStringLiteral(
        "rybbit.identify(17); rybbit.pageview('/projects'); rybbit.event('export', {format: 'svg'}); return true;"));
    QTRY_COMPARE_WITH_TIMEOUT(analytics.requests.size(), 2, pageTimeoutMs);
    const QByteArray view = analytics.requests[0].body;
    QCOMPARE(analytics.requests[0].path, QByteArray("/api/track"));
    QCOMPARE(analytics.requests[0].headers.value("content-type"), QByteArray("application/json"));
    const QJsonObject pageView = QJsonDocument::fromJson(view).object();
    // The page-view body has exactly twelve keys.
    QCOMPARE(pageView.keys().size(), 12);
    QStringList order;
    for (const char* key : {"site_id", "hostname", "pathname", "querystring", "screenWidth", "screenHeight",
                                  "language", "page_title", "referrer", "tag", "user_id", "type"})
      order << QString::fromLatin1(key);
    // The position starts at -1, so the first key may sit anywhere. Each later key must come after
    // the one before, and a missing key gives -1 and fails.
    qsizetype at = -1;
    for (const QString& key : order) {  // the body keeps the field order the analytics service reads
      const qsizetype next = view.indexOf('"' + key.toLatin1() + '"');
      QVERIFY2(next > at, qPrintable(key));
      at = next;
    }
    QCOMPARE(pageView.value(QStringLiteral("site_id")).toString(), QStringLiteral("site-42"));
    QCOMPARE(pageView.value(QStringLiteral("pathname")).toString(), QStringLiteral("/projects"));
    // The numeric user given to identify is sent as the string "17".
    QCOMPARE(pageView.value(QStringLiteral("user_id")).toString(), QStringLiteral("17"));
    QCOMPARE(pageView.value(QStringLiteral("tag")).toString(), QStringLiteral("desktop"));
    QCOMPARE(pageView.value(QStringLiteral("type")).toString(), QStringLiteral("pageview"));
    const QJsonObject custom = QJsonDocument::fromJson(analytics.requests[1].body).object();
    QCOMPARE(custom.value(QStringLiteral("type")).toString(), QStringLiteral("custom_event"));
    QCOMPARE(custom.value(QStringLiteral("event_name")).toString(), QStringLiteral("export"));
    // Event properties travel as a JSON string, not as a nested object.
    QCOMPARE(custom.value(QStringLiteral("properties")).toString(), QStringLiteral("{\"format\":\"svg\"}"));
    // Only /api/track of the analytics service is in scope.
    JsResult other = evalAsync(page, QStringLiteral("return await tarvelHost.fetch(%1);").arg(jsString(analytics.base() + QStringLiteral("/api/other"))));
    QVERIFY(!other.ok);
  }
};

}  // namespace

// Factory through which the shared test runner obtains this suite.
std::unique_ptr<QObject> makeBridgeTests() { return std::make_unique<BridgeTests>(); }

}  // namespace tarvel::host::test

#include "bridge_tests.moc"
