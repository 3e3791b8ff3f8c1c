// The answer of a bridge command: a JSON result, or an error text for the page's rejected promise.
#pragma once

#include <QJsonValue>
#include <QString>

#include <functional>

namespace tarvel::host::bridge {

struct CommandResult {
  bool ok = true;
  QJsonValue value;  // the result, or the error text when !ok

  static CommandResult success(QJsonValue value = QJsonValue::Null) { return {true, std::move(value)}; }
  static CommandResult failure(const QString& text) { return {false, QJsonValue(text)}; }
};

// Called exactly once per command, possibly after the event loop has turned.
using Reply = std::function<void(CommandResult)>;

}  // namespace tarvel::host::bridge
