// Deep-link rule and the current deep link.
#include "deeplink/deep_link_state.h"

#include <QUrl>

namespace tarvel::host::deeplink {

std::optional<QString> deepLinkOf(const QStringList& arguments, const QStringList& schemes) {
  if (arguments.size() != 2) return std::nullopt;
  const QString& text = arguments[1];
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  for (const QString& scheme : schemes)
    if (url.scheme().compare(scheme, Qt::CaseInsensitive) == 0) return text;
  return std::nullopt;
}

DeepLinkState::DeepLinkState(QStringList schemes, const QStringList& startArguments,
                             QObject* parent)
    : QObject(parent), m_schemes(std::move(schemes)) {
  // The start's own event would have no listener yet; the page asks for the current link instead.
  if (auto url = deepLinkOf(startArguments, m_schemes)) m_current = QStringList{*url};
}

void DeepLinkState::applyLaunch(const QStringList& arguments) {
  auto url = deepLinkOf(arguments, m_schemes);
  if (!url) return;
  m_current = QStringList{*url};
  emit received(*m_current);
}

}  // namespace tarvel::host::deeplink
