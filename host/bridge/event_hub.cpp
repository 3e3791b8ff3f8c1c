// Event listeners and emission.
#include "bridge/event_hub.h"

namespace tarvel::host::bridge {

bool validEventName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == u'-' || c == u'/' || c == u':' || c == u'_')) return false;
  return true;
}

void EventHub::attach(CommandBridge* bridge) {
  // A bridge attached under a label already present replaces the earlier one; the pointer is
  // guarded, so a deleted bridge is skipped during emission rather than called.
  m_bridges.insert(bridge->windowLabel(), bridge);
}

void EventHub::detach(const QString& windowLabel) {
  // Listeners go with the bridge, so a window opened later under the same label starts with none.
  m_bridges.remove(windowLabel);
  m_listeners.remove(windowLabel);
}

void EventHub::emitEvent(const QString& event, const QJsonValue& payload, const QString& target) {
  for (auto it = m_bridges.cbegin(); it != m_bridges.cend(); ++it) {
    // An empty target means every attached window.
    if (!target.isEmpty() && it.key() != target) continue;
    if (!it.value()) continue;
    bool listens = false;
    // constFind yields the first entry for this label and the loop walks on while the key still
    // matches; a window with several listeners for the same event still gets the event once.
    for (auto l = m_listeners.constFind(it.key()); l != m_listeners.cend() && l.key() == it.key(); ++l)
      listens = listens || l->event == event;
    if (listens) it.value()->sendEvent(event, payload);
  }
}

void EventHub::registerCommands(CommandRegistry& registry) {
  registry.addSync(QStringLiteral("plugin:event|listen"),
                   [this](const CallContext& context, const QJsonObject& args) {
                     const QString event = args.value(QStringLiteral("event")).toString();
                     if (!validEventName(event))
                       return CommandResult::failure(QStringLiteral("invalid event name"));
                     // Ids count up across all windows and are never reused, so no two listeners
                     // share one.
                     const int id = m_nextId++;
                     m_listeners.insert(context.windowLabel, {event, id});
                     return CommandResult::success(id);
                   });
  registry.addSync(QStringLiteral("plugin:event|unlisten"),
                   [this](const CallContext& context, const QJsonObject& args) {
                     // A missing or non-numeric eventId becomes -1, which no listener has because
                     // ids start at 1; unlisten then succeeds without removing anything, and it
                     // only ever searches the caller's own window.
                     const int id = args.value(QStringLiteral("eventId")).toInt(-1);
                     for (auto it = m_listeners.find(context.windowLabel);
                          it != m_listeners.end() && it.key() == context.windowLabel; ++it) {
                       if (it->id == id) {
                         // The loop stops right after erase because the erased iterator may not be
                         // advanced.
                         m_listeners.erase(it);
                         break;
                       }
                     }
                     return CommandResult::success();
                   });
  registry.addSync(QStringLiteral("plugin:event|emit"),
                   [this](const CallContext&, const QJsonObject& args) {
                     const QString event = args.value(QStringLiteral("event")).toString();
                     if (!validEventName(event))
                       return CommandResult::failure(QStringLiteral("invalid event name"));
                     // Every listening window receives it, the calling window included.
                     emitEvent(event, args.value(QStringLiteral("payload")));
                     return CommandResult::success();
                   });
  registry.addSync(QStringLiteral("plugin:event|emit_to"),
                   [this](const CallContext&, const QJsonObject& args) {
                     const QString event = args.value(QStringLiteral("event")).toString();
                     const QString target = args.value(QStringLiteral("target")).toString();
                     if (!validEventName(event) || target.isEmpty())
                       return CommandResult::failure(QStringLiteral("invalid event name or target"));
                     // A target label with no attached window sends nothing and still answers
                     // success.
                     emitEvent(event, args.value(QStringLiteral("payload")), target);
                     return CommandResult::success();
                   });
}

}  // namespace tarvel::host::bridge
