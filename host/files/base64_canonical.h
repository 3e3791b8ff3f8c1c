// Strict standard base64 (RFC 4648 alphabet with '=' padding): exactly one text decodes to given
// bytes, so a truncated or altered text is refused instead of silently producing other bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarvel::host::files {

struct Base64Result {
  bool ok = false;
  QByteArray bytes;
  QString error;
};

Base64Result decodeCanonicalBase64(const QByteArray& text);

}  // namespace tarvel::host::files
