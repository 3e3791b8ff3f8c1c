// save_file: the dialog comes first (cancelling answers false even for malformed data), then
// canonical base64 decoding, then the write, both off the event loop.
#include "files/save_file_command.h"

#include "files/base64_canonical.h"

#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QWidget>

namespace tarvel::host::files {

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Where the folder is not writable but the file is, write in place rather than fail.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

void registerSaveFile(bridge::CommandRegistry& registry, SaveDialog& dialog,
                      std::function<QWidget*(const QString& windowLabel)> owner) {
  registry.add(
      QStringLiteral("save_file"),
      [&dialog, owner](const bridge::CallContext& context, const QJsonObject& args,
                       bridge::Reply reply) {
        const QJsonValue name = args.value(QStringLiteral("name"));
        const QJsonValue data = args.value(QStringLiteral("data"));
        if (!name.isString() || !data.isString()) {
          reply(bridge::CommandResult::failure(
              QStringLiteral("save_file needs a name and data, both texts")));
          return;
        }
        QByteArray encoded = data.toString().toLatin1();
        dialog.ask(owner(context.windowLabel), name.toString(),
                   [reply, encoded = std::move(encoded)](std::optional<QUrl> location) mutable {
                     if (!location) {
                       reply(bridge::CommandResult::success(false));
                       return;
                     }
                     if (!location->isLocalFile()) {
                       reply(bridge::CommandResult::failure(
                           QStringLiteral("the chosen place is not a file on this computer: ") +
                           location->toDisplayString()));
                       return;
                     }
                     const QString path = location->toLocalFile();
                     // The answer comes back on the event loop's thread: the helper object lives
                     // there, and the queued call runs in its thread.
                     auto* receiver = new QObject;
                     QThreadPool::globalInstance()->start([reply, encoded = std::move(encoded), path,
                                                           receiver]() {
                       bridge::CommandResult result;
                       const Base64Result decoded = decodeCanonicalBase64(encoded);
                       if (!decoded.ok) {
                         result = bridge::CommandResult::failure(decoded.error);
                       } else if (auto error = writeWholeFile(path, decoded.bytes)) {
                         result = bridge::CommandResult::failure(*error);
                       } else {
                         result = bridge::CommandResult::success(true);
                       }
                       QMetaObject::invokeMethod(receiver, [reply, result, receiver] {
                         reply(result);
                         receiver->deleteLater();
                       });
                     });
                   });
      });
}

}  // namespace tarvel::host::files
