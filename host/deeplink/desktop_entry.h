// Registers the host and its tarvel: scheme with a Linux desktop for the current user: a desktop
// entry that takes the address as its one argument, and the default handler in mimeapps.list.
// (Windows needs registry keys under HKCU\Software\Classes\tarvel instead; the installer writes them.)
#pragma once

#include <QString>
#include <QStringList>

namespace tarvel::host::deeplink {

struct DesktopEntryResult {
  bool ok = false;
  QString entryPath;
  QString message;
};

// options are host options (--service URL ...) that every start from the entry carries; they are
// settings, so the address stays the launch's one argument. dataHome and configHome default to the
// user's XDG folders when empty.
DesktopEntryResult installDesktopEntry(const QString& executable, const QString& scheme,
                                       const QStringList& options = {}, QString dataHome = {},
                                       QString configHome = {});

// The Exec= value that starts the program with the options and the address.
QString desktopExecLine(const QString& executable, const QStringList& options = {});

}  // namespace tarvel::host::deeplink
