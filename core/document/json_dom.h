// A read-only JSON tree for reading whole project files: nodes live in one arena and strings are
// views into the source text, so a 5 MB file is read without a heap allocation per value and freed
// at once. Same acceptance and values as parseJson (browser JSON.parse semantics, bounded nesting).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace tarvel {

struct DomMember;

// One value of the tree. Trivially copyable: a container holds a pointer to its children in the
// arena, a string a pointer to its characters (in the source text or the arena).
struct DomValue {
  enum class Type : std::uint8_t { null, boolean, number, string, array, object };

  Type type = Type::null;
  bool boolean = false;
  std::uint32_t count = 0;  // characters of a string, elements of an array, members of an object
  union {
    double number;
    const char* chars;
    const DomValue* elements;
    const DomMember* members;
  };

  DomValue() : number(0) {}

  bool is_null() const { return type == Type::null; }
  bool is_boolean() const { return type == Type::boolean; }
  bool is_number() const { return type == Type::number; }
  bool is_string() const { return type == Type::string; }
  bool is_array() const { return type == Type::array; }
  bool is_object() const { return type == Type::object; }
  bool is_structured() const { return is_array() || is_object(); }

  double num() const { return number; }
  bool flag() const { return boolean; }
  std::string_view str() const { return {chars, count}; }
  std::size_t size() const { return count; }

  // Arrays.
  const DomValue* begin() const { return elements; }
  const DomValue* end() const { return elements + count; }
  const DomValue& operator[](std::size_t i) const { return elements[i]; }

  // Objects: members in stored order, keys unique (a later duplicate replaced the earlier value).
  const DomMember* memberBegin() const { return members; }
  const DomMember* memberEnd() const;
  const DomValue* find(std::string_view key) const;
};

struct DomMember {
  std::string_view key;
  DomValue value;
};

inline const DomMember* DomValue::memberEnd() const { return members + count; }

// The arena and the root. Movable; the nodes do not move with it.
class JsonDom {
 public:
  JsonDom();
  JsonDom(JsonDom&&) noexcept;
  JsonDom& operator=(JsonDom&&) noexcept;
  ~JsonDom();

  const DomValue& root() const { return root_; }

  // Internal to building.
  void setRoot(const DomValue& v) { root_ = v; }
  void* allocate(std::size_t bytes);
  char* copyChars(std::string_view text);

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  DomValue root_;
};

struct DomParseResult {
  bool ok = false;
  bool tooDeep = false;
  std::string error;
  JsonDom dom;
};

// Parses text into a tree whose strings may point into `text`: keep the text alive while the tree
// is used.
DomParseResult parseJsonDom(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// A tree over a JSON value; its strings point into `value`, which must outlive the tree. The value
// must not nest deeper than its caller can recurse (callers check with the reader's depth bound).
JsonDom jsonDomOf(const Json& value);

// The value as a JSON value (for fields kept verbatim).
Json toJson(const DomValue& value);

// Whether containers nest deeper than `maxDepth` inside `value`; found without recursion, so any
// value built in memory can be asked before something recursive walks it.
bool nestsDeeperThan(const Json& value, std::size_t maxDepth);

}  // namespace tarvel
