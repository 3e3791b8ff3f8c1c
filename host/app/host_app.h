// The desktop host: sets up its facilities in a fixed order, the command table and the windows, and
// answers later launches. main() and the tests build it the same way.
#pragma once

#include "app/host_context.h"
#include "bridge/command_registry.h"
#include "bridge/event_hub.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <span>

class QWebChannel;
class QWebEngineProfile;

namespace tarvel::host {

namespace assets { class AssetSchemeHandler; }
namespace credentials { class CredentialStore; }
namespace deeplink { class DeepLinkState; }
namespace files { class SaveDialog; }
namespace instance { class SingleInstance; }
namespace net { class HttpClient; class UrlOpener; }
namespace windows { class WebWindow; }

// Facilities a test may answer in place of the system's. Null: the system's own.
struct HostServices {
  files::SaveDialog* saveDialog = nullptr;
  net::UrlOpener* urlOpener = nullptr;
};

enum class StartResult { Running, HandedOver, Failed };

class Host final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(Host)
public:
  // arguments: the program path and the launch's arguments without host options.
  Host(HostSettings settings, std::span<const assets::EmbeddedAsset> table, QStringList arguments,
       HostServices services = {});
  ~Host() override;

  StartResult start(QString* error = nullptr);

  windows::WebWindow* mainWindow() const;
  windows::WebWindow* window(const QString& label) const;
  deeplink::DeepLinkState& deepLinks() const { return *m_deepLinks; }
  credentials::CredentialStore& credentials() const { return *m_credentials; }
  QWebEngineProfile* profile() const { return m_profile; }
  const HostSettings& settings() const { return m_settings; }
  QUrl ownOrigin() const;
  bool isOwnPage(const QUrl& url) const;

  // Runs the second-instance handler as if a later launch had handed these arguments over.
  void handleSecondLaunch(const QStringList& arguments, const QString& workingDirectory);

signals:
  void windowCreated(const QString& label);

private:
  void registerCommands();
  windows::WebWindow* createWindow(const QString& label, const QUrl& content, const QString& title,
                                   QSize size);
  QWebEngineProfile* createProfile();
  void restart();

  HostSettings m_settings;
  std::span<const assets::EmbeddedAsset> m_table;
  QStringList m_arguments;
  HostServices m_services;

  std::unique_ptr<instance::SingleInstance> m_instance;
  std::unique_ptr<deeplink::DeepLinkState> m_deepLinks;
  std::unique_ptr<net::HttpClient> m_http;
  std::unique_ptr<net::UrlOpener> m_ownOpener;
  std::unique_ptr<files::SaveDialog> m_ownSaveDialog;
  std::unique_ptr<credentials::CredentialStore> m_credentials;
  std::unique_ptr<HostContext> m_context;
  std::unique_ptr<bridge::CommandRegistry> m_registry;
  bridge::EventHub m_events;
  std::unique_ptr<assets::AssetSchemeHandler> m_schemeHandler;
  QWebEngineProfile* m_profile = nullptr;
  QHash<QString, QPointer<windows::WebWindow>> m_windows;
};

}  // namespace tarvel::host
