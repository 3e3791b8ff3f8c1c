// The web page of a host window: no pop-up windows of its own making, no navigation to schemes the
// web view cannot show (a tarvel: address inside the page goes nowhere), page errors on stderr.
#pragma once

#include <QWebEnginePage>

namespace tarvel::host::windows {

class HostPage final : public QWebEnginePage {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(HostPage)
public:
  HostPage(QWebEngineProfile* profile, QString windowLabel, QObject* parent = nullptr);

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceId) override;

private:
  QString m_windowLabel;
};

}  // namespace tarvel::host::windows
