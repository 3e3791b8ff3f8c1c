// Password hashes: argon2id through libsodium's crypto_pwhash_str, which keeps the salt and the
// cost in the stored text so that old hashes still verify after the cost is raised.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings.h"

namespace tarvel::server {

class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost);

  // None only when the system cannot give the memory the hash needs.
  std::optional<std::string> hash(std::string_view password) const;
  bool verify(std::string_view storedHash, std::string_view password) const;
  // True when the stored hash was made with another cost than the current one.
  bool needsRehash(std::string_view storedHash) const;
  // Spends the time of one verification, so that a sign-in for an unknown e-mail takes as long
  // as one with a wrong password and does not reveal which addresses have accounts.
  void verifyDummy(std::string_view password) const;

 private:
  unsigned long long opsLimit_;
  std::size_t memLimit_;
  std::string dummyHash_;
};

}  // namespace tarvel::server
