// The arena JSON tree and its parser (see json_dom.h). The parser accepts exactly what parseJson
// accepts: strict RFC 8259 grammar, well-formed UTF-8, paired surrogate escapes, finite numbers, a
// leading UTF-8 byte-order mark; of duplicate keys the later value wins in the place of the first.
#include "document/json_dom.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#include <charconv>
// Defined only when the library declares floating-point std::from_chars; slowNumber then uses it
// instead of strtod.
#define TARVEL_HAVE_FLOAT_FROM_CHARS 1
#endif

namespace tarvel {

// Linear scan in stored order; returns the first member whose key matches, or nullptr.
const DomValue* DomValue::find(std::string_view key) const {
  for (const DomMember* m = members; m != members + count; ++m) {
    if (m->key == key) return &m->value;
  }
  return nullptr;
}

// ---- arena ----

namespace {
// Blocks start at 64 KiB and double up to 4 MiB each; a single larger request gets a block of
// exactly its own size.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;
}  // namespace

// Moving keeps the same heap blocks, so pointers into the arena taken before a move still point
// into the moved-to JsonDom.
JsonDom::JsonDom() = default;
JsonDom::JsonDom(JsonDom&&) noexcept = default;
JsonDom& JsonDom::operator=(JsonDom&&) noexcept = default;
JsonDom::~JsonDom() = default;

// Rounds each request up to a multiple of 8 to keep returned pointers 8-byte aligned (13 bytes
// take 16). A zero-byte request still takes 8, so every call returns a distinct address. When the
// current block lacks room, its tail is left unused and a new block begins. Old blocks stay in
// blocks_, so earlier pointers remain valid.
void* JsonDom::allocate(std::size_t bytes) {
  bytes = (bytes + 7) & ~std::size_t{7};
  if (bytes == 0) bytes = 8;
  if (blocks_.empty() || used_ + bytes > capacity_) {
    // Growth follows the last block's size: 64, 128, 256 KiB and so on up to 4 MiB. After an
    // oversized block, the next one is min(2 × that size, 4 MiB).
    std::size_t size = blocks_.empty() ? kFirstBlock : std::min(capacity_ * 2, kLargestBlock);
    if (size < bytes) size = bytes;
    blocks_.push_back(std::make_unique<std::byte[]>(size));
    used_ = 0;
    capacity_ = size;
  }
  void* p = blocks_.back().get() + used_;
  used_ += bytes;
  return p;
}

// The copy has no terminating zero; callers carry the length separately. memcpy is skipped for
// empty text, whose data() may be null.
char* JsonDom::copyChars(std::string_view text) {
  auto* p = static_cast<char*>(allocate(text.size()));
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return p;
}

// ---- parser ----

namespace {

// Every power of ten up to 1e22 is exactly representable as a double, which the fast path in
// number relies on.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Objects of a project are small; above this size duplicate keys are found through a hash index,
// so that a hostile file with a huge object cannot make reading quadratic.
constexpr std::size_t kLinearKeySearch = 16;

// Only the four JSON whitespace bytes count; form feed or vertical tab fail as unexpected
// characters.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive-descent parser over [begin_, end_) with p_ as the cursor. Strings, members and
// elements end up in dom_'s arena or point into the source text.
class Parser {
 public:
  Parser(std::string_view text, std::size_t maxDepth, JsonDom& dom)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth), dom_(dom) {}

  bool parseDocument() {
    // Skips a byte-order mark only at the very start; a mark after whitespace fails as an
    // unexpected character.
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
        static_cast<unsigned char>(p_[2]) == 0xBF) {
      p_ += 3;
    }
    skipSpace();
    DomValue root;
    if (!value(root)) return false;
    skipSpace();
    // Trailing whitespace is allowed, but any other byte after the root value fails the whole
    // parse.
    if (p_ != end_) return fail("unexpected text after the value");
    dom_.setRoot(root);
    return true;
  }

  std::string error;
  bool tooDeep = false;

 private:
  // Keeps only the first message, so the innermost failure's byte offset survives while callers
  // unwind. It always returns false so callers can write `return fail(...)`.
  bool fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(p_ - begin_);
    return false;
  }

  void skipSpace() {
    while (p_ < end_ && isSpace(*p_)) ++p_;
  }

  bool literal(std::string_view word) {
    // Compares the whole word, so "tru" at the end of the text or "nul1" fails. "trueish" passes
    // here and fails later at the caller's separator check.
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return fail("invalid literal");
    }
    p_ += word.size();
    return true;
  }

  // Dispatches on the first byte. Numbers must begin with '-' or a digit, so "+1" and ".5" fail as
  // unexpected characters.
  bool value(DomValue& out) {
    if (p_ == end_) return fail("unexpected end of text");
    switch (*p_) {
      case '{':
        return object(out);
      case '[':
        return array(out);
      case '"': {
        std::string_view s;
        if (!string(s)) return false;
        out.type = DomValue::Type::string;
        out.chars = s.data();
        out.count = static_cast<std::uint32_t>(s.size());
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out.type = DomValue::Type::boolean;
        out.boolean = true;
        return true;
      case 'f':
        if (!literal("false")) return false;
        out.type = DomValue::Type::boolean;
        out.boolean = false;
        return true;
      case 'n':
        if (!literal("null")) return false;
        out.type = DomValue::Type::null;
        return true;
      default:
        if (*p_ == '-' || isDigit(*p_)) return number(out);
        return fail("unexpected character");
    }
  }

  // Depth counts open arrays and objects: with maxDepth 1, "[1]" parses but "[[1]]" fails. tooDeep
  // lets callers tell this limit apart from a syntax error.
  bool enter() {
    if (depth_ >= maxDepth_) {
      tooDeep = true;
      error = "nesting too deep";
      return false;
    }
    ++depth_;
    return true;
  }

  // Children are gathered on a stack shared by all levels and copied into the arena in one piece
  // when their container closes, so the arena holds exactly-sized arrays.
  bool object(DomValue& out) {
    if (!enter()) return false;
    ++p_;
    const std::size_t start = members_.size();
    skipSpace();
    // "{}" is handled here so the loop can demand a key on every pass; a trailing comma, as in
    // {"a":1,}, fails with "a key expected".
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return closeObject(out, start);
    }
    while (true) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return fail("a key expected");
      std::string_view key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return fail("':' expected");
      ++p_;
      skipSpace();
      DomValue v;
      if (!value(v)) return false;
      // Keys are views into the source or the arena, so the stack holds no owning strings.
      members_.push_back(DomMember{key, v});
      skipSpace();
      if (p_ == end_) return fail("unexpected end of text");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        return closeObject(out, start);
      }
      return fail("',' or '}' expected");
    }
  }

  // Nested containers were already closed and cut from the stack, so [start, end) holds exactly
  // this object's members.
  bool closeObject(DomValue& out, std::size_t start) {
    std::size_t n = members_.size() - start;
    DomMember* first = members_.data() + start;
    // A later duplicate key replaces the earlier value and keeps the earlier place.
    std::size_t kept = 0;
    // Small objects compare each key against the kept ones, at most 16 × 16 comparisons; larger
    // ones use a hash map from key to kept position. Keys a, b, a with values 1, 2, 3 give a:3,
    // b:2 in that order.
    if (n <= kLinearKeySearch) {
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = 0;
        while (j < kept && first[j].key != first[i].key) ++j;
        if (j < kept) first[j].value = first[i].value;
        else first[kept++] = first[i];
      }
    } else {
      // The map's views share storage with the member keys, which outlive the map.
      std::unordered_map<std::string_view, std::size_t> seen;
      seen.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        auto [it, added] = seen.emplace(first[i].key, kept);
        if (added) first[kept++] = first[i];
        else first[it->second].value = first[i].value;
      }
    }
    n = kept;
    // Copies the merged members into an exact-sized arena array. An empty object still gets a
    // non-null pointer with count 0.
    auto* stored = static_cast<DomMember*>(dom_.allocate(n * sizeof(DomMember)));
    if (n) std::memcpy(static_cast<void*>(stored), first, n * sizeof(DomMember));
    // Cuts the shared stack back to where this object began, so the enclosing container sees only
    // its own members.
    members_.resize(start);
    out.type = DomValue::Type::object;
    out.count = static_cast<std::uint32_t>(n);
    out.members = stored;
    --depth_;
    return true;
  }

  // Same shape as object. A trailing comma, as in [1,], fails inside value with "unexpected
  // character".
  bool array(DomValue& out) {
    if (!enter()) return false;
    ++p_;
    const std::size_t start = elements_.size();
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return closeArray(out, start);
    }
    while (true) {
      skipSpace();
      DomValue v;
      if (!value(v)) return false;
      elements_.push_back(v);
      skipSpace();
      if (p_ == end_) return fail("unexpected end of text");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        return closeArray(out, start);
      }
      return fail("',' or ']' expected");
    }
  }

  bool closeArray(DomValue& out, std::size_t start) {
    const std::size_t n = elements_.size() - start;
    // As in closeObject: an exact-sized arena copy, then the shared stack is cut back to start.
    auto* stored = static_cast<DomValue*>(dom_.allocate(n * sizeof(DomValue)));
    if (n) std::memcpy(static_cast<void*>(stored), elements_.data() + start, n * sizeof(DomValue));
    elements_.resize(start);
    out.type = DomValue::Type::array;
    out.count = static_cast<std::uint32_t>(n);
    out.elements = stored;
    --depth_;
    return true;
  }

  // Encodes by range into 1 to 4 bytes. U+00E9 becomes C3 A9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9
  // & 0x3F).
  static void appendUtf8(std::string& out, std::uint32_t cp) {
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

  // Accepts hex digits of either case and advances p_ only when all four are valid; "00e9" yields
  // 0xE9.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return fail("incomplete \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p_[i];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return fail("invalid \\u escape");
    }
    p_ += 4;
    return true;
  }

  // Length of the well-formed UTF-8 sequence at p_, or 0 (RFC 3629, as the general parser checks).
  std::size_t utf8Sequence() const {
    // The length check n comes before any continuation read, so nothing past end_ is touched. The
    // second-byte tests reject overlong forms (E0 below A0, F0 below 90), encoded surrogates (ED
    // from A0) and code points above U+10FFFF (F4 from 90). Leads C0, C1 and F5 upward are never
    // valid.
    const auto c = static_cast<unsigned char>(*p_);
    const std::size_t n = static_cast<std::size_t>(end_ - p_);
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(p_[k]); };
    auto cont = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (n < 3 || !cont(1) || !cont(2)) return 0;
      if (c == 0xE0 && at(1) < 0xA0) return 0;
      if (c == 0xED && at(1) >= 0xA0) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (n < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
      if (c == 0xF0 && at(1) < 0x90) return 0;
      if (c == 0xF4 && at(1) >= 0x90) return 0;
      return 4;
    }
    return 0;
  }

  // p_ at the opening quote. Text without escapes is a view into the source; text with escapes is
  // decoded into the arena.
  bool string(std::string_view& out) {
    ++p_;
    const char* run = p_;
    bool plain = true;
    // Fast first pass: a string with no escape or control byte is returned as a view into the
    // source with no copy. The pass stops at the first backslash or control byte, leaving p_ on
    // it.
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = std::string_view(run, static_cast<std::size_t>(p_ - run));
        ++p_;
        return true;
      }
      if (c == '\\' || c < 0x20) {
        plain = false;
        break;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8Sequence();
        if (n == 0) return fail("ill-formed UTF-8 in a string");
        p_ += n;
        continue;
      }
      ++p_;
    }
    // Reaching the end with no quote, backslash or control byte means the string was never closed.
    if (plain) return fail("unterminated string");
    // Seeds scratch_ with the already-checked prefix. scratch_ is reused across strings, so its
    // capacity carries over.
    scratch_.assign(run, static_cast<std::size_t>(p_ - run));
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        // Only decoded strings are copied into the arena; scratch_ is then free for the next
        // string.
        out = std::string_view(dom_.copyChars(scratch_), scratch_.size());
        return true;
      }
      // Raw bytes below 0x20 are rejected here; the first pass only handed them over.
      if (c < 0x20) return fail("control character in a string");
      if (c >= 0x80) {
        const std::size_t n = utf8Sequence();
        if (n == 0) return fail("ill-formed UTF-8 in a string");
        scratch_.append(p_, n);
        p_ += n;
        continue;
      }
      if (c != '\\') {
        scratch_.push_back(static_cast<char>(c));
        ++p_;
        continue;
      }
      ++p_;
      if (p_ == end_) return fail("unexpected end of text");
      const char e = *p_++;
      switch (e) {
        case '"': scratch_.push_back('"'); break;
        case '\\': scratch_.push_back('\\'); break;
        case '/': scratch_.push_back('/'); break;
        case 'b': scratch_.push_back('\b'); break;
        case 'f': scratch_.push_back('\f'); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by an escaped low one: UTF-8 cannot hold a lone half.
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("lone surrogate");
            p_ += 2;
            std::uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("lone surrogate");
          }
          appendUtf8(scratch_, cp);
          break;
        }
        default:
          return fail("invalid escape");
      }
    }
    return fail("unterminated string");
  }

  // Validates the RFC grammar while splitting the number into a mantissa of at most 19 significant
  // digits and a decimal exponent. "12.5e1" gives mantissa 125 and exponent -1 + 1 = 0, value 125.
  bool number(DomValue& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits held in mantissa
    int exponent = 0;     // decimal exponent applied to mantissa
    bool truncated = false;
    auto take = [&](char c, bool fraction) {
      const int d = c - '0';
      // In "0.005" the two zeros only move the exponent, giving mantissa 5 and exponent -3.
      if (mantissa == 0 && d == 0) {
        if (fraction) --exponent;  // leading zeros of a fraction only shift the point
        return;
      }
      // 19 digits always fit in 64 bits. Beyond that, integer digits raise the exponent and
      // fraction digits are dropped; truncated sends the value to the slow path for correct
      // rounding.
      if (significant < 19) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
        ++significant;
        if (fraction) --exponent;
      } else {
        truncated = true;
        if (!fraction) ++exponent;
      }
    };
    if (p_ == end_) return fail("invalid number");
    // A leading 0 takes no more integer digits, so "01" ends the number after the 0 and the '1'
    // fails in the caller.
    if (*p_ == '0') {
      ++p_;
    } else if (isDigit(*p_)) {
      while (p_ < end_ && isDigit(*p_)) take(*p_++, false);
    } else {
      return fail("invalid number");
    }
    bool integer = true;
    if (p_ < end_ && *p_ == '.') {
      integer = false;
      ++p_;
      // A point needs at least one digit after it, so "1." and "1.e5" fail.
      if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
      while (p_ < end_ && isDigit(*p_)) take(*p_++, true);
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      bool negativeExponent = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negativeExponent = *p_++ == '-';
      if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
      int written = 0;
      while (p_ < end_ && isDigit(*p_)) {
        // Stops accumulating once the value reaches 100000, so int cannot overflow on very long
        // exponents; slowNumber still reads the full text.
        if (written < 100000) written = written * 10 + (*p_ - '0');
        ++p_;
      }
      exponent += negativeExponent ? -written : written;
    }
    double v = 0;
    // A zero mantissa means every digit was zero, so the exponent does not matter: "0e999" is 0.
    if (mantissa == 0) {
      // The general parser reads "-0" as the integer 0 and "-0.0" as negative zero.
      v = negative && !integer ? -0.0 : 0.0;
    } else if (!truncated && mantissa <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
      // Both factors are exact doubles, so one multiplication or division rounds correctly.
      v = static_cast<double>(mantissa);
      // The index is within the table, since exponent was checked to lie in [-22, 22].
      v = exponent < 0 ? v / kPow10[-exponent] : v * kPow10[exponent];
      if (negative) v = -v;
    } else if (!slowNumber(start, p_, significant + exponent, v)) {
      return false;
    }
    out.type = DomValue::Type::number;
    out.number = v;
    return true;
  }

  // Correctly rounded conversion of the text [first, last); magnitude estimates the decimal
  // exponent of the leading digit to tell an overflow from an underflow.
  bool slowNumber(const char* first, const char* last, int magnitude, double& v) {
#ifdef TARVEL_HAVE_FLOAT_FROM_CHARS
    // Converts the whole original text including its sign. r.ptr must reach last, or the number is
    // reported as invalid.
    const auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc::result_out_of_range) {
      if (magnitude > 0) return fail("number overflow");
      v = *first == '-' ? -0.0 : 0.0;  // underflow reads as zero, as strtod gives it
      return true;
    }
    if (r.ec != std::errc() || r.ptr != last) return fail("invalid number");
#else
    (void)magnitude;
    const std::string copy(first, last);  // strtod needs a terminated string; the core runs in the C locale
    v = std::strtod(copy.c_str(), nullptr);
#endif
    // strtod returns ±HUGE_VAL on overflow, which isfinite rejects; from_chars results are finite
    // here.
    if (!std::isfinite(v)) return fail("number overflow");
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  JsonDom& dom_;
  // Stacks shared by all nesting levels, so they grow to the widest open path and are reused
  // instead of allocated for each container.
  std::vector<DomMember> members_;
  std::vector<DomValue> elements_;
  std::string scratch_;
};

// String values and object keys point into v's own storage, not the arena, so v must outlive the
// result.
DomValue domOf(const Json& v, JsonDom& dom) {
  DomValue out;
  switch (v.type()) {
    case Json::value_t::boolean:
      out.type = DomValue::Type::boolean;
      out.boolean = v.get<bool>();
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      out.type = DomValue::Type::number;
      // Integers become doubles, so magnitudes above 2^53 may lose precision.
      out.number = v.get<double>();
      break;
    case Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      out.type = DomValue::Type::string;
      out.chars = s.data();
      out.count = static_cast<std::uint32_t>(s.size());
      break;
    }
    case Json::value_t::array: {
      auto* elements = static_cast<DomValue*>(dom.allocate(v.size() * sizeof(DomValue)));
      std::size_t i = 0;
      // Placement new builds each element in raw arena memory. The parent array is allocated
      // before its children are converted.
      for (const auto& e : v) new (&elements[i++]) DomValue(domOf(e, dom));
      out.type = DomValue::Type::array;
      out.count = static_cast<std::uint32_t>(v.size());
      out.elements = elements;
      break;
    }
    case Json::value_t::object: {
      const auto& object = v.get_ref<const Json::object_t&>();
      auto* members = static_cast<DomMember*>(dom.allocate(object.size() * sizeof(DomMember)));
      std::size_t i = 0;
      // Members are copied in the object's own order, with no merging of keys.
      for (const auto& [k, e] : object) new (&members[i++]) DomMember{k, domOf(e, dom)};
      out.type = DomValue::Type::object;
      out.count = static_cast<std::uint32_t>(object.size());
      out.members = members;
      break;
    }
    default:
      break;  // null, and the kinds JSON text cannot hold
  }
  return out;
}

}  // namespace

// On failure, the partly filled arena is replaced by an empty JsonDom, so no half-built tree is
// returned. A parser that set no message reports "invalid JSON".
DomParseResult parseJsonDom(std::string_view text, std::size_t maxDepth) {
  DomParseResult result;
  Parser parser(text, maxDepth, result.dom);
  result.ok = parser.parseDocument();
  if (!result.ok) {
    result.error = parser.error.empty() ? std::string("invalid JSON") : parser.error;
    result.tooDeep = parser.tooDeep;
    result.dom = JsonDom();
  }
  return result;
}

// The tree borrows v's strings, so `value` must outlive the returned dom and keep its strings
// unchanged.
JsonDom jsonDomOf(const Json& value) {
  JsonDom dom;
  dom.setRoot(domOf(value, dom));
  return dom;
}

// Builds an owning Json recursively; every number comes back as a floating value, since the DOM
// holds only doubles. Members are appended in DOM order, so key order is kept, and null falls to
// the default branch.
Json toJson(const DomValue& v) {
  switch (v.type) {
    case DomValue::Type::boolean:
      return Json(v.boolean);
    case DomValue::Type::number:
      return Json(v.number);
    case DomValue::Type::string:
      return Json(std::string(v.str()));
    case DomValue::Type::array: {
      Json out(Json::value_t::array);
      auto& array = out.get_ref<Json::array_t&>();
      array.reserve(v.count);
      for (const auto& e : v) array.push_back(toJson(e));
      return out;
    }
    case DomValue::Type::object: {
      Json out(Json::value_t::object);
      auto& object = out.get_ref<Json::object_t&>();
      object.reserve(v.count);
      for (const DomMember* m = v.memberBegin(); m != v.memberEnd(); ++m) {
        object.emplace_back(std::string(m->key), toJson(m->value));
      }
      return out;
    }
    default:
      return Json();
  }
}

// Walks depth-first with an explicit stack, so deep values cannot exhaust the call stack. Depth
// counts containers as the parser does: "[1]" fits maxDepth 1 but "[[1]]" exceeds it, and maxDepth
// 0 rejects any container.
bool nestsDeeperThan(const Json& value, std::size_t maxDepth) {
  std::vector<std::pair<const Json*, std::size_t>> stack{{&value, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > maxDepth) return true;
    if (node->is_array()) {
      for (const auto& e : *node) stack.emplace_back(&e, depth + 1);
    } else {
      for (const auto& [k, e] : node->get_ref<const Json::object_t&>()) stack.emplace_back(&e, depth + 1);
    }
  }
  return false;
}

}  // namespace tarvel
