// A top-level host window holding one web view: the main window and the print windows.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QPrinter;
class QWebEngineProfile;
class QWebEngineView;

namespace tarvel::host::windows {

class HostPage;

class WebWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebWindow)
public:
  WebWindow(QString label, QWebEngineProfile* profile, const QString& title, QSize size,
            QWidget* parent = nullptr);
  ~WebWindow() override;

  const QString& label() const { return m_label; }
  QWebEngineView* view() const { return m_view; }
  HostPage* page() const { return m_page; }

  // A later launch: restore from the minimised state, then bring the window to the front unless it
  // is hidden, still minimised or already the active window.
  void restoreAndFocus();

signals:
  void closing(const QString& label);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void print();

  QString m_label;
  HostPage* m_page = nullptr;
  QWebEngineView* m_view = nullptr;
  std::unique_ptr<QPrinter> m_printer;
};

}  // namespace tarvel::host::windows
