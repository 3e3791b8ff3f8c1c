// The canonical base64 decoder. Refused: symbols outside the alphabet, a length that is not a
// multiple of four, missing or surplus padding, padding anywhere but the end, and a last symbol whose
// unused low bits are not zero (which a canonical encoder never writes).
#include "files/base64_canonical.h"

#include <array>

namespace tarvel::host::files {

namespace {

constexpr std::array<signed char, 256> makeTable() {
  std::array<signed char, 256> table{};
  for (auto& value : table) value = -1;
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  return table;
}

constexpr auto decodeTable = makeTable();

Base64Result refuse(const QString& text) { return {false, {}, text}; }

QString symbolAt(const QByteArray& text, qsizetype offset) {
  const auto c = static_cast<unsigned char>(text[offset]);
  const QString shown = c >= 0x21 && c < 0x7f ? QStringLiteral("'%1'").arg(QChar(c))
                                              : QStringLiteral("0x%1").arg(c, 2, 16, QChar(u'0'));
  return QStringLiteral("%1 at offset %2").arg(shown).arg(offset);
}

}  // namespace

Base64Result decodeCanonicalBase64(const QByteArray& text) {
  const qsizetype length = text.size();
  if (length == 0) return {true, {}, {}};
  // Symbols are checked first so that a stray character is named as such, not as a length fault.
  qsizetype padding = 0;
  for (qsizetype i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return refuse(QStringLiteral("invalid base64: padding before the end, at offset %1").arg(i - padding));
    if (decodeTable[static_cast<unsigned char>(c)] < 0)
      return refuse(QStringLiteral("invalid base64: symbol %1").arg(symbolAt(text, i)));
  }
  if (length % 4 != 0)
    return refuse(padding > 0 || length % 4 == 1
                      ? QStringLiteral("invalid base64: length %1 is not a multiple of 4").arg(length)
                      : QStringLiteral("invalid base64: missing padding"));
  if (padding > 2) return refuse(QStringLiteral("invalid base64: too much padding"));

  QByteArray bytes;
  bytes.reserve(length / 4 * 3);
  for (qsizetype i = 0; i < length; i += 4) {
    const bool last = i + 4 == length;
    const int pad = last ? static_cast<int>(padding) : 0;
    quint32 group = 0;
    for (int k = 0; k < 4 - pad; ++k)
      group |= static_cast<quint32>(decodeTable[static_cast<unsigned char>(text[i + k])]) << (18 - 6 * k);
    if (pad == 2 && (group & 0xFFFF) != 0)
      return refuse(QStringLiteral("invalid base64: non-canonical last symbol %1").arg(symbolAt(text, i + 1)));
    if (pad == 1 && (group & 0xFF) != 0)
      return refuse(QStringLiteral("invalid base64: non-canonical last symbol %1").arg(symbolAt(text, i + 2)));
    bytes.append(static_cast<char>(group >> 16));
    if (pad < 2) bytes.append(static_cast<char>((group >> 8) & 0xFF));
    if (pad < 1) bytes.append(static_cast<char>(group & 0xFF));
  }
  return {true, bytes, {}};
}

}  // namespace tarvel::host::files
