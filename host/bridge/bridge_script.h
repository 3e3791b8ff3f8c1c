// The script the host adds to each of its pages before the page's own scripts: the web channel's
// client, window.tarvelHost, the link script and the analytics sender.
#pragma once

#include "app/host_settings.h"

#include <QWebEngineScript>

namespace tarvel::host::bridge {

QWebEngineScript bridgeScript(const HostSettings& settings, const QUrl& ownOrigin,
                              const QString& windowLabel);

}  // namespace tarvel::host::bridge
