// Brotli for stored versions (see version_codec.h).
#include "storage/version_codec.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

namespace tarvel::server {
namespace {

// Quality 2 with a 4 MiB window: most of the size gain of higher qualities on JSON at a small
// part of their time, so that compressing stays a minor cost of a save.
constexpr int kQuality = 2;
constexpr int kWindowBits = 22;

}  // namespace

std::string compressDocument(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const uint8_t*>(text.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli could not compress a document");
  }
  out.resize(size);
  return out;
}

std::optional<std::string> decompressDocument(std::string_view bytes) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const uint8_t* next = reinterpret_cast<const uint8_t*>(bytes.data());
  std::size_t available = bytes.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char chunk[64 * 1024];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* outNext = reinterpret_cast<uint8_t*>(chunk);
    std::size_t outLeft = sizeof chunk;
    result = BrotliDecoderDecompressStream(state, &available, &next, &outLeft, &outNext, nullptr);
    out.append(chunk, sizeof chunk - outLeft);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace tarvel::server
