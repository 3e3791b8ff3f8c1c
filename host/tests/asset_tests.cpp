// Asset resolution (what the client's path-based routes rely on) and serving through the scheme.
#include "test_support.h"

#include "assets/asset_scheme_handler.h"
#include "assets/asset_table.h"

#include <QFile>
#include <QTest>
#include <QWebEnginePage>

namespace tarvel::host::test {

namespace {

// Checks which embedded file each request path resolves to, that every table entry decompresses to
// its source fixture, the content type given per extension, and serving of routes, models,
// scripts, modules and workers inside a live page.
class AssetTests final : public QObject {
  Q_OBJECT
private slots:
  // Any path that matches no file falls back to /index.html. Before that, the path itself is
  // tried, then the path plus ".html", then the path plus "/index.html". For example, "/about"
  // gives "/about.html", and "/docs/" loses its one trailing slash and gives "/docs/index.html".
  void resolution_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("served");
    QTest::newRow("root is the entry document") << "/" << "/index.html";
    QTest::newRow("empty path") << "" << "/index.html";
    QTest::newRow("route /projects") << "/projects" << "/index.html";
    QTest::newRow("route /app/17") << "/app/17" << "/index.html";
    QTest::newRow("route with trailing slash") << "/app/17/" << "/index.html";
    QTest::newRow("model path") << "/models/plan/door.glb" << "/models/plan/door.glb";
    QTest::newRow("existing script") << "/assets/app.js" << "/assets/app.js";
    QTest::newRow("missing script falls back to the entry") << "/assets/missing-4f2a.js" << "/index.html";
    QTest::newRow("path plus .html") << "/about" << "/about.html";
    QTest::newRow("folder's index") << "/docs" << "/docs/index.html";
    QTest::newRow("folder's index, trailing slash") << "/docs/" << "/docs/index.html";
    // The request is percent-decoded before lookup, so "%20" matches a file whose name holds a
    // real space.
    QTest::newRow("percent-decoded") << "/space%20name.txt" << "/space name.txt";
    // "/about//" loses only one slash, and "/about/" matches no file, so it falls back to the
    // entry document rather than giving "/about.html".
    QTest::newRow("only one trailing slash goes") << "/about//" << "/index.html";
  }
  void resolution() {
    QFETCH(QString, request);
    QFETCH(QString, served);
    assets::AssetTable table(assets::fixtureAssets());
    // resolve returns a pointer into the table, and the check below guards it before use. Every
    // row expects some file, because unmatched paths fall back to the entry.
    const assets::EmbeddedAsset* entry = table.resolve(request);
    QVERIFY(entry);
    QCOMPARE(QString::fromUtf8(entry->path), served);
  }

  void every_entry_decompresses_to_its_file() {
    assets::AssetTable table(assets::fixtureAssets());
    // The lower bound keeps an empty or shrunken table from passing the loop vacuously.
    QVERIFY(table.entries().size() >= 7);
    for (const assets::EmbeddedAsset& entry : table.entries()) {
      // Entry paths begin with "/", so appending one to the fixture folder gives the source file
      // the entry was built from.
      QFile file(QStringLiteral(TARVEL_SOURCE_FIXTURES "/assets") + QString::fromUtf8(entry.path));
      QVERIFY2(file.open(QIODevice::ReadOnly), entry.path);
      // read returns no value when an entry cannot be decompressed; the file path is printed as
      // the failure message.
      const auto bytes = assets::AssetTable::read(entry);
      QVERIFY2(bytes.has_value(), entry.path);
      QCOMPARE(*bytes, file.readAll());
    }
  }

  // Extensions match case-insensitively, and a dot in a folder name such as "assets.d" is not
  // taken as an extension. WebAssembly must come as application/wasm for streaming compilation to
  // accept it.
  void content_types_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("html") << "/index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("module script") << "/assets/app.js" << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("wasm for streaming compilation") << "/assets/core.wasm" << QByteArray("application/wasm");
    QTest::newRow("binary glTF") << "/models/plan/door.glb" << QByteArray("model/gltf-binary");
    QTest::newRow("upper-case extension") << "/brand/LOGO.SVG" << QByteArray("image/svg+xml");
    QTest::newRow("no extension") << "/assets.d/LICENSE" << QByteArray("application/octet-stream");
  }
  void content_types() {
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QCOMPARE(assets::contentTypeFor(path), type);
  }

  // Through the web view: a reload on a route gives the entry page; a model arrives byte for byte;
  // a missing script answers with the entry document.
  void served_through_the_scheme() {
    TestHost fixture;
    QWebEnginePage* page = fixture.mainPage();
    page->load(assets::assetUrl(QStringLiteral("/projects")));
    // The address bar keeps /projects while the entry document is served, and the bridge object
    // must already exist on that page.
    QVERIFY(waitForPage(page, QStringLiteral("location.pathname === '/projects' && document.title === 'Fixture entry' && !!window.tarvelHost")));

    QFile model(QStringLiteral(TARVEL_SOURCE_FIXTURES "/assets/models/plan/door.glb"));
    QVERIFY(model.open(QIODevice::ReadOnly));
    const QByteArray expected = model.readAll();
    // The request asks for an arraybuffer and returns its bytes as an array of numbers, because
    // the result crosses back to C++ as JSON.
    JsResult glb = evalAsync(page, QStringLiteral(
        "const bytes = await new Promise((resolve, reject) => {"
        "  const xhr = new XMLHttpRequest(); xhr.open('GET', '/models/plan/door.glb'); xhr.responseType = 'arraybuffer';"
        "  xhr.onload = () => resolve({type: xhr.getResponseHeader('content-type'), bytes: Array.from(new Uint8Array(xhr.response))});"
        "  xhr.onerror = () => reject('xhr failed'); xhr.send(); });"
        "return bytes;"));
    QVERIFY2(glb.ok, qPrintable(glb.value.toString()));
    const QJsonObject answer = glb.value.toObject();
    QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("model/gltf-binary"));
    QByteArray received;
    // Each number from 0 to 255 is cast back to a char to rebuild the exact byte sequence for
    // comparison with the file.
    for (const QJsonValue& byte : answer.value(QStringLiteral("bytes")).toArray()) received.append(char(byte.toInt()));
    QCOMPARE(received, expected);

    // A missing script gets the entry document's markup, not an error status, so the fallback
    // applies to every request and not only to navigations.
    JsResult missing = evalAsync(page, QStringLiteral(
        "const text = await new Promise((resolve) => { const xhr = new XMLHttpRequest();"
        "  xhr.open('GET', '/assets/missing-4f2a.js'); xhr.onload = () => resolve(xhr.responseText); xhr.send(); });"
        "return text;"));
    QVERIFY(missing.ok);
    QVERIFY(missing.value.toString().contains(QStringLiteral("<title>Fixture entry</title>")));
  }

  // The client fetches its own files (version check, models, catalogues, its WebAssembly core)
  // with fetch(), which the web view does not offer for the host's scheme by itself.
  void fetch_reads_own_files() {
    TestHost fixture;
    // Three forms are tried: fetch with a string path, fetch with a Request object on a route, and
    // a streamed WebAssembly compile that needs both fetch and the application/wasm type.
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "const response = await fetch('/assets/app.js');"
        "const route = await fetch(new Request('/app/17'));"
        "const wasm = await WebAssembly.instantiateStreaming(fetch('/assets/empty.wasm'));"
        "return {ok: response.ok, type: response.headers.get('content-type'), text: await response.text(),"
        "        url: response.url, route: (await route.text()).includes('Fixture entry'),"
        "        wasm: wasm.instance instanceof WebAssembly.Instance};"));
    QVERIFY2(result.ok, qPrintable(result.value.toString()));
    const QJsonObject answer = result.value.toObject();
    QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("text/javascript; charset=utf-8"));
    QCOMPARE(answer.value(QStringLiteral("text")).toString(), QStringLiteral("export const fixture = 17;\n"));
    // A relative path is resolved against the host's own scheme and origin, and the response
    // reports that full address.
    QCOMPARE(answer.value(QStringLiteral("url")).toString(), QStringLiteral("tarvel-app://localhost/assets/app.js"));
    QCOMPARE(answer.value(QStringLiteral("route")).toBool(), true);
    QCOMPARE(answer.value(QStringLiteral("wasm")).toBool(), true);
  }

  void module_scripts_load() {
    TestHost fixture;
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "const script = document.createElement('script'); script.type = 'module';"
        "script.textContent = \"import { fixture } from '/assets/app.js'; window.__module = fixture;\";"
        "document.head.appendChild(script);"
        "for (let i = 0; i < 6000 && window.__module === undefined; i++) await new Promise((r) => setTimeout(r, 10));"
        "return window.__module;"));
    QVERIFY2(result.ok, qPrintable(result.value.toString()));
    QCOMPARE(result.value.toInt(), 17);
  }

  void workers_start_from_own_files_data() {
    QTest::addColumn<QString>("options");
    QTest::newRow("classic worker") << "{}";
    QTest::newRow("module worker") << "{type: 'module'}";
  }
  // The same worker file is started as a classic and as a module worker. It must answer 21 doubled
  // and also the text of app.js, which it fetches from within the worker.
  void workers_start_from_own_files() {
    QFETCH(QString, options);
    TestHost fixture;
    JsResult result = evalAsync(fixture.mainPage(), QStringLiteral(
        "const worker = new Worker('/assets/worker.js', %1);"
        "return await new Promise((resolve, reject) => {"
        "  worker.onmessage = (event) => resolve(event.data);"
        "  worker.onerror = (event) => reject('worker failed: ' + event.message);"
        "  worker.postMessage(21); });").arg(options));
    QVERIFY2(result.ok, qPrintable(result.value.toString()));
    QCOMPARE(result.value.toObject().value(QStringLiteral("doubled")).toInt(), 42);
    QCOMPARE(result.value.toObject().value(QStringLiteral("file")).toString(), QStringLiteral("export const fixture = 17;\n"));
  }
};

}  // namespace

// Factory through which the shared test runner obtains this suite.
std::unique_ptr<QObject> makeAssetTests() { return std::make_unique<AssetTests>(); }

}  // namespace tarvel::host::test

#include "asset_tests.moc"
