// The one mechanism that moves typed records to and from JSON, driven by each record's field list
// (`fields(self, visit)` in document.h). Internal to the document module: callers use record_json.h.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/json_dom.h"
#include "json/json.h"

namespace tarvel::record_io {

// ---- what a field is ----

struct FieldProbe {
  template <class T>
  void operator()(const char*, T&) const {}
};

template <class T>
concept Record = requires(T& t) { T::fields(t, FieldProbe{}); };

template <class T>
concept HasExtra = requires(T& t) {
  { t.extra } -> std::same_as<Json&>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsKeyed : std::false_type {};
template <class T>
struct IsKeyed<std::vector<std::pair<std::string, T>>> : std::true_type {};

// A field the record cannot exist without: its absence makes a stored object not this record. Raw
// JSON fields take any value, so they never decide that.
template <class T>
inline constexpr bool kRequired = !IsOptional<T>::value && !std::is_same_v<T, Json>;

// ---- finding fields by key ----

struct FieldTable {
  std::vector<std::string_view> names;  // in the record's order
  std::vector<std::pair<std::string_view, int>> sorted;

  // Keys usually come in the order the record lists its fields, which `hint` exploits.
  int find(std::string_view key, std::size_t hint) const {
    if (hint < names.size() && names[hint] == key) return static_cast<int>(hint);
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const auto& e, std::string_view k) { return e.first < k; });
    if (it != sorted.end() && it->first == key) return it->second;
    return -1;
  }
};

template <Record R>
const FieldTable& fieldTable() {
  static const FieldTable table = [] {
    FieldTable t;
    R probe{};
    R::fields(probe, [&](const char* name, auto&) { t.names.emplace_back(name); });
    for (std::size_t i = 0; i < t.names.size(); ++i) t.sorted.emplace_back(t.names[i], static_cast<int>(i));
    std::sort(t.sorted.begin(), t.sorted.end());
    return t;
  }();
  return table;
}

// Calls f(field) for the index-th field of r.
template <class R, class F>
void visitAt(R& r, int index, F&& f) {
  int k = 0;
  std::remove_const_t<R>::fields(r, [&](const char*, auto& field) {
    if (k++ == index) f(field);
  });
}

// ---- does a stored value have the shape of a field type ----

template <class T>
bool fits(const DomValue& j);

template <Record R>
bool fitsRecord(const DomValue& j) {
  if (!j.is_object()) return false;
  // Only the required fields decide. The visit needs an object to name the members; a default
  // record serves, its values are never read.
  static const R probe{};
  bool ok = true;
  R::fields(probe, [&](const char* name, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (kRequired<T>) {
      if (!ok) return;
      const DomValue* v = j.find(name);
      ok = v != nullptr && fits<T>(*v);
    }
  });
  return ok;
}

template <class T>
bool fits(const DomValue& j) {
  if constexpr (std::is_same_v<T, std::string>) {
    return j.is_string();
  } else if constexpr (std::is_same_v<T, double>) {
    return j.is_number();
  } else if constexpr (std::is_same_v<T, bool>) {
    return j.is_boolean();
  } else if constexpr (std::is_same_v<T, Json>) {
    return true;
  } else if constexpr (IsOptional<T>::value) {
    return fits<typename T::value_type>(j);
  } else if constexpr (IsKeyed<T>::value) {
    if (!j.is_object()) return false;
    for (const DomMember* m = j.memberBegin(); m != j.memberEnd(); ++m) {
      if (!fits<typename T::value_type::second_type>(m->value)) return false;
    }
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return false;
    for (const auto& e : j) {
      if (!fits<typename T::value_type>(e)) return false;
    }
    return true;
  } else {
    static_assert(Record<T>, "a record field must be a scalar, a list, a keyed map or a record");
    return fitsRecord<T>(j);
  }
}

// ---- reading: copies the stored value into the field ----

// Fills `out` from `j` and returns true, or returns false and leaves `out` alone when `j` does not
// have the field's shape. `trusted` says the shape was already checked by an enclosing fits().
template <class T>
bool read(const DomValue& j, T& out, bool trusted);

template <Record R>
void readRecord(const DomValue& j, R& out) {
  const FieldTable& table = fieldTable<R>();
  std::size_t hint = 0;
  for (const DomMember* m = j.memberBegin(); m != j.memberEnd(); ++m) {
    const int index = table.find(m->key, hint);
    bool taken = false;
    if (index >= 0) {
      hint = static_cast<std::size_t>(index) + 1;
      visitAt(out, index, [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        // The enclosing fits() checked every required field, so only optional ones are tested.
        taken = read(m->value, field, /*trusted=*/kRequired<T>);
      });
    }
    if (!taken) {
      if constexpr (HasExtra<R>) {
        if (out.extra.is_null()) out.extra = Json::object();
        out.extra.template get_ref<Json::object_t&>().emplace_back(std::string(m->key), toJson(m->value));
      }
    }
  }
}

template <class T>
bool read(const DomValue& j, T& out, bool trusted) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return false;
    out.assign(j.str());
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) return false;
    out = j.num();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.flag();
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = toJson(j);
    return true;
  } else if constexpr (IsOptional<T>::value) {
    using U = typename T::value_type;
    if (!trusted && !fits<U>(j)) return false;
    out.emplace();
    read(j, *out, true);
    return true;
  } else if constexpr (IsKeyed<T>::value) {
    if (!trusted && !fits<T>(j)) return false;
    out.clear();
    out.reserve(j.size());
    for (const DomMember* m = j.memberBegin(); m != j.memberEnd(); ++m) {
      out.emplace_back(std::string(m->key), typename T::value_type::second_type{});
      read(m->value, out.back().second, true);
    }
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!trusted && !fits<T>(j)) return false;
    out.clear();
    out.reserve(j.size());
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      for (const auto& e : j) out.push_back(e.flag());  // vector<bool> has no bool&
    } else {
      for (const auto& e : j) {
        out.emplace_back();
        read(e, out.back(), true);
      }
    }
    return true;
  } else {
    if (!trusted && !fitsRecord<T>(j)) return false;
    readRecord(j, out);
    return true;
  }
}

// ---- presence on writing ----

template <class T>
bool present(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v.has_value();
  } else {
    return true;
  }
}

// An extra field under the name of a known field is the raw value the record could not type when
// it was read. Once code sets the typed field, the typed value is the current one and the raw value
// is not written (a key must not appear twice).
template <Record R>
bool replacedByKnownField(const R& r, std::string_view key) {
  const int index = fieldTable<R>().find(key, 0);
  if (index < 0) return false;
  bool isPresent = false;
  visitAt(r, index, [&](const auto& field) { isPresent = present(field); });
  return isPresent;
}

// ---- conversion to a JSON value ----

template <class T>
Json toJsonValue(const T& v);

template <Record R>
Json recordToJsonValue(const R& r) {
  Json out(Json::value_t::object);
  auto& object = out.get_ref<Json::object_t&>();
  const Json* extra = nullptr;
  if constexpr (HasExtra<R>) extra = &r.extra;
  R::fields(r, [&](const char* name, const auto& field) {
    if (present(field)) object.emplace_back(name, toJsonValue(field));
  });
  if (extra && extra->is_object()) {
    for (const auto& [k, v] : extra->get_ref<const Json::object_t&>()) {
      if (!replacedByKnownField(r, k)) object.emplace_back(k, v);
    }
  }
  return out;
}

template <class T>
Json toJsonValue(const T& v) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, double> || std::is_same_v<T, bool> ||
                std::is_same_v<T, Json>) {
    return Json(v);
  } else if constexpr (IsOptional<T>::value) {
    return toJsonValue(*v);
  } else if constexpr (IsKeyed<T>::value) {
    Json out(Json::value_t::object);
    auto& object = out.get_ref<Json::object_t&>();
    for (const auto& [k, e] : v) object.emplace_back(k, toJsonValue(e));
    return out;
  } else if constexpr (IsVector<T>::value) {
    Json out(Json::value_t::array);
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(v.size());
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      for (const bool e : v) array.push_back(Json(e));  // vector<bool> hands out proxies
    } else {
      for (const auto& e : v) array.push_back(toJsonValue(e));
    }
    return out;
  } else {
    return recordToJsonValue(v);
  }
}

// ---- writing text as JSON.stringify(value, null, indent) does ----

class TextWriter {
 public:
  TextWriter(std::string& out, int indent) : out_(out), indent_(indent) {}

  std::string& out() { return out_; }

  void newline(int level) {
    if (indent_ <= 0) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(indent_) * static_cast<std::size_t>(level), ' ');
  }
  // Starts a member of an object or an element of a list: the separator, then the indentation.
  void item(bool& any, int level) {
    if (any) out_.push_back(',');
    any = true;
    newline(level);
  }
  void key(std::string_view k) {
    appendQuoted(out_, k);
    out_ += indent_ > 0 ? ": " : ":";
  }

  void raw(const Json& v, int level) {
    switch (v.type()) {
      case Json::value_t::array: {
        out_.push_back('[');
        bool any = false;
        for (const auto& e : v) {
          item(any, level + 1);
          raw(e, level + 1);
        }
        if (any) newline(level);
        out_.push_back(']');
        return;
      }
      case Json::value_t::object: {
        out_.push_back('{');
        bool any = false;
        for (const auto& [k, e] : v.get_ref<const Json::object_t&>()) {
          item(any, level + 1);
          key(k);
          raw(e, level + 1);
        }
        if (any) newline(level);
        out_.push_back('}');
        return;
      }
      default:
        appendJson(out_, v, 0);  // scalars: no indentation involved
        return;
    }
  }

 private:
  std::string& out_;
  int indent_;
};

template <class T>
void write(TextWriter& w, const T& v, int level);

template <Record R>
void writeRecord(TextWriter& w, const R& r, int level) {
  std::string& out = w.out();
  out.push_back('{');
  bool any = false;
  const Json* extra = nullptr;
  if constexpr (HasExtra<R>) extra = &r.extra;
  R::fields(r, [&](const char* name, const auto& field) {
    if (!present(field)) return;
    w.item(any, level + 1);
    w.key(name);
    write(w, field, level + 1);
  });
  if (extra && extra->is_object()) {
    for (const auto& [k, v] : extra->get_ref<const Json::object_t&>()) {
      if (replacedByKnownField(r, k)) continue;
      w.item(any, level + 1);
      w.key(k);
      w.raw(v, level + 1);
    }
  }
  if (any) w.newline(level);
  out.push_back('}');
}

template <class T>
void write(TextWriter& w, const T& v, int level) {
  std::string& out = w.out();
  if constexpr (std::is_same_v<T, std::string>) {
    appendQuoted(out, v);
  } else if constexpr (std::is_same_v<T, double>) {
    appendNumber(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, Json>) {
    w.raw(v, level);
  } else if constexpr (IsOptional<T>::value) {
    write(w, *v, level);
  } else if constexpr (IsKeyed<T>::value) {
    out.push_back('{');
    bool any = false;
    for (const auto& [k, e] : v) {
      w.item(any, level + 1);
      w.key(k);
      write(w, e, level + 1);
    }
    if (any) w.newline(level);
    out.push_back('}');
  } else if constexpr (IsVector<T>::value) {
    out.push_back('[');
    bool any = false;
    for (const auto& e : v) {
      w.item(any, level + 1);
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        out += e ? "true" : "false";  // vector<bool> hands out proxies, not bool&
      } else {
        write(w, e, level + 1);
      }
    }
    if (any) w.newline(level);
    out.push_back(']');
  } else {
    writeRecord(w, v, level);
  }
}

}  // namespace tarvel::record_io
