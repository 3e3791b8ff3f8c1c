// The live views over JSON text (see live_texts.h).
#include "views/live_texts.h"

#include "document/read_document.h"
#include "document/record_json.h"
#include "views/live_change.h"
#include "views/live_deck.h"
#include "views/live_journal.h"
#include "views/live_probes.h"
#include "views/live_timeline.h"
#include "views/no_supply.h"

namespace tarvel::views {
namespace {

// Text that fails to parse becomes a default Json, so each view function receives a value rather
// than an error.
Json liveTextsParsed(const std::string& text) {
  JsonParseResult r = parseJson(std::string_view(text));
  return r.ok ? std::move(r.value) : Json();
}

}  // namespace

// A failed read clears both members, so every view returns its empty result until a readable
// document is set. The names use messages_, which must outlive this object.
bool LiveTexts::setDocument(const std::string& documentJson) {
  ReadResult r = readDocument(std::string_view(documentJson));
  if (!r.ok) {
    document_.reset();
    names_.reset();
    return false;
  }
  document_ = std::make_unique<Document>(std::move(r.document));
  names_ = std::make_unique<LiveNames>(*document_, *messages_);
  return true;
}

std::string LiveTexts::journal(const std::string& eventsJson) const {
  // document_ and names_ are set and cleared together, so checking names_ also guards the
  // *document_ uses below.
  if (!names_) return "[]";
  return writeJson(journalJson(liveTextsParsed(eventsJson), *names_));
}

std::string LiveTexts::noSupply(const std::string& codesJson) const {
  if (!names_) return "{}";
  return writeJson(noSupplyTexts(liveTextsParsed(codesJson), *names_));
}

std::string LiveTexts::probeCard(const std::string& probeJson, const std::string& snapshotJson) const {
  if (!names_) return "null";
  return writeJson(views::probeCard(liveTextsParsed(probeJson), *document_, liveTextsParsed(snapshotJson), *names_));
}

std::string LiveTexts::advanceProbe(const std::string& probeJson, const std::string& snapshotJson) const {
  // Without a document the probe text comes back unchanged, so its energy count is kept.
  if (!document_) return probeJson;
  return writeJson(views::advanceProbe(liveTextsParsed(probeJson), *document_, liveTextsParsed(snapshotJson)));
}

std::string LiveTexts::addProbe(const std::string& probesJson, const std::string& probeJson, double timeS) const {
  // Needs no document, so it works before setDocument succeeds.
  return writeJson(views::addProbe(liveTextsParsed(probesJson), liveTextsParsed(probeJson), timeS));
}

std::string LiveTexts::deck(const std::string& snapshotJson) const {
  if (!names_) return R"({"sections":[]})";
  return writeJson(liveDeck(*document_, liveTextsParsed(snapshotJson), *names_));
}

std::string LiveTexts::timeline(const std::string& eventsJson, double nowS, bool recording) const {
  if (!names_) return "null";
  std::vector<ScenarioEvent> events;
  const Json list = liveTextsParsed(eventsJson);
  if (list.is_array()) {
    for (const Json& e : list) {
      // Entries that do not convert to a ScenarioEvent are dropped without notice.
      if (auto event = recordFromJson<ScenarioEvent>(e)) events.push_back(std::move(*event));
    }
  }
  return writeJson(timelineModel(events, nowS, recording, *names_));
}

std::string liveChangeText(const std::string& beforeJson, const std::string& afterJson) {
  const ReadResult before = readDocument(std::string_view(beforeJson));
  const ReadResult after = readDocument(std::string_view(afterJson));
  // If either side cannot be read, the edit restarts the run.
  if (!before.ok || !after.ok) return "restart";
  return std::string(liveChangeName(liveChangeOf(before.document, after.document)));
}

}  // namespace tarvel::views
