// argon2id password hashing (see passwords.h).
#include "security/passwords.h"

#include <sodium.h>

namespace tarvel::server {

// A zero in either field of cost falls back to libsodium's interactive limit for that field alone,
// so a default PasswordCost gives the interactive profile for both.
PasswordHasher::PasswordHasher(PasswordCost cost)
    : opsLimit_(cost.opsLimit ? cost.opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(cost.memLimit ? cost.memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
  // The fixed text is hashed once with the same cost, so verifyDummy later does as much work as a
  // real verify; if hashing fails the dummy stays empty and verifyDummy does nothing.
  dummyHash_ = hash("an unused password of the right shape").value_or(std::string());
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit_, memLimit_,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  // out holds libsodium's terminated text, which carries the algorithm, the cost and the salt
  // along with the hash.
  return std::string(out);
}

bool PasswordHasher::verify(std::string_view storedHash, std::string_view password) const {
  std::string stored(storedHash);  // crypto_pwhash_str_verify needs a terminated string
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(std::string_view storedHash) const {
  std::string stored(storedHash);
  // Reads the cost stored in the hash text and compares it with opsLimit_ and memLimit_; any
  // nonzero result counts as needing a rehash.
  return crypto_pwhash_str_needs_rehash(stored.c_str(), opsLimit_, memLimit_) != 0;
}

void PasswordHasher::verifyDummy(std::string_view password) const {
  if (!dummyHash_.empty()) (void)verify(dummyHash_, password);
}

}  // namespace tarvel::server
