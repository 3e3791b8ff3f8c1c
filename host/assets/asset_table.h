// Lookup and decompression over an embedded-asset table, plus the path resolution the editor
// client's history-mode routes rely on.
#pragma once

#include "assets/embedded_asset.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>

namespace tarvel::host::assets {

class AssetTable final {
public:
  explicit AssetTable(std::span<const EmbeddedAsset> entries);

  const EmbeddedAsset* find(const QString& path) const;

  // The entry that answers a request for the given URL path: the path itself, the path with
  // ".html", the path with "/index.html", and finally "/index.html". The path first loses one
  // trailing slash and is percent-decoded; an empty path means "/index.html". Reloading on any
  // route of the client (/projects, /app/17) therefore gives the entry document again.
  const EmbeddedAsset* resolve(const QString& encodedPath) const;

  // The decompressed bytes, or nothing when the stored stream is damaged.
  static std::optional<QByteArray> read(const EmbeddedAsset& asset);

  std::span<const EmbeddedAsset> entries() const { return m_entries; }

private:
  std::span<const EmbeddedAsset> m_entries;  // sorted by path (the generator sorts them)
};

// Content type of a served file, by its extension.
QByteArray contentTypeFor(const QString& path);

}  // namespace tarvel::host::assets
