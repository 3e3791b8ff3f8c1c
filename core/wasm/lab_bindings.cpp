// The energy lab for the web client's lab worker: one run per message, with progress reported
// through a callback while it runs. Nothing throws across the boundary.
#include <string>

#include <emscripten/bind.h>

#include "lab/lab_endpoint.h"

namespace {

// {doc, cfg} → {report, summary} or {error}; `onProgress(share)` is called about 480 times.
std::string labRun(const std::string& messageJson, emscripten::val onProgress) {
  const bool report = onProgress.typeOf().as<std::string>() == "function";
  return tarvel::lab::handleLabMessage(messageJson, [&](double share) {
    if (report) onProgress(share);
  });
}

std::string labDefaultConfig(const std::string& documentJson) { return tarvel::lab::defaultLabConfigJson(documentJson); }

std::string labAdaptConfig(const std::string& messageJson) { return tarvel::lab::adaptLabConfigJson(messageJson); }

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_lab) {
  emscripten::function("labRun", &labRun);
  emscripten::function("labDefaultConfig", &labDefaultConfig);
  emscripten::function("labAdaptConfig", &labAdaptConfig);
}
