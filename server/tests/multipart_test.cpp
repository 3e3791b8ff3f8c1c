// Reading multipart/form-data uploads: boundaries from the Content-Type, parts whose bytes look
// like delimiters without being one, and the bodies that are refused rather than guessed at.
#include <gtest/gtest.h>

#include "http/multipart.h"
#include "support/upload_samples.h"

namespace tarvel::server {
namespace {

using testing::formBody;
using testing::kSampleBoundary;

// The table pairs each Content-Type with the boundary formDataBoundary must return, or nullptr
// where it must return none; the cases show that media type and parameter names match without
// regard to case, a space after ';' is optional, a quoted boundary loses its quotes and may hold a
// space, the boundary may follow other parameters, and an empty, unterminated, repeated or badly
// charactered boundary refuses the whole header.
TEST(Multipart, TheBoundaryComesFromAFormDataContentTypeOnly) {
  struct Case {
    const char* contentType;
    const char* boundary;  // nullptr: refused
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryX3", "----WebKitFormBoundaryX3"},
      {"Multipart/Form-Data;Boundary=abc", "abc"},
      {"multipart/form-data; boundary=\"quoted with space\"; charset=utf-8", "quoted with space"},
      {"multipart/form-data; boundary=\"a;b\"", nullptr},  // ';' is no boundary character
      {"multipart/form-data; charset=utf-8; boundary=b1", "b1"},
      {"multipart/form-data", nullptr},
      {"multipart/form-data; boundary=", nullptr},
      {"multipart/form-data; boundary=\"unterminated", nullptr},
      {"multipart/form-data; boundary=a; boundary=b", nullptr},
      {"multipart/mixed; boundary=abc", nullptr},
      {"application/json", nullptr},
      {"", nullptr},
      {"multipart/form-data; boundary=bad<char>", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> boundary = formDataBoundary(c.contentType);
    if (c.boundary) {
      // Comparing as optionals makes a missing result fail with a readable message instead of
      // reading an empty value.
      EXPECT_EQ(boundary, std::optional<std::string>(c.boundary)) << c.contentType;
    } else {
      EXPECT_FALSE(boundary) << c.contentType;
    }
  }
  // Seventy characters is the longest boundary accepted and seventy-one is refused, so the limit
  // sits exactly between these two calls.
  EXPECT_TRUE(formDataBoundary("multipart/form-data; boundary=" + std::string(70, 'b')));
  EXPECT_FALSE(formDataBoundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

TEST(Multipart, PartsKeepTheirBytesEvenWhenTheyResembleADelimiter) {
  // Binary data with NUL bytes, a line break before most of the boundary, the whole boundary in
  // the middle of a line (a delimiter only counts at the start of one) and a trailing line break.
  std::string boundary = kSampleBoundary;
  // The explicit length keeps the embedded NUL, where a plain literal would stop: three high
  // bytes, the NUL, CR, LF and two dashes make 8 bytes.
  std::string file = std::string("\xFF\xD8\xFF\0\r\n--", 8) + boundary.substr(0, boundary.size() - 1) +
                     "\r\nx--" + boundary + "\r\n";
  // The caption is given empty strings in the second and third places and is expected back below
  // with no file name at all.
  std::string body = formBody({{"caption", "", "", "Kitchen"},
                               {"photo", "panel.jpg", "image/jpeg", file}});
  // readFormData takes the boundary from the Content-Type, while parseFormData in the later tests
  // is handed the boundary directly.
  FormData form = readFormData(testing::formContentType(), body);
  ASSERT_TRUE(form.ok) << form.error;
  ASSERT_EQ(form.parts.size(), 2u);
  EXPECT_EQ(form.parts[0].name, "caption");
  EXPECT_FALSE(form.parts[0].fileName);
  EXPECT_EQ(form.parts[0].data, "Kitchen");
  EXPECT_EQ(form.parts[1].name, "photo");
  EXPECT_EQ(form.parts[1].fileName, std::optional<std::string>("panel.jpg"));
  EXPECT_EQ(form.parts[1].contentType, "image/jpeg");
  // The data must equal the input byte for byte, so the file's own trailing CRLF survives and only
  // the CRLF before the next delimiter is stripped.
  EXPECT_EQ(form.parts[1].data, file);
  // formParts matches on the part's name and returns pointers into the given vector, so "image"
  // finds nothing although the photo's content type begins with it; the pointers stay valid only
  // while form is alive and unchanged.
  ASSERT_EQ(formParts(form.parts, "photo").size(), 1u);
  EXPECT_EQ(formParts(form.parts, "photo")[0], &form.parts[1]);
  EXPECT_TRUE(formParts(form.parts, "image").empty());
}

TEST(Multipart, AnEmptyFormAndAnEpilogueAreFine) {
  // The closing delimiter alone is the shortest accepted body and yields ok with no parts.
  FormData empty = parseFormData("--b--", "b");
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.parts.empty());
  // Bytes after the closing delimiter are ignored, and the CRLF before "--b--" is not part of the
  // data, which is just "1".
  FormData withEpilogue = parseFormData(
      "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\ntrailing words", "b");
  ASSERT_TRUE(withEpilogue.ok) << withEpilogue.error;
  ASSERT_EQ(withEpilogue.parts.size(), 1u);
  EXPECT_EQ(withEpilogue.parts[0].data, "1");
}

TEST(Multipart, MalformedBodiesAreRefusedWithAReason) {
  const std::string disposition = "Content-Disposition: form-data; name=\"photo\"\r\n\r\n";
  std::string tooMany;
  // The loop runs kMaxFormParts + 1 times because of <=; the expected text assumes a cap of 16, so
  // this builds 17 parts, one over.
  for (std::size_t i = 0; i <= kMaxFormParts; ++i) tooMany += "--b\r\n" + disposition + "x\r\n";
  tooMany += "--b--";
  struct Case {
    const char* what;
    std::string body;
    const char* reason;  // a piece of the refusal's text
  };
  // Every body is parsed with boundary "b": anything but the delimiter at byte zero is refused,
  // truncation anywhere before "--b--" is refused, each part needs exactly one form-data
  // disposition with a name, and "--bb" is not read as "--b" followed by data.
  const Case cases[] = {
      {"a preamble before the first boundary", "preamble\r\n--b\r\n" + disposition + "x\r\n--b--",
       "begin with its boundary"},
      {"another boundary", "--c\r\n" + disposition + "x\r\n--c--", "begin with its boundary"},
      {"an empty body", "", "begin with its boundary"},
      {"truncated inside the data", "--b\r\n" + disposition + "xyz", "closing boundary"},
      {"truncated after a delimiter", "--b\r\n" + disposition + "x\r\n--b", "closing boundary"},
      {"truncated inside the headers", "--b\r\nContent-Disposition: form-da", "inside a part's headers"},
      {"a part without headers", "--b\r\n\r\nx\r\n--b--", "form-data disposition"},
      {"no disposition", "--b\r\nContent-Type: image/jpeg\r\n\r\nx\r\n--b--", "form-data disposition"},
      {"an attachment disposition", "--b\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n--b--",
       "form-data disposition"},
      {"a disposition without a name", "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--",
       "form-data disposition"},
      {"two dispositions", "--b\r\n" + std::string("Content-Disposition: form-data; name=\"a\"\r\n") +
                               disposition + "x\r\n--b--",
       "form-data disposition"},
      {"an unterminated quoted name", "--b\r\nContent-Disposition: form-data; name=\"a\r\n\r\nx\r\n--b--",
       "form-data disposition"},
      {"a header line without a colon", "--b\r\nnonsense\r\n\r\nx\r\n--b--", "malformed header"},
      {"a delimiter that goes on", "--b\r\n" + disposition + "x\r\n--bb\r\n" + disposition + "y\r\n--b--",
       "not followed by a line break"},
      {"too many parts", tooMany, "more than 16 parts"},
  };
  for (const Case& c : cases) {
    FormData form = parseFormData(c.body, "b");
    EXPECT_FALSE(form.ok) << c.what;
    // Only a fragment of the message is matched, so the wording around it may change without
    // breaking these cases.
    EXPECT_NE(form.error.find(c.reason), std::string::npos) << c.what << ": " << form.error;
  }
  // A Content-Type with no boundary parameter makes readFormData fail with an error that mentions
  // the boundary, even though the body itself is well formed.
  FormData noType = readFormData("multipart/form-data", "--b\r\n" + disposition + "x\r\n--b--");
  EXPECT_FALSE(noType.ok);
  EXPECT_NE(noType.error.find("boundary"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::server
