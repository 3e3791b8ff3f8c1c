// Start-up order: single instance, deep links, HTTP client, URL opener, dialogs, (updater), process
// control; then the generated context, the command table and the main window.
#include "app/host_app.h"

#include "assets/asset_scheme_handler.h"
#include "bridge/bridge_script.h"
#include "bridge/command_bridge.h"
#include "credentials/credential_store.h"
#include "deeplink/deep_link_state.h"
#include "files/save_dialog.h"
#include "files/save_file_command.h"
#include "instance/single_instance.h"
#include "net/http_client.h"
#include "net/url_opener.h"
#include "windows/host_page.h"
#include "windows/web_window.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarvel::host {

using bridge::CallContext;
using bridge::CommandResult;

// Only stores its inputs; the services' opener and save dialog may be null here and are filled in
// by start(). The span does not own the asset table, so the table must outlive the Host.
Host::Host(HostSettings settings, std::span<const assets::EmbeddedAsset> table, QStringList arguments,
           HostServices services)
    : m_settings(std::move(settings)),
      m_table(table),
      m_arguments(std::move(arguments)),
      m_services(services) {}

Host::~Host() {
  // Pages must go before the profile they were made with.
  for (const auto& window : std::as_const(m_windows)) delete window.data();
  // Cleared right after the deletes, so no entry is left pointing at a deleted window.
  m_windows.clear();
  // The profile goes last, after every window made with it.
  delete m_profile;
}

// With a dev server, the origin is its URL without the path; otherwise it is the embedded assets'
// origin.
QUrl Host::ownOrigin() const {
  return m_settings.devServerUrl.isValid() ? m_settings.devServerUrl.adjusted(QUrl::RemovePath)
                                           : assets::assetOrigin();
}

bool Host::isOwnPage(const QUrl& url) const {
  const QUrl origin = ownOrigin();
  return url.scheme() == origin.scheme() && url.host() == origin.host() &&
         url.port(-1) == origin.port(-1);
}

windows::WebWindow* Host::mainWindow() const { return window(m_settings.mainWindowLabel); }

windows::WebWindow* Host::window(const QString& label) const {
  // An unknown label gives a default entry whose data() is null; every caller checks for that.
  return m_windows.value(label).data();
}

StartResult Host::start(QString* error) {
  // 1. Single instance: a later launch hands over and ends here.
  m_instance = std::make_unique<instance::SingleInstance>(m_settings.instanceName);
  QString instanceError;
  switch (m_instance->claim(m_arguments, QDir::currentPath(), &instanceError)) {
    case instance::LaunchRole::HandedOver: return StartResult::HandedOver;
    // Another instance holds the name but did not answer the hand-over in time.
    case instance::LaunchRole::Unreachable:
      if (error)
        *error = QStringLiteral("%1 is already running but did not answer within %2 ms")
                     .arg(m_settings.productName)
                     .arg(instance::handOverTimeoutMs);
      return StartResult::Failed;
    case instance::LaunchRole::Failed:
      if (error) *error = QStringLiteral("single instance: ") + instanceError;
      return StartResult::Failed;
    case instance::LaunchRole::First: break;
  }
  // Connected only once this process is the first instance, which is the one that receives later
  // launches.
  connect(m_instance.get(), &instance::SingleInstance::secondLaunch, this, &Host::handleSecondLaunch);
#ifdef Q_OS_UNIX
  // Checked only now: a later launch hands over without a web view, so it needs no sandbox.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    if (error)
      *error = QStringLiteral("the web view's sandbox cannot run as root; run as a normal user, or set "
                              "QTWEBENGINE_DISABLE_SANDBOX=1 where that is intended (containers, CI)");
    return StartResult::Failed;
  }
#endif

  // 2. Deep links: the start's own address becomes the current deep link.
  m_deepLinks = std::make_unique<deeplink::DeepLinkState>(m_settings.deepLinkSchemes, m_arguments);
  connect(m_deepLinks.get(), &deeplink::DeepLinkState::received, this, [this](const QStringList& urls) {
    // Each batch of received addresses reaches the pages as one event carrying the URLs as an
    // array.
    m_events.emitEvent(QString::fromLatin1(deeplink::newUrlEvent), QJsonArray::fromStringList(urls));
  });

  // 3. HTTP client within the scope; 4. URL opener; 5. native dialogs.
  m_http = std::make_unique<net::HttpClient>(net::HttpScope::fromSettings(m_settings));
  // An injected service takes precedence. Only when none was given does the host make its own, and
  // m_services then points into the Host's own member.
  if (!m_services.urlOpener) {
    m_ownOpener = std::make_unique<net::DesktopUrlOpener>();
    m_services.urlOpener = m_ownOpener.get();
  }
  if (!m_services.saveDialog) {
    m_ownSaveDialog = std::make_unique<files::NativeSaveDialog>();
    m_services.saveDialog = m_ownSaveDialog.get();
  }
  // 6. The updater (signed updates) has its commands in the permission set but is not part of this
  // build yet: its calls answer that they are not available. 7. Process control: restart below.
  m_credentials = std::make_unique<credentials::CredentialStore>(m_settings.identifier);

  // The context must exist before registerCommands, which reads m_context->permissions. The
  // registry in turn must exist before createWindow dereferences m_registry.
  m_context = std::make_unique<HostContext>(buildContext(m_settings, m_table));
  registerCommands();

  // The profile and the asset scheme handler must be in place before the first window, since
  // createWindow passes m_profile to it and the page loads asset URLs through the handler.
  m_profile = createProfile();
  m_schemeHandler = std::make_unique<assets::AssetSchemeHandler>(m_context->assets);
  m_profile->installUrlSchemeHandler(assets::assetScheme, m_schemeHandler.get());

  // A dev server URL is used as it is. Otherwise the page is "/" on the asset origin, or the
  // configured content file when it is not index.html.
  QUrl content = m_settings.devServerUrl.isValid() ? m_settings.devServerUrl : assets::assetUrl(QStringLiteral("/"));
  if (!m_settings.devServerUrl.isValid() && m_settings.mainWindowContent != QLatin1String("index.html"))
    content = assets::assetUrl(m_settings.mainWindowContent);
  windows::WebWindow* main = createWindow(m_settings.mainWindowLabel, content, m_settings.mainWindowTitle,
                                          m_settings.mainWindowSize);
  main->setMinimumSize(m_settings.mainWindowMinimumSize);
  main->show();
  return StartResult::Running;
}

QWebEngineProfile* Host::createProfile() {
  // The default constructor gives an off-the-record profile, so no storage paths are set. The
  // profile is a raw pointer, deleted in the destructor.
  if (m_settings.offTheRecord) return new QWebEngineProfile();
  auto* profile = new QWebEngineProfile(m_settings.productName);
  QString dataDir = m_settings.dataDir;
  if (dataDir.isEmpty()) dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Storage goes to dataDir/webview and the cache to dataDir/webview-cache, with dataDir falling
  // back to the platform's app-data folder when it is empty.
  profile->setPersistentStoragePath(QDir(dataDir).filePath(QStringLiteral("webview")));
  profile->setCachePath(QDir(dataDir).filePath(QStringLiteral("webview-cache")));
  return profile;
}

windows::WebWindow* Host::createWindow(const QString& label, const QUrl& content, const QString& title,
                                       QSize size) {
  auto* window = new windows::WebWindow(label, m_profile, title, size);
  // The window deletes itself on close. The channel is a child of the page and the bridge a child
  // of the channel, so both go with it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* channel = new QWebChannel(window->page());
  auto* bridge = new bridge::CommandBridge(label, window->page(), *m_registry, channel);
  channel->registerObject(QStringLiteral("bridge"), bridge);
  window->page()->setWebChannel(channel);
  // The bridge script is added for this label and origin before the load below, so the page's own
  // scripts find it.
  window->page()->scripts().insert(bridge::bridgeScript(m_settings, ownOrigin(), label));
  m_events.attach(bridge);
  m_windows.insert(label, window);
  // On closing, the bridge leaves the event list and the label leaves the map. window(label) then
  // gives null and the label can be used again for a new window.
  connect(window, &windows::WebWindow::closing, this, [this](const QString& closed) {
    m_events.detach(closed);
    m_windows.remove(closed);
  });
  window->view()->load(content);
  emit windowCreated(label);
  return window;
}

void Host::handleSecondLaunch(const QStringList& arguments, const QString& workingDirectory) {
  Q_UNUSED(workingDirectory);  // the handler opens no files and ignores the launch's folder
  // Host options of the later launch are settings, not arguments.
  m_deepLinks->applyLaunch(parseLaunch(arguments).arguments);
  // If the main window has been closed, nothing is raised.
  if (windows::WebWindow* main = mainWindow()) main->restoreAndFocus();
}

void Host::restart() {
  // The new process must find no running instance, so this one stops listening first.
  m_instance->release();
  // The new process gets the same arguments, without the program path.
  QStringList relaunch = QCoreApplication::arguments().mid(1);
  // A failed start is only logged; this process quits either way.
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), relaunch))
    qWarning("[process] could not start the program again");
  QCoreApplication::quit();
}

void Host::registerCommands() {
  // The registry receives the permission set and the own-page test for checking callers.
  m_registry = std::make_unique<bridge::CommandRegistry>(
      m_context->permissions, [this](const QUrl& url) { return isOwnPage(url); });
  bridge::CommandRegistry& registry = *m_registry;

  registry.addSync(QStringLiteral("plugin:app|version"), [this](const CallContext&, const QJsonObject&) {
    return CommandResult::success(m_settings.version);
  });
  registry.addSync(QStringLiteral("plugin:app|name"), [this](const CallContext&, const QJsonObject&) {
    return CommandResult::success(m_settings.productName);
  });
  registry.addSync(QStringLiteral("plugin:app|identifier"), [this](const CallContext&, const QJsonObject&) {
    return CommandResult::success(m_settings.identifier);
  });
  m_events.registerCommands(registry);

  // Wraps a getter so that each window command acts on the calling page's window, found by its
  // label. When that window has closed, the command fails.
  auto windowGetter = [this](std::function<QJsonValue(windows::WebWindow&)> get) {
    return [this, get](const CallContext& context, const QJsonObject&) {
      windows::WebWindow* window = this->window(context.windowLabel);
      if (!window) return CommandResult::failure(QStringLiteral("the window is gone"));
      return CommandResult::success(get(*window));
    };
  };
  registry.addSync(QStringLiteral("plugin:window|title"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.windowTitle()); }));
  registry.addSync(QStringLiteral("plugin:window|inner_size"), windowGetter([](windows::WebWindow& w) {
                     // Physical pixels: an 800x600 window at a ratio of 1.5 reports 1200x900.
                     const qreal ratio = w.devicePixelRatioF();
                     return QJsonValue(QJsonObject{{QStringLiteral("width"), qRound(w.width() * ratio)},
                                                   {QStringLiteral("height"), qRound(w.height() * ratio)}});
                   }));
  registry.addSync(QStringLiteral("plugin:window|scale_factor"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.devicePixelRatioF()); }));
  registry.addSync(QStringLiteral("plugin:window|is_maximized"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.isMaximized()); }));
  registry.addSync(QStringLiteral("plugin:window|is_minimized"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.isMinimized()); }));
  registry.addSync(QStringLiteral("plugin:window|is_visible"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.isVisible()); }));
  registry.addSync(QStringLiteral("plugin:window|is_focused"),
                   windowGetter([](windows::WebWindow& w) { return QJsonValue(w.isActiveWindow()); }));
  registry.addSync(QStringLiteral("plugin:window|internal_toggle_maximize"),
                   windowGetter([](windows::WebWindow& w) {
                     if (w.isMaximized()) w.showNormal();
                     else w.showMaximized();
                     return QJsonValue(QJsonValue::Null);
                   }));

  registry.addSync(QStringLiteral("plugin:webview|create_webview_window"),
                   [this](const CallContext&, const QJsonObject& args) {
                     // The options may come nested under "options" or as the arguments themselves.
                     const QJsonObject options = args.value(QStringLiteral("options")).isObject()
                                                     ? args.value(QStringLiteral("options")).toObject()
                                                     : args;
                     const QString label = options.value(QStringLiteral("label")).toString();
                     // The label must pass the event-name rule and must not already be in use,
                     // since windows are kept by label.
                     if (!bridge::validEventName(label) || m_windows.contains(label))
                       return CommandResult::failure(
                           QStringLiteral("a new window needs a label of its own, not \"%1\"").arg(label));
                     const QString address = options.value(QStringLiteral("url")).toString(QStringLiteral("/"));
                     // The address is resolved against the own origin, so "/settings" lands on the
                     // host's page. An absolute address elsewhere fails the check below.
                     const QUrl content = ownOrigin().resolved(QUrl(address));
                     if (!isOwnPage(content))
                       return CommandResult::failure(
                           QStringLiteral("a new window shows one of the host's own pages, not ") + address);
                     // Defaults to 800x600. expandedTo raises each side to at least 200x150, so
                     // 100x700 becomes 200x700.
                     const QSize size(options.value(QStringLiteral("width")).toInt(800),
                                      options.value(QStringLiteral("height")).toInt(600));
                     windows::WebWindow* window = createWindow(
                         label, content,
                         options.value(QStringLiteral("title")).toString(m_settings.productName),
                         size.expandedTo(QSize(200, 150)));
                     window->show();
                     return CommandResult::success();
                   });

  registry.addSync(QStringLiteral("plugin:deep-link|get_current"), [this](const CallContext&, const QJsonObject&) {
    const auto current = m_deepLinks->current();
    // null when there is no current deep link.
    return CommandResult::success(current ? QJsonValue(QJsonArray::fromStringList(*current))
                                          : QJsonValue(QJsonValue::Null));
  });

  m_http->registerCommands(registry);
  // Captured as a plain pointer; the opener is either owned by the Host or injected, and must
  // outlive the registry.
  net::UrlOpener* opener = m_services.urlOpener;
  registry.addSync(QStringLiteral("plugin:opener|open_url"), [opener](const CallContext&, const QJsonObject& args) {
    return net::openUrlCommand(*opener, args);
  });
  registry.addSync(QStringLiteral("plugin:process|restart"), [this](const CallContext&, const QJsonObject&) {
    // Queued so the command returns its success before the process quits. Calling restart()
    // directly would quit inside the call.
    QMetaObject::invokeMethod(this, [this] { restart(); }, Qt::QueuedConnection);
    return CommandResult::success();
  });

  // The save dialog gets the calling window as its parent, found by label; that window may already
  // be gone, and then null is passed.
  files::registerSaveFile(registry, *m_services.saveDialog,
                          [this](const QString& label) -> QWidget* { return window(label); });
  m_credentials->registerCommands(registry);
}

}  // namespace tarvel::host
