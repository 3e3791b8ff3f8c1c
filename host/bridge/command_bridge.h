// The object a page reaches over the web channel: it forwards each call to the command registry and
// carries answers and host events back. One per window, so answers never cross windows.
#pragma once

#include "bridge/command_registry.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>

class QWebEnginePage;

namespace tarvel::host::bridge {

class CommandBridge final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CommandBridge)
public:
  CommandBridge(QString windowLabel, QWebEnginePage* page, const CommandRegistry& registry,
                QObject* parent = nullptr);

  const QString& windowLabel() const { return m_windowLabel; }

  Q_INVOKABLE void invoke(int callId, const QString& command, const QJsonValue& args);

  // Sends a host event to this window's page.
  void sendEvent(const QString& event, const QJsonValue& payload);

signals:
  // Results and payloads travel as JSON text: the channel's own conversion of a JSON value turns
  // null into an empty array.
  void answered(int callId, bool ok, const QString& resultJson);
  void hostEvent(const QString& event, const QString& payloadJson);

private:
  QString m_windowLabel;
  QPointer<QWebEnginePage> m_page;
  const CommandRegistry& m_registry;
};

}  // namespace tarvel::host::bridge
