// Fuzzes the project reader: no input may crash, leak or hang it, every refusal carries a message,
// and a document it accepts reads back identically after being written. The cable routes of an
// accepted document are worked out too: room shapes and plan positions come unchecked from files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "document/read_document.h"
#include "document/write_document.h"
#include "plan/routes.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "reader_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tarvel::ReadResult first = tarvel::openDocumentFile(bytes, "fuzz.tarvel.json");
  if (!first.ok) {
    if (first.error.empty()) fail("a refusal without a message");
    return 0;
  }
  const std::string text = tarvel::writeDocument(first.document);
  const tarvel::ReadResult second = tarvel::readDocument(std::string_view(text));
  if (!second.ok) fail("a written document is refused on reading it back");
  if (!(second.document == first.document)) fail("read, write, read changes the document");
  if (tarvel::writeDocument(second.document) != text) fail("writing is not stable");
  tarvel::plan::RoutePlanner planner(first.document);
  volatile double metres = 0;  // absurd coordinates may give an absurd length, never a crash
  for (const auto& line : first.document.lines) {
    if (const auto route = planner.route(line.id)) metres = metres + tarvel::plan::routeLength(first.document, *route);
  }
  return 0;
}
