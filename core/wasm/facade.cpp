// The core as the web client sees it: functions over JSON text (web/src/core/tarvel-core.d.ts gives
// their types). Nothing throws across the boundary; failures travel as JSON values.
#include <string>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "json/json.h"
#include "views/board_summary.h"
#include "views/draft_check.h"
#include "wasm/page_messages.h"

namespace tarvel {
namespace {

std::string coreVersion() { return "0.1.0"; }

// Re-serialises JSON text as the core writes it: a check that text crosses the boundary unchanged.
std::string normaliseJson(const std::string& text) {
  auto parsed = parseJson(text);
  if (!parsed.ok) return std::string();
  return writeJson(parsed.value, 2);
}

MessageSource messagesFor(const std::string& lang) { return wasm::readerMessages(lang); }

// {ok: true, document, summary} or {ok: false, error, issue?}.
std::string answer(const ReadResult& r) {
  Json out;
  if (r.ok) {
    out = {{"ok", true}, {"document", documentToJson(r.document)}, {"summary", boardSummary(r.document)}};
  } else {
    out = {{"ok", false}, {"error", r.error}};
    if (r.issue) out["issue"] = issueToJson(*r.issue);
  }
  return writeJson(out);
}

// The file's bytes are copied from the JavaScript Uint8Array straight into core memory; a file
// over the limit is refused by its size without its content being looked at.
std::string readDocumentFile(const emscripten::val& bytes, double size, const std::string& fileName,
                             const std::string& lang) {
  const MessageSource messages = messagesFor(lang);
  if (size > static_cast<double>(kMaxDocumentFileBytes)) return answer(refuseLargeDocumentFile(fileName, messages));
  const auto length = bytes["length"].as<unsigned>();
  std::string content(length, '\0');
  if (length > 0) {
    emscripten::val view(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(content.data())));
    view.call<void>("set", bytes);
  }
  return answer(openDocumentFile(content, fileName, messages));
}

std::string readDocumentText(const std::string& text, const std::string& lang) {
  return answer(readDocument(std::string_view(text), messagesFor(lang)));
}

// A document held by the page, written as its file. The page only ever holds documents the reader
// accepted, so a refusal here means the value was damaged on the way: answered as empty text.
std::string writeDocumentText(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  return r.ok ? writeDocument(r.document) : std::string();
}

// A document as the online service sent it (JSON text of its `document` member): the reader's
// answer, a refusal worded as app.server.brokenDocument.
std::string readServerDocumentText(const std::string& documentJson, const std::string& lang) {
  return answer(readServerDocument(std::string_view(documentJson), messagesFor(lang)));
}

// Whether a document holds anything a person made (what moves to an account on sign-in).
bool documentHasContent(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  return r.ok && views::hasContent(r.document);
}

// {ok: true, report: {diagnostics, dead_lines}} or {ok: false, error}, in the page's language.
std::string draftCheckReportText(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  if (!r.ok) return writeJson(Json{{"ok", false}, {"error", r.error}});
  return writeJson(views::draftCheckReport(std::make_shared<const Document>(r.document), wasm::pageMessages()));
}

std::string fileNameOf(const std::string& name) { return documentFileName(name); }

std::string newDocumentText(const std::string& name, const std::string& railName) {
  DefaultNames names;
  if (!railName.empty()) names.rail = railName;
  return writeJson(documentToJson(newDocument(name.empty() ? std::nullopt : std::optional<std::string_view>(name), names)));
}

std::string documentSummaryText(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  return r.ok ? writeJson(boardSummary(r.document)) : std::string("null");
}

}  // namespace
}  // namespace tarvel

EMSCRIPTEN_BINDINGS(tarvel_core) {
  emscripten::function("coreVersion", &tarvel::coreVersion);
  emscripten::function("normaliseJson", &tarvel::normaliseJson);
  emscripten::function("readDocumentFile", &tarvel::readDocumentFile);
  emscripten::function("readDocument", &tarvel::readDocumentText);
  emscripten::function("writeDocument", &tarvel::writeDocumentText);
  emscripten::function("documentFileName", &tarvel::fileNameOf);
  emscripten::function("newDocument", &tarvel::newDocumentText);
  emscripten::function("documentSummary", &tarvel::documentSummaryText);
  emscripten::function("readServerDocument", &tarvel::readServerDocumentText);
  emscripten::function("documentHasContent", &tarvel::documentHasContent);
  emscripten::function("draftCheckReport", &tarvel::draftCheckReportText);
}
