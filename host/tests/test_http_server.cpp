// Minimal request parsing (one request per connection) for the test server.
#include "test_http_server.h"

#include <QTcpSocket>

namespace tarvel::host::test {

TestHttpServer::TestHttpServer() {
  // Port 0 lets the system pick a free port, which base() reads back; a server that cannot listen
  // ends the whole run.
  if (!listen(QHostAddress::LocalHost, 0)) qFatal("test server cannot listen");
  connect(this, &QTcpServer::newConnection, this, [this] {
    // Each signal takes every pending connection; connections counts each accepted socket, even
    // one that never sends a request.
    while (QTcpSocket* socket = nextPendingConnection()) {
      ++connections;
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QString TestHttpServer::base() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void TestHttpServer::serve(QTcpSocket* socket) {
  // Bytes from earlier readyRead calls are kept in the socket's "pending" property until the
  // header and the whole body have arrived.
  QByteArray data = socket->property("pending").toByteArray() + socket->readAll();
  const qsizetype headEnd = data.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    socket->setProperty("pending", data);
    return;
  }
  Request request;
  const QList<QByteArray> lines = data.left(headEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.path = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Names are lower-cased so that lookups ignore case; a line without a colon, or one that
    // starts with a colon, is skipped.
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  // A missing Content-Length reads as 0, so a request without a body is complete at the blank
  // line.
  const int length = request.headers.value("content-length").toInt();
  if (data.size() < headEnd + 4 + length) {
    socket->setProperty("pending", data);
    return;
  }
  request.body = data.mid(headEnd + 4, length);
  socket->setProperty("pending", QByteArray());
  requests.push_back(request);

  // The query is dropped before lookup, so "/a?x=1" gets the answer for "/a"; unknown paths get
  // 404 "not found".
  const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
  const Answer answer = m_answers.value(path, Answer{404, "text/plain", "not found", {}});
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Test\r\n";
  reply += "Content-Type: " + answer.contentType + "\r\n";
  reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  for (const auto& header : answer.headers) reply += header.first + ": " + header.second + "\r\n";
  reply += "Connection: close\r\n\r\n" + answer.body;
  socket->write(reply);
  // One request per connection: the socket is closed after the reply.
  socket->disconnectFromHost();
}

}  // namespace tarvel::host::test
