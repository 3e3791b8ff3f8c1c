// JSON text as a browser reads and writes it: numbers, escapes, duplicate keys, nesting, UTF-8.
#include "json/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarvel {
namespace {

struct NumberCase {
  double value;
  const char* text;  // what JavaScript's String(value) gives
};

TEST(JsonNumbers, WriteAsJavaScriptDoes) {
  // The cases cover zero with either sign written as "0", the switch to exponent form at 1e21 and
  // below 1e-6, shortest digits that still read back to the same double, and non-finite values
  // written as null.
  const NumberCase cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {16, "16"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789012, "123456789012"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123e-20, "1.23e-18"},
      {0.000001, "0.000001"},
      {0.0000001, "1e-7"},
      {-1.5e-9, "-1.5e-9"},
      {9007199254740993.0, "9007199254740992"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  // The expected text is streamed after a failed check so that the failing case is named in the
  // output.
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.text;
}

// Even the whole numbers, one of them 20 digits long, must parse as floating numbers, and the text
// written from them must parse back to an equal value.
TEST(JsonNumbers, EveryNumberReadsAsDoubleAndRoundTrips) {
  const auto r = parseJson(R"([1, -2, 18446744073709551615, 2.5e3, 0.30000000000000004])");
  ASSERT_TRUE(r.ok);
  for (const auto& v : r.value) EXPECT_TRUE(v.is_number_float());
  const auto again = parseJson(writeJson(r.value));
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value, r.value);
}

// With an indent of 2, each member and element gets its own line, but empty arrays and objects
// stay as [] and {}. With no indent, nothing is spaced.
TEST(JsonWrite, TwoSpaceIndentLikeStringify) {
  const auto r = parseJson(R"({"a":[1,{"b":[]}],"c":{},"d":"x"})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(writeJson(r.value, 2),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    }\n  ],\n  \"c\": {},\n  \"d\": \"x\"\n}");
  EXPECT_EQ(writeJson(r.value), R"({"a":[1,{"b":[]}],"c":{},"d":"x"})");
}

TEST(JsonWrite, EscapesAsStringifyDoes) {
  std::string out;
  appendQuoted(out, "q\"b\\n\n\t\x01 \xD0\x96 \xE2\x80\xA8");
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\n\\t\\u0001 \xD0\x96 \xE2\x80\xA8\"");
}

// The value of the last "a" replaces the first one's, but the key keeps its first position, before
// "b".
TEST(JsonParse, LaterDuplicateKeyWinsAtFirstPlace) {
  const auto r = parseJson(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(writeJson(r.value), R"({"a":3,"b":2})");
}

// Each bad input must give ok false and a non-empty error instead of an exception. The last case
// is an escaped lone surrogate half.
TEST(JsonParse, RefusesWithoutThrowing) {
  for (const char* bad : {"", "{", "[1,]", "{'a':1}", "nul", "1 2", "\"\\ud800\""}) {
    const auto r = parseJson(bad);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_FALSE(r.error.empty());
  }
}

// A million-deep array must come back with tooDeep set rather than exhausting the stack, while 200
// levels must parse and measure exactly 200 deep.
TEST(JsonParse, DeepNestingIsRefusedNotOverflowed) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const auto r = parseJson(deep);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.tooDeep);
  const std::string fine = std::string(200, '[') + std::string(200, ']');
  const auto ok = parseJson(fine);
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(jsonDepth(ok.value), 200u);
}

TEST(Utf8Text, ByteOrderMarkAndBadBytesAsADecoderGivesThem) {
  EXPECT_EQ(decodeUtf8Text("\xEF\xBB\xBF{}"), "{}");
  EXPECT_EQ(decodeUtf8Text("ok \xD0\x96"), "ok \xD0\x96");
  EXPECT_EQ(decodeUtf8Text("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one replacement; a lone continuation byte is one more.
  EXPECT_EQ(decodeUtf8Text("\xE2\x82" "x\x80"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  // Encoded surrogate halves are invalid in UTF-8.
  EXPECT_EQ(decodeUtf8Text("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarvel
