// Parsing and writing JSON with browser semantics (see json.h).
#include "json/json.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/detail/conversions/to_chars.hpp>

namespace tarvel {
namespace {

// Builds the value from SAX events: numbers as doubles, bounded nesting, no exceptions.
class Builder {
 public:
  // root_ refers to the result's value, so the caller's result object must outlive the parse.
  Builder(Json& root, std::size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  // Integers of both signs become doubles at once, so values above 2^53 lose precision just as
  // JSON.parse does.
  bool number_integer(Json::number_integer_t v) { return put(Json(static_cast<double>(v))); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(static_cast<double>(v))); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
  bool string(Json::string_t& v) { return put(Json(std::move(v))); }
  // Returning false from any event stops sax_parse; binary values cannot come from JSON text
  // anyway.
  bool binary(Json::binary_t&) { return false; }

  // The depth is checked before the container is placed. With maxDepth 256, the opening of a 257th
  // nested level fails and is never built.
  bool start_object(std::size_t) {
    if (stack_.size() >= maxDepth_) return deep();
    Json* slot = place(Json(Json::value_t::object));
    stack_.push_back(slot);
    return true;
  }
  // pendingKey_ is filled by the very next value event. Growing the object later may move its
  // storage, but by then the pointer is replaced.
  bool key(Json::string_t& k) {
    // operator[] finds an earlier duplicate and so keeps its place; the later value overwrites it.
    pendingKey_ = &(*stack_.back())[k];
    return true;
  }
  bool end_object() {
    // sax_parse reports an end only after its matching start, so the pop meets the container that
    // start pushed.
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (stack_.size() >= maxDepth_) return deep();
    Json* slot = place(Json(Json::value_t::array));
    stack_.push_back(slot);
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // This keeps the parser's own message, and the false return stops parsing; parseJson then
  // discards the partial value.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

  // These are public so parseJson can read them once sax_parse returns.
  std::string error;
  bool tooDeep = false;

 private:
  // Setting both the flag and the message lets callers tell a depth refusal from a syntax error.
  bool deep() {
    tooDeep = true;
    error = "nesting too deep";
    return false;
  }
  // The value goes at the root when no container is open, is appended to an open array, or fills
  // the slot reserved by the last key. The slot is returned so a new container can be pushed onto
  // the stack.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *pendingKey_ = std::move(v);
    return pendingKey_;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }

  Json& root_;
  std::size_t maxDepth_;
  // These are pointers to the open containers, outermost first. A parent is not changed while its
  // child is open, so they stay valid.
  std::vector<Json*> stack_;
  Json* pendingKey_ = nullptr;
};

// UTF-8 continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid (RFC 3629).
std::size_t validSequence(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  // n counts the bytes left from i, so a sequence cut off by the end of the input is invalid.
  const std::size_t n = s.size() - i;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  // Lead bytes C0 and C1 could only encode overlong ASCII, so two-byte sequences start at C2.
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && isContinuation(at(1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !isContinuation(at(1)) || !isContinuation(at(2))) return 0;
    if (c == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && at(1) >= 0xA0) return 0;  // surrogate halves
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3))) return 0;
    if (c == 0xF0 && at(1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  // Bytes 80–BF seen as a lead, C0, C1 and F5–FF never start a valid sequence.
  return 0;
}

// Bytes to skip for one invalid sequence: the maximal prefix of a valid sequence counts as one
// error, as the WHATWG decoder does, so each replacement stands for what a browser replaces.
std::size_t invalidSpan(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // lo and hi bound only the first continuation byte for each lead; later bytes are reset to the
  // plain 80–BF range.
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // k counts the lead plus the accepted continuations. For E2 82 followed by 'A', the loop stops
  // at k = 2, so both bytes become one U+FFFD and 'A' is kept.
  std::size_t k = 1;
  while (k <= need && i + k < s.size()) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++k;
  }
  return k;
}

void appendIndent(std::string& out, int indent, int level) {
  out.push_back('\n');
  // Each indented line gets indent × level spaces, e.g. indent 2 at level 3 gives six.
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

void appendValue(std::string& out, const Json& v, int indent, int level) {
  switch (v.type()) {
    case Json::value_t::null:
    // Discarded and binary values have no JSON form and are written as null.
    case Json::value_t::discarded:
    case Json::value_t::binary:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // All three number kinds are written as doubles, so an integer above 2^53 comes out rounded,
      // as in JavaScript.
      appendNumber(out, v.get<double>());
      return;
    case Json::value_t::string:
      appendQuoted(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      // Empty containers stay on one line even when indenting, as JSON.stringify writes them.
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) appendIndent(out, indent, level + 1);
        appendValue(out, e, indent, level + 1);
      }
      // The closing bracket goes on its own line at the parent's level.
      if (indent > 0) appendIndent(out, indent, level);
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) appendIndent(out, indent, level + 1);
        appendQuoted(out, k);
        // Indented output puts a space after the colon; compact output does not.
        out += indent > 0 ? ": " : ":";
        appendValue(out, e, indent, level + 1);
      }
      if (indent > 0) appendIndent(out, indent, level);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

JsonParseResult parseJson(std::string_view text, std::size_t maxDepth) {
  JsonParseResult result;
  Builder builder(result.value, maxDepth);
  // Strict mode refuses text after the value, and comments are not allowed, matching JSON.parse.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  result.ok = ok;
  // tooDeep is copied whether or not the parse succeeded.
  result.tooDeep = builder.tooDeep;
  if (!ok) {
    // A failure the builder did not describe gets a generic message. The value is reset so no
    // half-built tree is returned.
    result.error = builder.error.empty() ? std::string("invalid JSON") : builder.error;
    result.value = Json();
  }
  return result;
}

std::string decodeUtf8Text(std::string_view bytes) {
  // The three-byte byte-order mark is dropped before the bytes are checked.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t i = 0;
  // The first pass finds the longest valid prefix, so clean input is returned as one copy without
  // rebuilding.
  while (i < bytes.size()) {
    const std::size_t n = validSequence(bytes, i);
    if (n == 0) break;
    i += n;
  }
  if (i == bytes.size()) return std::string(bytes);
  // The second pass copies valid sequences and writes one U+FFFD for each span measured by
  // invalidSpan.
  std::string out(bytes.substr(0, i));
  while (i < bytes.size()) {
    const std::size_t n = validSequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += invalidSpan(bytes, i);
    }
  }
  return out;
}

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out.push_back('0');  // also for -0, as JavaScript writes it
    return;
  }
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  // Whole numbers below 2^53 are the common case (ratings, positions, ids): no digit search.
  if (value < 9007199254740992.0 && value == std::floor(value)) {
    out += std::to_string(static_cast<std::uint64_t>(value));
    return;
  }
  char digits[32];
  int len = 0;
  int exponent = 0;
  // grisu2 fills len digits with no terminator and a decimal exponent.
  nlohmann::detail::dtoa_impl::grisu2(digits, len, exponent, value);
  // digits × 10^exponent; n is the position of the decimal point relative to the first digit.
  const int k = len;
  const int n = exponent + k;
  // The four branches follow Number.prototype.toString. 1.5 gives digits "15" and exponent -1, so
  // k = 2 and n = 1, and the second branch writes "1.5". 1e21 has n = 22 and falls through to
  // "1e+21".
  if (k <= n && n <= 21) {
    out.append(digits, static_cast<std::size_t>(k));
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits + n, static_cast<std::size_t>(k - n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out.append(digits, static_cast<std::size_t>(k));
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<std::size_t>(k - 1));
    }
    out.push_back('e');
    // The written exponent is n minus one because one digit stands before the point.
    const int e = n - 1;
    out.push_back(e < 0 ? '-' : '+');
    out += std::to_string(e < 0 ? -e : e);
  }
}

std::string formatNumber(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

// The number of output bytes, from one to four, follows the code point's range. For example,
// U+20AC takes the three-byte branch and yields E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendQuoted(std::string& out, std::string_view text) {
  static const char* const hex = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of characters that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x20 up, other than quote and backslash, including every byte of a multibyte
    // character, are copied later in one run with their neighbours.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  // The last pending run is flushed after the loop.
  out.append(text.substr(run));
  out.push_back('"');
}

void appendJson(std::string& out, const Json& value, int indent) { appendValue(out, value, indent, 0); }

std::string writeJson(const Json& value, int indent) {
  std::string out;
  appendJson(out, value, indent);
  return out;
}

std::size_t jsonDepth(const Json& value) {
  // Scalars are depth 0, and each container adds one to its deepest member, so {"a":[1]} has depth
  // 2.
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& e : value) {
    const std::size_t d = jsonDepth(e);
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

}  // namespace tarvel
