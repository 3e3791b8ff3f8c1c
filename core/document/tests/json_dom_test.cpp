// The file parser must accept exactly what the general parser accepts and give the same values:
// a table of the awkward corners, then a few thousand deterministic mutations of a real file.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "document/json_dom.h"
#include "document_builder.h"

namespace tarvel {
namespace {

// The two parsers must agree on success, on the too-deep flag and, when parsing succeeds, on the
// value that toJson rebuilds from the DOM. The ASSERT returns from this helper only, not from the
// calling test.
void expectSameAsGeneralParser(const std::string& text) {
  const auto general = parseJson(text);
  const auto fast = parseJsonDom(text);
  ASSERT_EQ(fast.ok, general.ok) << "text: " << text.substr(0, 200) << "\nfast error: " << fast.error
                                 << "\ngeneral error: " << general.error;
  EXPECT_EQ(fast.tooDeep, general.tooDeep) << text.substr(0, 200);
  if (general.ok) {
    EXPECT_EQ(toJson(fast.dom.root()), general.value) << text.substr(0, 200);
  }
}

// The cases cover empty input, trailing and missing commas, misspelled literals, number edges
// (leading zeros, overflow, subnormals, integers beyond 64 bits), escapes and lone surrogates, raw
// control characters, raw non-ASCII byte sequences, a leading three-byte mark and text after the
// value.
TEST(JsonDom, AgreesWithTheGeneralParserOnEdgeCases) {
  const char* cases[] = {
      "", " ", "{}", "[]", " [ ] ", "{\"a\":1}", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}", "{a:1}", "{'a':1}",
      "true", "false", "null", "tru", "nulll", "True",
      "0", "-0", "-0.0", "01", "-", "1.", ".5", "1e", "1e+", "1E5", "1e-5", "+1", "0x10", "1.5e308", "1e309",
      "-1e309", "1e-400", "123456789012345678901234567890", "18446744073709551615", "18446744073709551616",
      "9007199254740993", "0.1", "0.30000000000000004", "2.5e-3", "4.9e-324", "2.2250738585072014e-308",
      "1.7976931348623157e308", "100000000000000000000000", "1234567890.0987654321",
      "\"\"", "\"a\\\"b\"", "\"\\u0041\\u00e9\\u4e2d\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"",
      "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\u00\"", "\"\\x\"", "\"\\/\"", "\"tab\there\"", "\"line\nbreak\"",
      "\"\x7f\"", "\"Щит №1\"", "\"\xc3\x28\"", "\"\xe2\x82\"", "\"\xf0\x9f\x98\x80\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xc0\xaf\"", "\"unterminated", "\"ends in escape\\", "\xEF\xBB\xBF{}",
      "\xEF\xBB{}", "{} \xEF\xBB\xBF", "{\"a\":1,\"a\":2}", "{\"a\":{\"b\":1},\"c\":0,\"a\":[2]}", "[1 2]",
      "{}{}", "[] x", "\t\n\r[1]\r\n", "[\"a\\u0000b\"]", "\"\\u0000\"", "{\"\":\"\"}", "{\"k\\u00e9\":1,\"kй\":2}",
  };
  for (const char* c : cases) expectSameAsGeneralParser(c);
}

TEST(JsonDom, DuplicateKeysInLargeObjectsKeepTheFirstPlace) {
  std::string text = "{";
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // k5 and k99 appear a second time after the 100 distinct keys.
  text += "\"k5\":\"again\",\"k99\":null}";
  expectSameAsGeneralParser(text);
  const auto r = parseJsonDom(text);
  ASSERT_TRUE(r.ok);
  // The repeats leave the member count at 100. The later value replaces the earlier one ("again"),
  // and k0 still comes first.
  EXPECT_EQ(r.dom.root().size(), 100u);
  EXPECT_EQ(r.dom.root().find("k5")->str(), "again");
  EXPECT_EQ(r.dom.root().memberBegin()->key, "k0");
}

TEST(JsonDom, NestingBound) {
  for (std::size_t depth : {255u, 256u, 257u, 5000u}) {
    SCOPED_TRACE(depth);
    // Depths just below, at and above 256, and one far deeper, check that both parsers stop
    // accepting at the same nesting for arrays and for objects.
    expectSameAsGeneralParser(std::string(depth, '[') + std::string(depth, ']'));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    expectSameAsGeneralParser(objects);
  }
}

TEST(JsonDom, AgreesOnMutationsOfARealFile) {
  const std::string base = testing::readFixture("board.tarvel.json");
  expectSameAsGeneralParser(base);
  const std::string alphabet = "{}[]\":,.-+eE0123456789\\u tfn\x80\xc3\xff";
  // A fixed seed makes the 3000 mutated files identical on every run, so a failure can be
  // reproduced.
  std::mt19937 random(20240601);  // fixed: the same mutations on every run
  for (int i = 0; i < 3000; ++i) {
    std::string text = base;
    // Each mutation makes one to three edits: replace a byte, erase one to four bytes, or insert a
    // byte from the alphabet.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1 + random() % 4); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
    }
    expectSameAsGeneralParser(text);
    // Because the helper's ASSERT returns only from the helper, this check stops the loop at the
    // first disagreement instead of reporting thousands of them.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(JsonDom, TreeOverAValueGivesTheValueBack) {
  const Json value = testing::fixtureJson("board.tarvel.json");
  // jsonDomOf builds the tree over an existing value instead of text, and toJson must give back an
  // equal value.
  const JsonDom dom = jsonDomOf(value);
  EXPECT_EQ(toJson(dom.root()), value);
  EXPECT_FALSE(nestsDeeperThan(value, 16));
  // The fixture nests more than 5 levels deep but not more than 16.
  EXPECT_TRUE(nestsDeeperThan(value, 5));
}

}  // namespace
}  // namespace tarvel
