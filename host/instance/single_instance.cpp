// Single instance over QLocalServer/QLocalSocket. A message is one length-prefixed JSON object
// {"args": [...], "cwd": "..."}; the running instance answers "ok" once it has taken it.
#include "instance/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace tarvel::host::instance {

namespace {

// Upper limit on a frame's declared body size: 1 MiB. A larger length, or a negative one, aborts
// the connection.
constexpr qint32 maxMessageBytes = 1 << 20;
const QByteArray acknowledgement = "ok";

enum class HandOver { Done, NoInstance, NoAnswer };

// Connects as a client and sends a 4-byte length, then the compact JSON. The length is big-endian,
// which is QDataStream's default. It then waits for "ok". A failed connect means nobody is
// listening; any later timeout, or a different answer, counts as NoAnswer.
HandOver handOver(const QString& name, const QStringList& arguments, const QString& cwd) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(handOverTimeoutMs)) return HandOver::NoInstance;
  QJsonObject message{{QStringLiteral("args"), QJsonArray::fromStringList(arguments)},
                      {QStringLiteral("cwd"), cwd}};
  const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
  QByteArray frame;
  QDataStream(&frame, QIODevice::WriteOnly) << static_cast<qint32>(body.size());
  frame += body;
  socket.write(frame);
  if (!socket.waitForBytesWritten(handOverTimeoutMs)) return HandOver::NoAnswer;
  QByteArray answer;
  // The answer can arrive in pieces, so reading goes on until there are at least as many bytes as
  // the acknowledgement has. Each wait allows three times the normal timeout.
  while (answer.size() < acknowledgement.size()) {
    if (!socket.waitForReadyRead(handOverTimeoutMs * 3)) return HandOver::NoAnswer;
    answer += socket.readAll();
  }
  return answer.startsWith(acknowledgement) ? HandOver::Done : HandOver::NoAnswer;
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {
  // Only the same user may hand launches over; another user's process gets no connection.
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() { release(); }

LaunchRole SingleInstance::claim(const QStringList& arguments, const QString& workingDirectory,
                                 QString* error) {
  // QLockFile unlocks when it is destroyed, so the lock covers only this check-then-listen step. A
  // lock older than 10 s counts as stale, and tryLock waits up to 10 s to get it.
  QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(10000)) {
    if (error) *error = QStringLiteral("another launch holds the start-up lock");
    return LaunchRole::Failed;
  }
  // Unreachable leaves the socket name alone, because an instance may still own it.
  switch (handOver(m_name, arguments, workingDirectory)) {
    case HandOver::Done: return LaunchRole::HandedOver;
    case HandOver::NoAnswer: return LaunchRole::Unreachable;
    case HandOver::NoInstance: break;
  }
  // Nobody answered under the lock, so a socket file left by a crashed instance is stale.
  QLocalServer::removeServer(m_name);
  if (!m_server.listen(m_name)) {
    if (error) *error = m_server.errorString();
    return LaunchRole::Failed;
  }
  return LaunchRole::First;
}

void SingleInstance::release() {
  // The destructor also calls this, so a second call does nothing.
  if (m_server.isListening()) m_server.close();
}

void SingleInstance::acceptConnection() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) {
    // Each socket deletes itself once the peer disconnects, and that includes the disconnect this
    // side starts after acknowledging.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket = QPointer<QLocalSocket>(socket)] {
      if (!socket) return;
      // Nothing is consumed until the whole frame has arrived. peek reads the length without
      // removing it, and the handler returns to wait for the next readyRead. For example, a
      // 10-byte body needs 14 bytes available.
      if (socket->bytesAvailable() < 4) return;
      qint32 size = 0;
      {
        QByteArray head = socket->peek(4);
        QDataStream(head) >> size;
      }
      if (size < 0 || size > maxMessageBytes) {
        socket->abort();
        return;
      }
      if (socket->bytesAvailable() < 4 + size) return;
      socket->read(4);
      // Malformed JSON gives an empty object. The launch is still acknowledged and reported, with
      // no arguments and an empty folder.
      const QJsonObject message = QJsonDocument::fromJson(socket->read(size)).object();
      // The acknowledgement is written and flushed before secondLaunch is emitted, so the waiting
      // launch gets its answer without waiting for the signal's handlers.
      socket->write(acknowledgement);
      socket->flush();
      socket->disconnectFromServer();
      QStringList arguments;
      // Entries in args that are not texts become empty strings.
      for (const QJsonValue& value : message.value(QStringLiteral("args")).toArray())
        arguments << value.toString();
      emit secondLaunch(arguments, message.value(QStringLiteral("cwd")).toString());
    });
  }
}

}  // namespace tarvel::host::instance
