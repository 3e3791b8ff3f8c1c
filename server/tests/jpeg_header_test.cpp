// The upload check of panel photos: JPEG by its bytes, its size from the frame header, and the
// files that only pretend (other formats, truncated or scrambled segments).
#include <gtest/gtest.h>

#include "api/jpeg_header.h"
#include "support/upload_samples.h"

namespace tarvel::server {
namespace {

using testing::bytesOf;
using testing::jpegFrame;
using testing::jpegSegment;

// The two start-of-image bytes every JPEG begins with; each case below starts from them.
const std::string kSoi = bytesOf({0xFF, 0xD8});

TEST(JpegHeader, TheSizeComesFromTheFrameHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    int width;
    int height;
  };
  // jpegFrame takes width, height and optionally the frame type; 0xC2 is a progressive frame, and
  // 65535 is the largest value the 16-bit size fields can hold. Fill bytes 0xFF and the restart
  // marker D0 carry no length and must be stepped over.
  const Case cases[] = {
      {"a browser's baseline JPEG", testing::sampleJpeg(1600, 1200), 1600, 1200},
      {"portrait, progressive", kSoi + jpegSegment(0xE1, "Exif") + jpegFrame(1200, 1600, 0xC2), 1200,
       1600},
      {"the largest size a JPEG can name", kSoi + jpegFrame(65535, 65535), 65535, 65535},
      // A Huffman table (C4) sits in the frame-header range; its bytes must not be read as a size.
      {"a table before the frame", kSoi + jpegSegment(0xC4, bytesOf({0, 0, 9, 9, 9, 9})) + jpegFrame(640, 480),
       640, 480},
      {"fill bytes and a restart marker before a segment",
       kSoi + bytesOf({0xFF, 0xFF, 0xFF, 0xD0}) + jpegFrame(32, 16), 32, 16},
  };
  for (const Case& c : cases) {
    JpegHeader header = readJpegHeader(c.bytes);
    EXPECT_EQ(header.check, JpegCheck::Ok) << c.what;
    EXPECT_EQ(header.width, c.width) << c.what;
    EXPECT_EQ(header.height, c.height) << c.what;
  }
}

TEST(JpegHeader, OtherFilesAndDamagedOnesAreTold) {
  // Most damaged cases end with this valid 800 by 600 frame, so the damage before it must be
  // caught even though a good size follows.
  std::string frame = jpegFrame(800, 600);
  struct Case {
    const char* what;
    std::string bytes;
    JpegCheck check;
  };
  // NotJpeg covers bytes that never begin as a JPEG, including FF D8 followed by anything but
  // 0xFF. Broken covers a start that is there but segments that do not hold up, e.g. a length of
  // 0x4000 with two bytes left, or a length of 1.
  const Case cases[] = {
      {"a PNG", testing::samplePng(), JpegCheck::NotJpeg},
      {"text named .jpg", "This is not a photo.\n", JpegCheck::NotJpeg},
      {"nothing", "", JpegCheck::NotJpeg},
      {"FF D8 without the next marker", kSoi + "x", JpegCheck::NotJpeg},
      {"only the start of image", kSoi + bytesOf({0xFF}), JpegCheck::Broken},
      {"the frame header cut short", kSoi + frame.substr(0, 8), JpegCheck::Broken},
      {"a segment longer than the file", kSoi + bytesOf({0xFF, 0xE0, 0x40, 0x00, 1, 2}), JpegCheck::Broken},
      {"a segment length below its own two bytes", kSoi + bytesOf({0xFF, 0xE0, 0x00, 0x01}) + frame,
       JpegCheck::Broken},
      {"scan data before any frame header", kSoi + jpegSegment(0xDA, bytesOf({1, 1, 0})) + frame,
       JpegCheck::Broken},
      {"the end of image before any frame header", kSoi + bytesOf({0xFF, 0xD9}) + frame, JpegCheck::Broken},
      {"garbage between segments", kSoi + jpegSegment(0xE0, "JFIF") + "x" + frame, JpegCheck::Broken},
      {"a zero width", kSoi + jpegFrame(0, 600), JpegCheck::Broken},
      {"a height left to a later DNL marker", kSoi + jpegFrame(800, 0), JpegCheck::Broken},
      {"a frame header too short to hold a size", kSoi + jpegSegment(0xC0, bytesOf({8, 0, 1})),
       JpegCheck::Broken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readJpegHeader(c.bytes).check, c.check) << c.what;
  }
}

}  // namespace
}  // namespace tarvel::server
