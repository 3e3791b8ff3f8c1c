// save_file {name, data}: asks where to save, then decodes and writes on a worker thread. Answers
// true when written, false when the user cancelled, or the error text.
#pragma once

#include "bridge/command_registry.h"
#include "files/save_dialog.h"

#include <functional>

class QWidget;

namespace tarvel::host::files {

// Writes all bytes to the path, creating the file or replacing its contents; the old contents stay
// intact until the new ones are complete. Returns the system's error text on failure.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes);

// Registers save_file. owner gives the window the dialog belongs to.
void registerSaveFile(bridge::CommandRegistry& registry, SaveDialog& dialog,
                      std::function<QWidget*(const QString& windowLabel)> owner);

}  // namespace tarvel::host::files
