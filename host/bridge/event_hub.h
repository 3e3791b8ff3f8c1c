// Host events towards pages: each window's listeners by event name, and emission to one window or
// to all that listen.
#pragma once

#include "bridge/command_bridge.h"
#include "bridge/command_registry.h"

#include <QHash>
#include <QMultiHash>
#include <QPointer>

namespace tarvel::host::bridge {

class EventHub final {
  Q_DISABLE_COPY_MOVE(EventHub)
public:
  EventHub() = default;

  void attach(CommandBridge* bridge);
  void detach(const QString& windowLabel);

  // Sends the event to every window that listens for it, or only to `target` when given.
  void emitEvent(const QString& event, const QJsonValue& payload, const QString& target = {});

  // plugin:event|listen, unlisten, emit, emit_to.
  void registerCommands(CommandRegistry& registry);

private:
  struct Listener {
    QString event;
    int id;
  };
  QHash<QString, QPointer<CommandBridge>> m_bridges;
  QMultiHash<QString, Listener> m_listeners;  // by window label
  int m_nextId = 1;
};

// Event names as the page may use them: letters, digits and - / : _.
bool validEventName(const QString& name);

}  // namespace tarvel::host::bridge
