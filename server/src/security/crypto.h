// Secrets and their fingerprints: tokens from the operating system's CSPRNG (libsodium), SHA-256
// digests for storing tokens without keeping them, and comparisons that take the same time
// whatever the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvel::server {

// Must run once before any other call here (and before threads start).
bool initCrypto();

// `bytes` random bytes in base64url without padding (32 bytes → 43 characters).
std::string randomToken(std::size_t bytes = 32);

// Random text over [a-z0-9] of the given length, for slugs that people may type or read.
std::string randomSlug(std::size_t length);

// A random (version 4) UUID in its usual lower-case text form.
std::string randomUuid();

// Hex of SHA-256 of the text: what the database keeps instead of a session id or a token.
std::string sha256Hex(std::string_view text);

// Hex of HMAC-SHA-256 of the text under the key.
std::string keyedDigestHex(std::string_view key, std::string_view text);

// Equality that does not leak where two texts first differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tarvel::server
