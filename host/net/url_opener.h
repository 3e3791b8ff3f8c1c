// Opens addresses in the system browser or mail program: http, https, mailto and tel only.
#pragma once

#include "bridge/command_result.h"

#include <QJsonObject>
#include <QUrl>

namespace tarvel::host::net {

class UrlOpener {
public:
  virtual ~UrlOpener() = default;
  virtual bool open(const QUrl& address) = 0;
};

// The operating system's handler for the address's scheme.
class DesktopUrlOpener final : public UrlOpener {
public:
  bool open(const QUrl& address) override;
};

bool openableScheme(const QUrl& address);

// plugin:opener|open_url {url}
bridge::CommandResult openUrlCommand(UrlOpener& opener, const QJsonObject& args);

}  // namespace tarvel::host::net
