// Lookup, resolution and brotli decompression of embedded assets.
#include "assets/asset_table.h"

#include <QHash>
#include <QUrl>

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace tarvel::host::assets {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries) : m_entries(entries) {}

// A binary search by strcmp, which relies on the entries being sorted by byte order; the equality
// test then rejects the nearest larger path, so "/a" does not match "/a.js".
const EmbeddedAsset* AssetTable::find(const QString& path) const {
  const QByteArray key = path.toUtf8();
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                             [](const EmbeddedAsset& entry, const QByteArray& wanted) {
                               return std::strcmp(entry.path, wanted.constData()) < 0;
                             });
  if (it != m_entries.end() && key == it->path) return &*it;
  return nullptr;
}

// Example: "/projects/" loses its slash, then tries /projects, /projects.html,
// /projects/index.html and finally /index.html.
const EmbeddedAsset* AssetTable::resolve(const QString& encodedPath) const {
  QString path = encodedPath;
  if (path.endsWith(u'/')) path.chop(1);
  // Decoding happens after the slash is chopped, so an encoded "%2F" at the end becomes a slash
  // that stays.
  path = QUrl::fromPercentEncoding(path.toUtf8());
  if (path.isEmpty()) path = QStringLiteral("/index.html");
  if (!path.startsWith(u'/')) path.prepend(u'/');
  for (const QString& candidate : {path, path + QStringLiteral(".html"),
                                   path + QStringLiteral("/index.html"),
                                   QStringLiteral("/index.html")}) {
    if (const EmbeddedAsset* entry = find(candidate)) return entry;
  }
  return nullptr;
}

std::optional<QByteArray> AssetTable::read(const EmbeddedAsset& asset) {
  // The buffer is sized to the declared decompressed size and the decoder writes straight into it.
  QByteArray bytes(static_cast<qsizetype>(asset.size), Qt::Uninitialized);
  size_t decodedSize = asset.size;
  if (asset.size == 0) {
    // An empty file still has a (tiny) brotli stream; decoding it into a null buffer is allowed.
    uint8_t scratch = 0;
    // With zero room for output, a stream that decodes to even one byte fails instead of
    // succeeding.
    decodedSize = 0;
    if (BrotliDecoderDecompress(asset.compressedSize, asset.data, &decodedSize, &scratch) !=
        BROTLI_DECODER_RESULT_SUCCESS)
      return std::nullopt;
    return QByteArray();
  }
  // Fails when the stream is damaged, needs more room than the declared size, or yields fewer
  // bytes than declared.
  if (BrotliDecoderDecompress(asset.compressedSize, asset.data, &decodedSize,
                              reinterpret_cast<uint8_t*>(bytes.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decodedSize != asset.size)
    return std::nullopt;
  return bytes;
}

QByteArray contentTypeFor(const QString& path) {
  static const QHash<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html; charset=utf-8"},
      {QStringLiteral("htm"), "text/html; charset=utf-8"},
      {QStringLiteral("js"), "text/javascript; charset=utf-8"},
      {QStringLiteral("mjs"), "text/javascript; charset=utf-8"},
      {QStringLiteral("css"), "text/css; charset=utf-8"},
      {QStringLiteral("json"), "application/json"},
      {QStringLiteral("map"), "application/json"},
      {QStringLiteral("webmanifest"), "application/manifest+json"},
      {QStringLiteral("txt"), "text/plain; charset=utf-8"},
      {QStringLiteral("xml"), "application/xml"},
      {QStringLiteral("svg"), "image/svg+xml"},
      {QStringLiteral("png"), "image/png"},
      {QStringLiteral("jpg"), "image/jpeg"},
      {QStringLiteral("jpeg"), "image/jpeg"},
      {QStringLiteral("gif"), "image/gif"},
      {QStringLiteral("webp"), "image/webp"},
      {QStringLiteral("avif"), "image/avif"},
      {QStringLiteral("ico"), "image/x-icon"},
      {QStringLiteral("woff"), "font/woff"},
      {QStringLiteral("woff2"), "font/woff2"},
      {QStringLiteral("ttf"), "font/ttf"},
      {QStringLiteral("otf"), "font/otf"},
      {QStringLiteral("wasm"), "application/wasm"},
      {QStringLiteral("glb"), "model/gltf-binary"},
      {QStringLiteral("gltf"), "model/gltf+json"},
      {QStringLiteral("bin"), "application/octet-stream"},
  };
  // Only a dot after the last slash marks an extension, so "/a.b/file" has none; case is ignored,
  // so "/x.PNG" is image/png, and unknown extensions get application/octet-stream.
  const int dot = path.lastIndexOf(u'.');
  const int slash = path.lastIndexOf(u'/');
  if (dot > slash) {
    auto it = types.constFind(path.mid(dot + 1).toLower());
    if (it != types.constEnd()) return it.value();
  }
  return "application/octet-stream";
}

}  // namespace tarvel::host::assets
