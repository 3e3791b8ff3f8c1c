// HTTP exchanges over QNetworkAccessManager, keyed by a resource id the page holds.
#include "net/http_client.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tarvel::host::net {

namespace {

// The largest chunk one fetch_read_body answer carries, counted before base64: 4 MiB. A bigger
// buffer is handed out over several reads.
constexpr qsizetype maxChunkBytes = 4 << 20;
// Limit on entries in m_exchanges, counting prepared, sent and unread ones alike. Once reached,
// fetch refuses new requests until one closes.
constexpr int maxOpenExchanges = 256;

// A redirect status counts as followed only when it has a Location header. answerHead holds such a
// response back while it is unfinished, because the stack moves on to the new address.
bool isFollowedRedirect(int status, const QNetworkReply& reply) {
  return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
         reply.hasRawHeader("Location");
}

// Headers the network stack computes itself; a page-set value would only contradict it.
bool managedHeader(const QByteArray& name) {
  const QByteArray lower = name.toLower();
  return lower == "host" || lower == "content-length" || lower == "connection" ||
         lower == "transfer-encoding";
}

}  // namespace

// One request's life, from fetch to close. headWaiter holds the pending fetch_send reply and
// bodyWaiter the pending fetch_read_body reply. buffer keeps body bytes the page has not taken
// yet. error keeps the first failure text.
struct HttpClient::Exchange {
  int rid = 0;
  QNetworkRequest request;
  QByteArray method;
  QByteArray body;
  QPointer<QNetworkReply> reply;
  bool headAnswered = false;
  bool finished = false;
  bool closed = false;
  QString error;
  QByteArray buffer;
  bridge::Reply headWaiter;
  bridge::Reply bodyWaiter;
};

HttpClient::HttpClient(HttpScope scope, QObject* parent)
    : QObject(parent), m_scope(std::move(scope)) {
  // With this policy each redirect waits for redirectAllowed, and send emits that only for targets
  // inside the scope.
  m_network.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

HttpClient::~HttpClient() {
  // Replies still running are aborted when the client goes away.
  for (auto& [rid, exchange] : m_exchanges)
    if (exchange->reply) exchange->reply->abort();
}

void HttpClient::registerCommands(bridge::CommandRegistry& registry) {
  using bridge::CallContext;
  using bridge::Reply;
  // A missing rid, or one that is not a number, gives -1, and no exchange has that id, because ids
  // start at 1 and go up.
  auto ridOf = [](const QJsonObject& args) { return args.value(QStringLiteral("rid")).toInt(-1); };
  registry.add(QStringLiteral("plugin:http|fetch"),
               [this](const CallContext&, const QJsonObject& args, Reply reply) {
                 fetch(args, std::move(reply));
               });
  registry.add(QStringLiteral("plugin:http|fetch_send"),
               [this, ridOf](const CallContext&, const QJsonObject& args, Reply reply) {
                 send(ridOf(args), std::move(reply));
               });
  registry.add(QStringLiteral("plugin:http|fetch_read_body"),
               [this, ridOf](const CallContext&, const QJsonObject& args, Reply reply) {
                 readBody(ridOf(args), std::move(reply));
               });
  // cancel alone can leave a sent exchange in the map, so that its error can still be read. The
  // two commands below also close it, which fails any body read still waiting.
  registry.addSync(QStringLiteral("plugin:http|fetch_cancel"),
                   [this, ridOf](const CallContext&, const QJsonObject& args) {
                     cancel(ridOf(args), QStringLiteral("Request cancelled"));
                     return bridge::CommandResult::success();
                   });
  registry.addSync(QStringLiteral("plugin:http|fetch_cancel_body"),
                   [this, ridOf](const CallContext&, const QJsonObject& args) {
                     cancel(ridOf(args), QStringLiteral("Request cancelled"));
                     close(ridOf(args));
                     return bridge::CommandResult::success();
                   });
  registry.addSync(QStringLiteral("plugin:resources|close"),
                   [this, ridOf](const CallContext&, const QJsonObject& args) {
                     cancel(ridOf(args), QStringLiteral("Request cancelled"));
                     close(ridOf(args));
                     return bridge::CommandResult::success();
                   });
}

HttpClient::Exchange* HttpClient::find(int rid) {
  auto it = m_exchanges.find(rid);
  return it == m_exchanges.end() ? nullptr : it->second.get();
}

void HttpClient::fetch(const QJsonObject& args, bridge::Reply reply) {
  const QString text = args.value(QStringLiteral("url")).toString();
  // The scope check comes before anything is stored, so a refused address gets no rid and can
  // never be sent.
  const std::optional<QUrl> address = m_scope.admit(QUrl(text, QUrl::StrictMode));
  if (!address) {
    reply(bridge::CommandResult::failure(notAllowedText(text)));
    return;
  }
  if (static_cast<int>(m_exchanges.size()) >= maxOpenExchanges) {
    reply(bridge::CommandResult::failure(QStringLiteral("too many open requests")));
    return;
  }
  auto exchange = std::make_unique<Exchange>();
  exchange->rid = m_nextRid++;
  exchange->method = args.value(QStringLiteral("method")).toString(QStringLiteral("GET")).toUtf8();
  exchange->request.setUrl(*address);
  const QJsonValue headers = args.value(QStringLiteral("headers"));
  // Host, Content-Length, Connection and Transfer-Encoding are dropped without notice. Any other
  // name is set as given, and a repeated name replaces the earlier value.
  auto setHeader = [&](const QString& name, const QString& value) {
    const QByteArray key = name.toUtf8();
    if (!managedHeader(key)) exchange->request.setRawHeader(key, value.toUtf8());
  };
  // Headers come either as [name, value] pairs or as an object. A missing part of a pair reads as
  // an empty text.
  if (headers.isArray()) {
    for (const QJsonValue& pair : headers.toArray())
      setHeader(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
  } else if (headers.isObject()) {
    const QJsonObject object = headers.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) setHeader(it.key(), it.value().toString());
  }
  const QJsonValue body = args.value(QStringLiteral("body"));
  if (body.isString()) {
    // A body that Qt's decoder rejects refuses the whole fetch. Without a body, an empty one is
    // sent.
    auto decoded = QByteArray::fromBase64Encoding(body.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
      reply(bridge::CommandResult::failure(QStringLiteral("the request body is not base64")));
      return;
    }
    exchange->body = *decoded;
  }
  const int rid = exchange->rid;
  // The exchange stays in the map, prepared, until fetch_send; the page gets only its rid.
  m_exchanges.emplace(rid, std::move(exchange));
  reply(bridge::CommandResult::success(rid));
}

void HttpClient::send(int rid, bridge::Reply reply) {
  Exchange* exchange = find(rid);
  // Refused when the rid is unknown, already sent, or finished. A recorded error, such as a
  // cancellation, is reported instead of the general text.
  if (!exchange || exchange->reply || exchange->finished) {
    reply(bridge::CommandResult::failure(exchange && !exchange->error.isEmpty()
                                             ? exchange->error
                                             : QStringLiteral("no request to send")));
    return;
  }
  exchange->headWaiter = std::move(reply);
  QNetworkReply* networkReply =
      m_network.sendCustomRequest(exchange->request, exchange->method, exchange->body);
  exchange->reply = networkReply;
  // Each redirect target is checked against the scope. If it lies outside, the pending fetch_send
  // fails with the refusal and the reply is aborted. The finished handler then keeps that first
  // error and closes the exchange.
  connect(networkReply, &QNetworkReply::redirected, this, [this, rid, networkReply](const QUrl& to) {
    Exchange* exchange = find(rid);
    if (!exchange) return;
    if (m_scope.allows(to)) {
      emit networkReply->redirectAllowed();
      return;
    }
    fail(*exchange, notAllowedText(to.toString()));
    networkReply->abort();
  });
  connect(networkReply, &QNetworkReply::metaDataChanged, this, [this, rid] {
    if (Exchange* exchange = find(rid)) answerHead(*exchange);
  });
  connect(networkReply, &QNetworkReply::readyRead, this, [this, rid] {
    Exchange* exchange = find(rid);
    if (!exchange || !exchange->reply) return;
    // The head is answered before the bytes are buffered, because readBody accepts reads only
    // after the head has gone out.
    answerHead(*exchange);
    exchange->buffer += exchange->reply->readAll();
    answerBody(*exchange);
  });
  connect(networkReply, &QNetworkReply::finished, this, [this, rid] {
    Exchange* exchange = find(rid);
    if (!exchange || !exchange->reply) return;
    QNetworkReply* finishedReply = exchange->reply;
    exchange->buffer += finishedReply->readAll();
    // A reply that carries an HTTP status is a response even with an error code such as 404, and
    // it is passed on. Only errors without a status, or an abort, become the exchange's error; an
    // abort reads "Request cancelled".
    const bool hasStatus = finishedReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (exchange->error.isEmpty() && finishedReply->error() != QNetworkReply::NoError &&
        (!hasStatus || finishedReply->error() == QNetworkReply::OperationCanceledError))
      exchange->error = finishedReply->error() == QNetworkReply::OperationCanceledError
                            ? QStringLiteral("Request cancelled")
                            : finishedReply->errorString();
    // A response that ends before any signal delivered its head, such as a final redirect hop,
    // gets its head here.
    if (exchange->error.isEmpty()) answerHead(*exchange);
    exchange->finished = true;
    if (!exchange->error.isEmpty() && !exchange->headAnswered) {
      // The page learns of the failure from fetch_send and never reads a body: end it here.
      fail(*exchange, exchange->error);
      close(rid);
      return;
    }
    answerBody(*exchange);
    // The exchange's QPointer becomes null once the reply is deleted, so later calls find no
    // reply.
    finishedReply->deleteLater();
  });
}

// Sends the head only once, and only while fetch_send is waiting. With no status yet, or with a
// redirect still being followed, it returns and waits for a later signal.
void HttpClient::answerHead(Exchange& exchange) {
  if (exchange.headAnswered || !exchange.reply || !exchange.headWaiter) return;
  QNetworkReply& reply = *exchange.reply;
  const QVariant statusValue = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusValue.isValid()) return;
  const int status = statusValue.toInt();
  // Example: a 302 with Location waits for the next hop, while a 302 without Location goes to the
  // page unchanged.
  if (isFollowedRedirect(status, reply) && !reply.isFinished()) return;
  QJsonArray headers;
  for (const auto& pair : reply.rawHeaderPairs())
    headers.append(QJsonArray{QString::fromUtf8(pair.first), QString::fromUtf8(pair.second)});
  QJsonObject head{
      {QStringLiteral("status"), status},
      {QStringLiteral("statusText"),
       QString::fromUtf8(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())},
      {QStringLiteral("url"), reply.url().toString()},
      {QStringLiteral("headers"), headers},
      {QStringLiteral("rid"), exchange.rid},
  };
  exchange.headAnswered = true;
  // The waiter is moved out and cleared before it is called, so any re-entry sees no pending head.
  auto waiter = std::move(exchange.headWaiter);
  exchange.headWaiter = nullptr;
  waiter(bridge::CommandResult::success(head));
}

// Hands out at most one chunk per read. It waits while the buffer is empty and the reply is still
// running. It fails only when nothing is buffered and an error is set. Example: 10 MiB buffered
// after the finish are read as 4, 4, then 2 MiB, and only the last read has done true.
void HttpClient::answerBody(Exchange& exchange) {
  if (!exchange.bodyWaiter) return;
  if (exchange.buffer.isEmpty() && !exchange.finished) return;
  auto waiter = std::move(exchange.bodyWaiter);
  exchange.bodyWaiter = nullptr;
  if (exchange.buffer.isEmpty() && !exchange.error.isEmpty()) {
    waiter(bridge::CommandResult::failure(exchange.error));
    return;
  }
  const QByteArray chunk = exchange.buffer.left(maxChunkBytes);
  exchange.buffer.remove(0, chunk.size());
  // Bytes buffered before an error are still delivered with success.
  const bool done = exchange.finished && exchange.buffer.isEmpty();
  const int rid = exchange.rid;
  waiter(bridge::CommandResult::success(
      QJsonObject{{QStringLiteral("data"), QString::fromLatin1(chunk.toBase64())},
                  {QStringLiteral("done"), done}}));
  // A clean end closes the exchange at once. After an error it stays, so the next read reports the
  // error, until the page closes it.
  if (done && exchange.error.isEmpty()) close(rid);
}

void HttpClient::readBody(int rid, bridge::Reply reply) {
  Exchange* exchange = find(rid);
  // A body read needs the head answered first, and only one read may wait at a time.
  if (!exchange || !exchange->headAnswered) {
    reply(bridge::CommandResult::failure(QStringLiteral("no response to read")));
    return;
  }
  if (exchange->bodyWaiter) {
    reply(bridge::CommandResult::failure(QStringLiteral("the body is already being read")));
    return;
  }
  exchange->bodyWaiter = std::move(reply);
  answerBody(*exchange);
}

void HttpClient::fail(Exchange& exchange, const QString& text) {
  // The first error is kept; a later text, such as a cancellation after a refusal, does not
  // replace it.
  if (exchange.error.isEmpty()) exchange.error = text;
  // Only a waiting fetch_send is failed here. A waiting body read learns of the error through
  // answerBody or close.
  if (exchange.headWaiter) {
    auto waiter = std::move(exchange.headWaiter);
    exchange.headWaiter = nullptr;
    waiter(bridge::CommandResult::failure(exchange.error));
  }
}

void HttpClient::cancel(int rid, const QString& why) {
  Exchange* exchange = find(rid);
  if (!exchange) return;
  fail(*exchange, why);
  // A running reply is aborted, and its finished handler records the cancellation and answers the
  // waiters. A finished reply whose head was already answered stays until the page closes it.
  if (exchange->reply && !exchange->reply->isFinished()) {
    exchange->reply->abort();
  } else if (!exchange->reply) {
    // Never sent: nothing will answer later, so the exchange ends here.
    close(rid);
  }
}

void HttpClient::close(int rid) {
  auto it = m_exchanges.find(rid);
  if (it == m_exchanges.end()) return;
  Exchange& exchange = *it->second;
  // A body read still waiting is answered with the cancellation before the exchange is removed.
  if (exchange.bodyWaiter) {
    auto waiter = std::move(exchange.bodyWaiter);
    exchange.bodyWaiter = nullptr;
    waiter(bridge::CommandResult::failure(QStringLiteral("Request cancelled")));
  }
  if (exchange.reply) {
    // The client's connections are cut first, so the abort's finished signal cannot reach handlers
    // for an exchange that is being erased.
    exchange.reply->disconnect(this);
    if (!exchange.reply->isFinished()) exchange.reply->abort();
    exchange.reply->deleteLater();
  }
  m_exchanges.erase(it);
}

}  // namespace tarvel::host::net
