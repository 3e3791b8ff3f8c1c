// The page's HTTP client: requests prepared, sent and read in steps (fetch, fetch_send,
// fetch_read_body) so that the page sees the browser's fetch contract with a streamed body. Every
// address, redirects included, must lie within the HTTP scope; a refused request never leaves the
// machine.
#pragma once

#include "bridge/command_registry.h"
#include "net/http_scope.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class QNetworkReply;

namespace tarvel::host::net {

class HttpClient final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(HttpClient)
public:
  explicit HttpClient(HttpScope scope, QObject* parent = nullptr);
  ~HttpClient() override;

  void registerCommands(bridge::CommandRegistry& registry);

private:
  struct Exchange;

  void fetch(const QJsonObject& args, bridge::Reply reply);
  void send(int rid, bridge::Reply reply);
  void readBody(int rid, bridge::Reply reply);
  void cancel(int rid, const QString& why);
  void close(int rid);

  void answerHead(Exchange& exchange);
  void answerBody(Exchange& exchange);
  void fail(Exchange& exchange, const QString& text);
  Exchange* find(int rid);

  HttpScope m_scope;
  QNetworkAccessManager m_network;
  std::map<int, std::unique_ptr<Exchange>> m_exchanges;
  int m_nextRid = 1;
};

}  // namespace tarvel::host::net
