// The save dialog behind a small interface: the product always shows the system's dialog; tests
// answer in its place.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace tarvel::host::files {

class SaveDialog {
public:
  virtual ~SaveDialog() = default;
  // Asks where to save; answers the chosen location, or nothing when the user cancelled. Must not
  // block the event loop: several saves may wait at once, each with its own dialog.
  virtual void ask(QWidget* owner, const QString& suggestedName,
                   std::function<void(std::optional<QUrl>)> answer) = 0;
};

// The system's save dialog, window-modal to the owner: no file-type filters, no starting folder.
class NativeSaveDialog final : public SaveDialog {
public:
  void ask(QWidget* owner, const QString& suggestedName,
           std::function<void(std::optional<QUrl>)> answer) override;
};

}  // namespace tarvel::host::files
