// The system's save dialog, opened without blocking the event loop.
#include "files/save_dialog.h"

#include <QFileDialog>

namespace tarvel::host::files {

// Returns at once; the answer comes later, through the callback, on the event loop.
void NativeSaveDialog::ask(QWidget* owner, const QString& suggestedName,
                           std::function<void(std::optional<QUrl>)> answer) {
  // The dialog is created on the heap with the owner as its parent. WA_DeleteOnClose frees it once
  // it closes, so several dialogs can wait at the same time.
  auto* dialog = new QFileDialog(owner);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedName);
  // The dialog is the connection's context, so the connection ends when the dialog does. A
  // rejected dialog and an empty selection both answer with nothing.
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, answer = std::move(answer)](int result) {
                     const QList<QUrl> chosen = dialog->selectedUrls();
                     if (result == QDialog::Accepted && !chosen.isEmpty())
                       answer(chosen.first());
                     else
                       answer(std::nullopt);
                   });
  // open() shows the dialog window-modal and returns without a nested event loop, unlike exec().
  dialog->open();
}

}  // namespace tarvel::host::files
