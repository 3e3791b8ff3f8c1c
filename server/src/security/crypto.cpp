// Random tokens, digests and comparisons over libsodium (see crypto.h).
#include "security/crypto.h"

#include <sodium.h>

#include <cstdint>
#include <vector>

namespace tarvel::server {

// sodium_init returns 0 on first success and 1 when already initialised, so both count as success;
// only a negative result is failure.
bool initCrypto() { return sodium_init() >= 0; }

std::string randomToken(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // ENCODED_LEN includes room for the terminating NUL that bin2base64 writes. The resize cuts at
  // that NUL, so 32 bytes leave 43 characters.
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  // The raw random bytes are wiped once their encoded form exists.
  sodium_memzero(raw.data(), raw.size());
  return out;
}

std::string randomSlug(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(length);
  // sizeof minus one leaves out the array's terminating NUL, so the index runs over 0 to 35.
  for (std::size_t i = 0; i < length; ++i) {
    // uniform() avoids the bias a plain modulo would give.
    out.push_back(kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)]);
  }
  return out;
}

std::string randomUuid() {
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // Byte 6 gets high nibble 4 (version 4), and byte 8 gets top bits 10 (the RFC 4122 variant); the
  // other 122 bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0f]);
  }
  return out;
}

std::string sha256Hex(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  // bin2hex writes a NUL after the 64 hex digits, hence the extra byte; the string takes only the
  // digits.
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

std::string keyedDigestHex(std::string_view key, std::string_view text) {
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  // The init/update/final form accepts a key of any length.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  crypto_auth_hmacsha256_final(&state, digest);
  char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, crypto_auth_hmacsha256_BYTES * 2);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Compare digests so that the time depends on neither text's length nor content.
  unsigned char da[crypto_hash_sha256_BYTES];
  unsigned char db[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(da, reinterpret_cast<const unsigned char*>(a.data()), a.size());
  crypto_hash_sha256(db, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  // The digest comparison runs first in every case; the length check only decides the result
  // afterwards.
  return sodium_memcmp(da, db, sizeof da) == 0 && a.size() == b.size();
}

}  // namespace tarvel::server
