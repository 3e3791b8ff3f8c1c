// tarvel-desktop: the desktop host's entry point.
#include "app/host_app.h"
#include "app/host_settings.h"
#include "assets/asset_scheme_handler.h"
#include "assets/embedded_asset.h"
#include "deeplink/desktop_entry.h"
#include "windows/web_window.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

namespace {

// Once the page has loaded and painted, saves a picture of the main window and quits.
void takeScreenshotWhenLoaded(tarvel::host::windows::WebWindow* window, const QString& path) {
  // The window is the connection's context, so the handler goes with it; a failed load only warns,
  // and the picture is still taken so the run still ends.
  QObject::connect(window->view(), &QWebEngineView::loadFinished, window, [window, path](bool ok) {
    if (!ok) qWarning("screenshot: the page did not load");
    // The compositor paints a moment after loadFinished; this is a picture for people, not a test.
    QTimer::singleShot(2000, window, [window, path] {
      // The screen area at the window's position is grabbed, so whatever covers the window then is
      // in the picture too.
      QPixmap picture = window->screen()->grabWindow(0, window->x(), window->y(), window->width(),
                                                     window->height());
      if (!picture.save(path)) qWarning("screenshot: cannot write %s", qPrintable(path));
      QCoreApplication::quit();
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvel::host;

  QStringList raw;
  for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
  // The error check comes before help and version, so a malformed option exits with code 2 even
  // when --help is also given.
  const LaunchOptions launch = parseLaunch(raw);
  if (!launch.error.isEmpty()) {
    std::fprintf(stderr, "tarvel-desktop: %s\n\n%s", qPrintable(launch.error), qPrintable(usageText()));
    return 2;
  }
  if (launch.showHelp) {
    std::fputs(qPrintable(usageText()), stdout);
    return 0;
  }
  if (launch.showVersion) {
    std::printf("%s %s\n", qPrintable(launch.settings.productName), qPrintable(launch.settings.version));
    return 0;
  }
  if (launch.installDesktopEntry) {
    // Only a core application is made here, with no GUI or web engine, and the program exits
    // before any host is built.
    QCoreApplication app(argc, argv);
    const auto result = deeplink::installDesktopEntry(QCoreApplication::applicationFilePath(),
                                                      launch.settings.deepLinkSchemes.first(),
                                                      launch.settingOptions);
    std::fprintf(result.ok ? stdout : stderr, "%s\n", qPrintable(result.message));
    return result.ok ? 0 : 1;
  }

  // Scheme registration and the shared OpenGL attribute both have to happen before the
  // QApplication is constructed.
  assets::registerAssetScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(launch.settings.productName);
  QApplication::setApplicationVersion(launch.settings.version);

  Host host(launch.settings, assets::productAssets(), launch.arguments);
  QString error;
  switch (host.start(&error)) {
    // HandedOver means the arguments went to an instance that is already running, so this process
    // ends with 0.
    case StartResult::HandedOver: return 0;
    case StartResult::Failed:
      // qFatal does not return, so the Failed case never falls through into Running.
      qFatal("building the application failed: %s", qPrintable(error));
    case StartResult::Running: break;
  }
  if (!launch.screenshotPath.isEmpty()) takeScreenshotWhenLoaded(host.mainWindow(), launch.screenshotPath);
  return app.exec();
}
