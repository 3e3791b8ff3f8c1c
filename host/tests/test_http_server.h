// A small HTTP/1.1 server on 127.0.0.1 for the host's HTTP tests: fixed answers by path, and a record
// of every connection and request it received.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace tarvel::host::test {

class TestHttpServer final : public QTcpServer {
  Q_OBJECT
public:
  struct Answer {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
  };
  struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
  };

  TestHttpServer();
  void answer(const QByteArray& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
  QString base() const;  // http://127.0.0.1:port

  int connections = 0;
  QList<Request> requests;

private:
  void serve(QTcpSocket* socket);
  QHash<QByteArray, Answer> m_answers;
};

}  // namespace tarvel::host::test
