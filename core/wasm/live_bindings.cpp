// The live views for the page (core/views/live_texts.h): the journal, no-supply texts, probes, the
// remote and the timeline in the page's language, and what an edit in Live means for the engine.
#include <string>

#include <emscripten/bind.h>

#include "views/live_texts.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

// Wraps one views::LiveTexts built over pageMessages(), the catalogues this module shares with its
// other bindings; each method passes its JSON text straight to the matching LiveTexts call and
// returns that answer as it is.
class LiveTextsHandle {
 public:
  LiveTextsHandle() : texts_(pageMessages()) {}
  // The bool is LiveTexts' own answer, handed back to the page unchanged.
  bool setDocument(const std::string& documentJson) { return texts_.setDocument(documentJson); }
  std::string journal(const std::string& eventsJson) const { return texts_.journal(eventsJson); }
  std::string noSupply(const std::string& codesJson) const { return texts_.noSupply(codesJson); }
  std::string probeCard(const std::string& probe, const std::string& snapshot) const {
    return texts_.probeCard(probe, snapshot);
  }
  std::string advanceProbe(const std::string& probe, const std::string& snapshot) const {
    return texts_.advanceProbe(probe, snapshot);
  }
  // timeS arrives as a JavaScript number, hence double; probes and probe stay JSON text.
  std::string addProbe(const std::string& probes, const std::string& probe, double timeS) const {
    return texts_.addProbe(probes, probe, timeS);
  }
  std::string deck(const std::string& snapshot) const { return texts_.deck(snapshot); }
  std::string timeline(const std::string& events, double nowS, bool recording) const {
    return texts_.timeline(events, nowS, recording);
  }

 private:
  // Each JavaScript LiveTexts object owns its own instance.
  views::LiveTexts texts_;
};

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_live) {
  using tarvel::wasm::LiveTextsHandle;
  // Objects made with new LiveTexts() in JavaScript stay in core memory until the page calls their
  // delete().
  emscripten::class_<LiveTextsHandle>("LiveTexts")
      .constructor<>()
      .function("setDocument", &LiveTextsHandle::setDocument)
      .function("journal", &LiveTextsHandle::journal)
      .function("noSupply", &LiveTextsHandle::noSupply)
      .function("probeCard", &LiveTextsHandle::probeCard)
      .function("advanceProbe", &LiveTextsHandle::advanceProbe)
      .function("addProbe", &LiveTextsHandle::addProbe)
      .function("deck", &LiveTextsHandle::deck)
      .function("timeline", &LiveTextsHandle::timeline);
  // Bound as a free function because it needs no handle's state.
  emscripten::function("liveChange", &tarvel::views::liveChangeText);
}
