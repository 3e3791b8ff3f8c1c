// Keeps one running host per user session: a later launch hands its arguments and working folder to
// the running instance over a local socket and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace tarvel::host::instance {

enum class LaunchRole {
  First,        // no instance runs: this process now listens and becomes the running instance
  HandedOver,   // a running instance took the arguments; this process should end
  Unreachable,  // an instance holds the name but did not take the arguments in time
  Failed,       // the local channel could not be set up
};

class SingleInstance final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SingleInstance)
public:
  explicit SingleInstance(QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Either hands the launch over to the running instance or starts listening for later launches.
  // A lock file serialises two launches that start at the same moment, so exactly one listens.
  LaunchRole claim(const QStringList& arguments, const QString& workingDirectory,
                   QString* error = nullptr);

  // Stops listening, so that a restarted program becomes the running instance itself.
  void release();

signals:
  void secondLaunch(const QStringList& arguments, const QString& workingDirectory);

private:
  void acceptConnection();

  QString m_name;
  QLocalServer m_server;
};

// How long a later launch waits for the running instance before giving up.
inline constexpr int handOverTimeoutMs = 1000;

}  // namespace tarvel::host::instance
