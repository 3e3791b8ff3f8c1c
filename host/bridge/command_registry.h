// One table from command name to handler. Every call passes the same checks, in this order, before
// its handler runs: the calling page is one of the host's own, the window's permission set holds the
// command, the command exists, and its argument is a JSON object.
#pragma once

#include "bridge/command_result.h"
#include "bridge/permission_set.h"

#include <QHash>
#include <QJsonObject>
#include <QUrl>

#include <functional>

namespace tarvel::host::bridge {

struct CallContext {
  QString windowLabel;
  QUrl pageUrl;
};

using Handler = std::function<void(const CallContext&, const QJsonObject& args, Reply reply)>;

class CommandRegistry final {
  Q_DISABLE_COPY_MOVE(CommandRegistry)
public:
  CommandRegistry(PermissionSet permissions, std::function<bool(const QUrl&)> isOwnPage);

  void add(const QString& name, Handler handler);

  // A synchronous handler: its result is the reply.
  void addSync(const QString& name,
               std::function<CommandResult(const CallContext&, const QJsonObject&)> handler);

  void dispatch(const CallContext& context, const QString& name, const QJsonValue& args,
                Reply reply) const;

private:
  PermissionSet m_permissions;
  std::function<bool(const QUrl&)> m_isOwnPage;
  QHash<QString, Handler> m_handlers;
};

}  // namespace tarvel::host::bridge
