// Members of JSON values that come from outside (the page, a file) read without exceptions: a
// missing member, a mistyped one and a value that is no object all read as absent.
#pragma once

#include <optional>
#include <string>

#include "json/json.h"

namespace tarvel::views {

// The member, or null.
inline const Json& memberOf(const Json& object, const std::string& key) {
  static const Json kAbsent;
  if (!object.is_object()) return kAbsent;
  const auto it = object.find(key);
  return it == object.end() ? kAbsent : *it;
}

inline std::optional<double> numberMember(const Json& object, const std::string& key) {
  const Json& j = memberOf(object, key);
  return j.is_number() ? std::optional<double>(j.get<double>()) : std::nullopt;
}

inline bool flagMember(const Json& object, const std::string& key) {
  const Json& j = memberOf(object, key);
  return j.is_boolean() && j.get<bool>();
}

}  // namespace tarvel::views
