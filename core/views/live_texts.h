// The live views over JSON text, for the page: one object per Live session holding the document
// and its display names; every call takes and returns JSON text and nothing throws. The
// WebAssembly facade forwards to it unchanged.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "i18n/messages.h"
#include "views/live_names.h"

namespace tarvel::views {

class LiveTexts {
 public:
  explicit LiveTexts(const i18n::Messages& messages) : messages_(&messages) {}

  // The document Live runs (JSON text); false, and every view empty, when it cannot be read.
  bool setDocument(const std::string& documentJson);

  // Engine events → journal entries; codes from the engine → no-supply texts per circuit.
  std::string journal(const std::string& eventsJson) const;
  std::string noSupply(const std::string& codesJson) const;
  // Probes: the card of one, one probe after a snapshot, the list with one more.
  std::string probeCard(const std::string& probeJson, const std::string& snapshotJson) const;
  std::string advanceProbe(const std::string& probeJson, const std::string& snapshotJson) const;
  std::string addProbe(const std::string& probesJson, const std::string& probeJson, double timeS) const;
  // The remote's sections of chips.
  std::string deck(const std::string& snapshotJson) const;
  // The timeline of scenario events ([{atS, type, target, value?, phase?, offS?, onS?}]).
  std::string timeline(const std::string& eventsJson, double nowS, bool recording) const;

 private:
  const i18n::Messages* messages_;
  std::unique_ptr<Document> document_;
  std::unique_ptr<LiveNames> names_;
};

// "same", "update" or "restart" for an edit of the document Live runs (both as JSON text); a
// document that cannot be read restarts.
std::string liveChangeText(const std::string& beforeJson, const std::string& afterJson);

}  // namespace tarvel::views
