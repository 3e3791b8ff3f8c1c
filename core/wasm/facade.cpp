// The core as the web client sees it: plain functions over JSON text (see tarvel-core.d.ts in
// web/src/core). Nothing here throws across the boundary; failures travel as JSON values.
#include <string>

#include <emscripten/bind.h>

#include "json/json.h"

namespace {

std::string coreVersion() { return "0.1.0"; }

// Re-serialises JSON text as the core writes it (a check that the module is alive and that text
// crosses the boundary as UTF-8 unchanged).
std::string normaliseJson(const std::string& text) {
  auto parsed = tarvel::parseJson(text);
  if (!parsed.ok) return std::string();
  return tarvel::writeJson(parsed.value, 2);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_core) {
  emscripten::function("coreVersion", &coreVersion);
  emscripten::function("normaliseJson", &normaliseJson);
}
