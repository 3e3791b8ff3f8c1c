// Navigation and console policy of host pages.
#include "windows/host_page.h"

#include "assets/asset_scheme_handler.h"

namespace tarvel::host::windows {

HostPage::HostPage(QWebEngineProfile* profile, QString windowLabel, QObject* parent)
    : QWebEnginePage(profile, parent), m_windowLabel(std::move(windowLabel)) {}

bool HostPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  const QString scheme = url.scheme();
  if (scheme == QLatin1String(assets::assetScheme) || scheme == QLatin1String("http") ||
      scheme == QLatin1String("https") || scheme == QLatin1String("about") ||
      scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  return false;
}

QWebEnginePage* HostPage::createWindow(WebWindowType) {
  // New windows come only from plugin:webview|create_webview_window, which applies the window
  // rules; links meant for a new window go to the system browser through the link script.
  return nullptr;
}

void HostPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                        int lineNumber, const QString& sourceId) {
  if (level == ErrorMessageLevel || qEnvironmentVariableIsSet("TARVEL_HOST_CONSOLE"))
    qInfo("[page %s] %s (%s:%d)", qPrintable(m_windowLabel), qPrintable(message),
          qPrintable(sourceId), lineNumber);
}

}  // namespace tarvel::host::windows
