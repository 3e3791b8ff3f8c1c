// Registers the host and its tarvel: scheme with a Linux desktop for the current user: a desktop
// entry that takes the address as its one argument, and the default handler in mimeapps.list.
// (Windows needs registry keys under HKCU\Software\Classes\tarvel instead; the installer writes them.)
#pragma once

#include <QString>

namespace tarvel::host::deeplink {

struct DesktopEntryResult {
  bool ok = false;
  QString entryPath;
  QString message;
};

// dataHome and configHome default to the XDG folders of the user when empty.
DesktopEntryResult installDesktopEntry(const QString& executable, const QString& scheme,
                                       QString dataHome = {}, QString configHome = {});

// The Exec= value that starts the program with the address as its one argument.
QString desktopExecLine(const QString& executable);

}  // namespace tarvel::host::deeplink
