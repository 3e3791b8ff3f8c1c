// Host windows: layout, title following the page, printing on the page's request, activation.
#include "windows/web_window.h"

#include "windows/host_page.h"
#include "windows/window_activation.h"

#include <QCloseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tarvel::host::windows {

WebWindow::WebWindow(QString label, QWebEngineProfile* profile, const QString& title, QSize size,
                     QWidget* parent)
    : QWidget(parent), m_label(std::move(label)) {
  setWindowTitle(title);
  resize(size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new QWebEngineView(this);
  m_page = new HostPage(profile, m_label, m_view);
  m_view->setPage(m_page);
  // The editor copies texts (parts lists) to the system clipboard, which the web view otherwise
  // keeps from pages.
  m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  layout->addWidget(m_view);

  // The page names its route in its title; a page without one leaves the window's title alone.
  connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& pageTitle) {
    if (!pageTitle.isEmpty() && pageTitle != m_page->url().toString() &&
        pageTitle != m_page->url().toString(QUrl::RemoveScheme).mid(2))
      setWindowTitle(pageTitle);
  });
  connect(m_view, &QWebEngineView::printRequested, this, &WebWindow::print);
}

WebWindow::~WebWindow() = default;

void WebWindow::closeEvent(QCloseEvent* event) {
  emit closing(m_label);
  QWidget::closeEvent(event);
}

void WebWindow::restoreAndFocus() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (isVisible() && !isMinimized() && !isActiveWindow()) {
    raise();
    activateWindow();
    forceForeground(this);
  }
}

void WebWindow::print() {
  if (m_printer) return;  // one print job at a time per window
  m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(m_printer.get(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [this](int result) {
    if (result != QDialog::Accepted) {
      m_printer.reset();
      return;
    }
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool) { m_printer.reset(); },
            Qt::SingleShotConnection);
    m_view->print(m_printer.get());
  });
  dialog->open();
}

}  // namespace tarvel::host::windows
