// The energy lab for the web client's lab worker: one run per message, with progress reported
// through a callback while it runs. Nothing throws across the boundary.
#include <string>

#include <emscripten/bind.h>

#include "lab/lab_endpoint.h"
#include "views/lab_view.h"
#include "wasm/page_messages.h"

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

// The finished runs of the dialog and their views in the page's language.
class LabResultsHandle {
 public:
  LabResultsHandle() : results_(tarvel::wasm::pageMessages()) {}
  bool add(const std::string& runJson) { return results_.add(runJson); }
  void clear() { results_.clear(); }
  std::string comparison() const { return results_.comparison(); }
  std::string charts(int run, double width) const { return run < 0 ? "[]" : results_.charts(static_cast<std::size_t>(run), width); }
  std::string tables(int run) const { return run < 0 ? "{}" : results_.tables(static_cast<std::size_t>(run)); }

 private:
  tarvel::views::LabResults results_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_lab) {
  emscripten::class_<LabResultsHandle>("LabResults")
      .constructor<>()
      .function("add", &LabResultsHandle::add)
      .function("clear", &LabResultsHandle::clear)
      .function("comparison", &LabResultsHandle::comparison)
      .function("charts", &LabResultsHandle::charts)
      .function("tables", &LabResultsHandle::tables);
  emscripten::function("labRun", &labRun);
  emscripten::function("labDefaultConfig", &labDefaultConfig);
  emscripten::function("labAdaptConfig", &labAdaptConfig);
}
