// Serves the embedded assets to the web view under the host's own URL scheme.
#pragma once

#include "assets/asset_table.h"

#include <QWebEngineUrlSchemeHandler>

namespace tarvel::host::assets {

// The origin of the host's own pages. The scheme is registered with the web engine before the
// application object exists (registerAssetScheme), as the engine requires.
inline constexpr char assetScheme[] = "tarvel-app";
inline constexpr char assetHost[] = "localhost";

void registerAssetScheme();
QUrl assetOrigin();                     // tarvel-app://localhost
QUrl assetUrl(const QString& path);     // an absolute path on that origin

class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AssetSchemeHandler)
public:
  explicit AssetSchemeHandler(const AssetTable& table, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
  const AssetTable& m_table;
};

}  // namespace tarvel::host::assets
