// The current deep link: the tarvel: address that started the program, or the last one a later
// launch delivered. The page reads it at start and hears of later ones through an event.
#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

namespace tarvel::host::deeplink {

inline constexpr char newUrlEvent[] = "deep-link://new-url";

// The deep link carried by a launch: exactly one argument after the program path, parsing as an
// absolute address of one of the schemes. Anything else (no argument, two, another scheme, a
// relative text) carries none.
std::optional<QString> deepLinkOf(const QStringList& arguments, const QStringList& schemes);

class DeepLinkState final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DeepLinkState)
public:
  DeepLinkState(QStringList schemes, const QStringList& startArguments, QObject* parent = nullptr);

  // Null until an address arrived.
  std::optional<QStringList> current() const { return m_current; }

  // Applies a later launch; emits received() when it carried a deep link.
  void applyLaunch(const QStringList& arguments);

signals:
  void received(const QStringList& urls);

private:
  QStringList m_schemes;
  std::optional<QStringList> m_current;
};

}  // namespace tarvel::host::deeplink
