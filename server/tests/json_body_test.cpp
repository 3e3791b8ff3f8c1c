// Cutting the document out of a request body without parsing it: strings that hold braces and
// quotes, nesting, white space, repeated members and invalid text.
#include <gtest/gtest.h>

#include "http/json_body.h"

namespace tarvel::server {
namespace {

TEST(JsonBody, TheDocumentIsCutOutExactlyAndTheRestParsed) {
  // The strings hold braces, brackets, escaped quotes and an escaped backslash just before a
  // closing quote, so only a reader that tracks strings and escapes finds where the document ends.
  std::string body =
      " {\n \"schema_version\" : 1 ,\"document\":{\"meta\":{\"name\":\"A \\\"}\\\" {[\"},"
      "\"list\":[1,[2,{\"x\":\"]\"}]],\"s\":\"\\\\\"} , \"name\":\"Ім'я\", \"flag\":true}\n";
  DocumentBody split = splitDocumentBody(body);
  ASSERT_TRUE(split.ok);
  ASSERT_TRUE(split.hasDocument);
  // The document comes out byte for byte, without the spaces around it in the outer object.
  EXPECT_EQ(split.document,
            "{\"meta\":{\"name\":\"A \\\"}\\\" {[\"},\"list\":[1,[2,{\"x\":\"]\"}]],\"s\":\"\\\\\"}");
  EXPECT_EQ(split.fields["schema_version"], 1);
  EXPECT_EQ(split.fields["name"], "Ім'я");
  EXPECT_EQ(split.fields["flag"], true);
  // The other members are parsed into fields, and document is left out of them.
  EXPECT_FALSE(split.fields.contains("document"));
  JsonParseResult doc = parseJson(split.document);
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.value["meta"]["name"], "A \"}\" {[");
}

TEST(JsonBody, TheLastOfRepeatedDocumentsCountsAsInABrowser) {
  // Both members are read; the later one replaces the earlier, as JSON.parse does.
  DocumentBody split = splitDocumentBody(R"({"document":{"a":1},"document":{"b":2}})");
  ASSERT_TRUE(split.ok);
  EXPECT_EQ(split.document, R"({"b":2})");
}

TEST(JsonBody, ScalarsAndEmptyObjectsAreMembersToo) {
  std::vector<std::pair<std::string, std::string_view>> members;
  // Each value is kept as its raw text, so -1.5e3 stays as written and the escape in e's value is
  // not decoded.
  ASSERT_TRUE(objectMembers(R"({"a":-1.5e3,"b":null,"c":{},"d":[],"e":"\u0041"})", members));
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0].second, "-1.5e3");
  EXPECT_EQ(members[1].second, "null");
  EXPECT_EQ(members[2].second, "{}");
  EXPECT_EQ(members[3].second, "[]");
  EXPECT_EQ(members[4].first, "e");
  members.clear();
  EXPECT_TRUE(objectMembers("{}", members));
  EXPECT_TRUE(members.empty());
  // Only an object has members; an array gives false.
  EXPECT_FALSE(objectMembers("[1]", members));
}

TEST(JsonBody, AnObjectThatIsNotWellFormedIsRefusedWhole) {
  // The cases include unfinished objects, trailing text or a trailing comma, a missing comma, a
  // number with a leading zero, invalid UTF-8 in a value or a key, and a top-level array or
  // string.
  for (const char* body : {"", "{", R"({"document":{"a":1})", R"({"document":{"a":1}} x)",
                           R"({"document":{"a":1},})", R"({"document":{"a":1} "name":"x"})",
                           R"({"document":})", R"({"name":01,"document":{}})", R"({,"name":"x"})",
                           "[{\"document\":{}}]", "\"text\"", "{\"name\":\"\xff\xfe\"}",
                           "{\"na\xffme\":1}"}) {
    EXPECT_FALSE(splitDocumentBody(body).ok) << body;
  }
  DocumentBody none = splitDocumentBody(R"({"name":"x"})");
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.hasDocument);
}

TEST(JsonBody, TheDocumentsOwnTextIsLeftToTheDocumentReader) {
  // Cut out as it stands: the reader, which runs on every stored document, refuses it.
  for (const char* document : {R"({"a":01})", "\"\xff\xfe\"", R"({"a" 1})"}) {
    const std::string body = std::string("{\"document\":") + document + "}";
    DocumentBody split = splitDocumentBody(body);
    ASSERT_TRUE(split.ok) << document;
    EXPECT_EQ(split.document, document);
  }
}

}  // namespace
}  // namespace tarvel::server
