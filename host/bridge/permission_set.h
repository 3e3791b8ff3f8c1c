// Which bridge commands a page may call. Only the main window has a set; any other window (the
// print window) may call nothing.
#pragma once

#include <QString>

namespace tarvel::host::bridge {

class PermissionSet final {
public:
  explicit PermissionSet(QString mainWindowLabel);

  bool allows(const QString& windowLabel, const QString& command) const;

private:
  QString m_mainWindowLabel;
};

}  // namespace tarvel::host::bridge
