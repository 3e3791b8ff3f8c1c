// Command dispatch with the origin and permission checks in front of every handler.
#include "bridge/command_registry.h"

namespace tarvel::host::bridge {

// The page predicate is kept as given and is called again on every dispatch, so its answer can
// change between calls.
CommandRegistry::CommandRegistry(PermissionSet permissions, std::function<bool(const QUrl&)> isOwnPage)
    : m_permissions(std::move(permissions)), m_isOwnPage(std::move(isOwnPage)) {}

void CommandRegistry::add(const QString& name, Handler handler) {
  // A second add under the same name replaces the earlier handler.
  m_handlers.insert(name, std::move(handler));
}

void CommandRegistry::addSync(
    const QString& name, std::function<CommandResult(const CallContext&, const QJsonObject&)> handler) {
  // The wrapped handler replies synchronously, inside dispatch, with whatever the synchronous
  // handler returns.
  add(name, [handler = std::move(handler)](const CallContext& context, const QJsonObject& args,
                                           Reply reply) { reply(handler(context, args)); });
}

void CommandRegistry::dispatch(const CallContext& context, const QString& name,
                               const QJsonValue& args, Reply reply) const {
  // The origin check comes first, so a foreign page gets the same refusal whatever command name it
  // sends and learns nothing about permissions or which commands exist.
  if (!m_isOwnPage(context.pageUrl)) {
    qWarning("[bridge] refused %s from a foreign page %s", qPrintable(name),
             qPrintable(context.pageUrl.toDisplayString()));
    reply(CommandResult::failure(
        QStringLiteral("host commands are offered only to the host's own pages")));
    return;
  }
  if (!m_permissions.allows(context.windowLabel, name)) {
    reply(CommandResult::failure(QStringLiteral("%1 not allowed: the window \"%2\" may not call it")
                                     .arg(name, context.windowLabel)));
    return;
  }
  auto handler = m_handlers.constFind(name);
  if (handler == m_handlers.constEnd()) {
    reply(CommandResult::failure(name + QStringLiteral(" is not available in this build")));
    return;
  }
  // Null and undefined pass and reach the handler as an empty object through toObject(); an array,
  // string, number or boolean is refused, e.g. args 5 gives "save_file: the argument must be a
  // JSON object".
  if (!args.isObject() && !args.isNull() && !args.isUndefined()) {
    reply(CommandResult::failure(name + QStringLiteral(": the argument must be a JSON object")));
    return;
  }
  (*handler)(context, args.toObject(), std::move(reply));
}

}  // namespace tarvel::host::bridge
