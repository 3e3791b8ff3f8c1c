// Argument reading (see command_args.h).
#include "editing/command_args.h"

#include <cmath>

namespace tarvel::editing {

// A null argument object reads as empty, so a command whose arguments are all optional accepts no
// arguments at all. Any other non-object records this reader's own path, or "args" at the top
// level, as the mistake. object_ is then left holding no object, so has and find see no keys and
// mistake skips the unread-key scan.
ArgReader::ArgReader(const Json& object, std::string path) : path_(std::move(path)) {
  if (object.is_null()) object_ = Json::object();
  else if (object.is_object()) object_ = object;
  else mistake_ = path_.empty() ? "args" : path_;
}

std::string ArgReader::qualified(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// has does not mark the key as read. A builder that tests has and then takes no value must still
// call accept, or mistake will report the key as unread.
bool ArgReader::has(std::string_view key) const {
  if (!object_.is_object()) return false;
  const auto it = object_.find(std::string(key));
  return it != object_.end() && !it->is_null();
}

// Every lookup marks the key as read, even when it is absent, null or of the wrong type. A key the
// builder asked for is therefore never reported as unread; its problem comes from fail instead.
// Null counts as absent.
const Json* ArgReader::find(std::string_view key) {
  read_.insert(std::string(key));
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(std::string(key));
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

// Only the first mistake is kept and later failures are dropped. The refusal therefore names the
// earliest bad argument in the order the builder read them.
void ArgReader::fail(std::string_view key) {
  if (mistake_.empty()) mistake_ = qualified(key);
}

void ArgReader::accept(std::string_view key) { read_.insert(std::string(key)); }

std::string ArgReader::text(std::string_view key) {
  const Json* v = find(key);
  if (!v || !v->is_string()) {
    fail(key);
    return {};
  }
  return v->get<std::string>();
}

std::optional<std::string> ArgReader::optionalText(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key);
    return std::nullopt;
  }
  return v->get<std::string>();
}

// A required number that is missing or bad comes back as 0 with a mistake recorded. The builder
// still finishes building, and the recorded mistake is what refuses the command.
double ArgReader::number(std::string_view key) {
  const auto v = optionalNumber(key);
  if (!v) fail(key);
  return v.value_or(0);
}

std::optional<double> ArgReader::optionalNumber(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  // NaN and infinite values count as mistakes, just like a value that is not a number at all.
  if (!v->is_number() || !std::isfinite(v->get<double>())) {
    fail(key);
    return std::nullopt;
  }
  return v->get<double>();
}

std::optional<bool> ArgReader::optionalBool(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key);
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<Json> ArgReader::optionalObject(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_object()) {
    fail(key);
    return std::nullopt;
  }
  return *v;
}

std::optional<Point> ArgReader::point(std::string_view key) {
  const Json* v = find(key);
  if (!v || !v->is_object()) {
    fail(key);
    return std::nullopt;
  }
  // The nested reader qualifies names with the key's path. For example, a point under "at" that
  // lacks y is reported as "at.y".
  ArgReader inner(*v, qualified(key));
  Point p;
  p.x = inner.number("x");
  p.y = inner.number("y");
  absorb(inner);
  // The point is dropped when its own reader found a mistake. That includes an extra key inside
  // the point, such as {"x", "y", "z"}.
  if (!inner.mistake().empty()) return std::nullopt;
  return p;
}

void ArgReader::absorb(const ArgReader& nested) {
  // nested.mistake() runs the nested reader's own unread-key scan. A stray key inside a nested
  // object therefore also surfaces here, already qualified, unless this reader already holds a
  // mistake.
  if (mistake_.empty()) mistake_ = nested.mistake();
}

std::string ArgReader::mistake() const {
  // An argument nobody reads is named first: it is most often a misspelling of the one reported
  // missing ("railid" for "railId").
  if (object_.is_object()) {
    // Keys are visited in the Json object's own iteration order. When several keys are unread, the
    // first in that order is the one reported.
    for (const auto& [key, value] : object_.items()) {
      if (read_.find(key) == read_.end()) return qualified(key);
    }
  }
  return mistake_;
}

}  // namespace tarvel::editing
