// Page-facing bridge object.
#include "bridge/command_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>

namespace tarvel::host::bridge {

namespace {

QString jsonText(const QJsonValue& value) {
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

CommandBridge::CommandBridge(QString windowLabel, QWebEnginePage* page,
                             const CommandRegistry& registry, QObject* parent)
    : QObject(parent), m_windowLabel(std::move(windowLabel)), m_page(page), m_registry(registry) {}

void CommandBridge::invoke(int callId, const QString& command, const QJsonValue& args) {
  // The page's address is read when the call arrives: a page that navigated to another site keeps
  // the channel's transport but loses every command.
  const CallContext context{m_windowLabel, m_page ? m_page->url() : QUrl()};
  QPointer<CommandBridge> self(this);
  m_registry.dispatch(context, command, args, [self, callId](CommandResult result) {
    if (self) emit self->answered(callId, result.ok, jsonText(result.value));
  });
}

void CommandBridge::sendEvent(const QString& event, const QJsonValue& payload) {
  emit hostEvent(event, jsonText(payload));
}

}  // namespace tarvel::host::bridge
