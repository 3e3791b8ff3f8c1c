// Bytes for upload tests: JPEG files built segment by segment (enough of one for the service's
// header check, not for a decoder) and multipart/form-data bodies as browsers write them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarvel::server::testing {

inline std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A marker segment: FF, the marker, the length (counting itself) and the payload.
inline std::string jpegSegment(int marker, const std::string& payload) {
  std::size_t length = payload.size() + 2;
  return bytesOf({0xFF, marker, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) +
         payload;
}

// A baseline frame header (SOF0 unless another marker is given) of three components.
inline std::string jpegFrame(int width, int height, int marker = 0xC0) {
  return jpegSegment(marker, bytesOf({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3,
                                      1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
}

// A JPEG as a browser's canvas writes it: SOI, JFIF, a quantisation table, the frame header,
// a Huffman table, a scan of `scanBytes` bytes and EOI.
inline std::string sampleJpeg(int width, int height, std::size_t scanBytes = 64) {
  std::string out = bytesOf({0xFF, 0xD8});
  out += jpegSegment(0xE0, std::string("JFIF\0", 5) + bytesOf({1, 1, 0, 0, 1, 0, 1, 0, 0}));
  out += jpegSegment(0xDB, std::string(65, '\x10'));
  out += jpegFrame(width, height);
  out += jpegSegment(0xC4, std::string(20, '\x01'));
  out += jpegSegment(0xDA, bytesOf({3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}));
  for (std::size_t i = 0; i < scanBytes; ++i) out.push_back(static_cast<char>(i % 0xFF));
  out += bytesOf({0xFF, 0xD9});
  return out;
}

inline std::string samplePng() {
  return bytesOf({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}) +
         std::string(64, '\0');
}

struct SamplePart {
  std::string name;
  std::string fileName;  // empty: a plain field without a filename
  std::string contentType;
  std::string data;
};

inline const char* const kSampleBoundary = "----TarvelFormBoundary7MA4YWxkTrZu0gW";

inline std::string formContentType(const std::string& boundary = kSampleBoundary) {
  return "multipart/form-data; boundary=" + boundary;
}

// The body a browser sends for these parts.
inline std::string formBody(const std::vector<SamplePart>& parts,
                            const std::string& boundary = kSampleBoundary) {
  std::string out;
  for (const SamplePart& p : parts) {
    out += "--" + boundary + "\r\n";
    out += "Content-Disposition: form-data; name=\"" + p.name + "\"";
    if (!p.fileName.empty()) out += "; filename=\"" + p.fileName + "\"";
    out += "\r\n";
    if (!p.contentType.empty()) out += "Content-Type: " + p.contentType + "\r\n";
    out += "\r\n" + p.data + "\r\n";
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

// The client's upload of a panel photo: one part `photo` named panel.jpg.
inline std::string photoForm(const std::string& bytes) {
  return formBody({{"photo", "panel.jpg", "image/jpeg", bytes}});
}

}  // namespace tarvel::server::testing
