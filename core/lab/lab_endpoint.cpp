// The lab worker's message handling over JSON text.
#include "lab/lab_endpoint.h"

#include "document/read_document.h"
#include "lab/lab_config.h"
#include "lab/lab_run.h"

namespace tarvel::lab {
namespace {

// Every failure path returns this {"error": message} text.
std::string errorJson(const std::string& message) { return writeJson(Json{{"error", message}}); }

}  // namespace

// The message, document and config are checked in that order before the run starts. The first
// failure returns its error, and later steps are skipped.
std::string handleLabMessage(std::string_view messageJson, const std::function<void(double)>& progress) {
  auto parsed = parseJson(messageJson);
  if (!parsed.ok || !parsed.value.is_object()) return errorJson("The lab message is not a JSON object");
  const Json& message = parsed.value;
  // A missing "doc" is passed on as an empty Json, so readDocument reports the error.
  ReadResult read = readDocument(message.contains("doc") ? message["doc"] : Json());
  if (!read.ok) return errorJson(read.error);
  // A missing "cfg" reads as an empty object, which yields the LabConfig defaults rather than the
  // document-based ones.
  const LabConfigRead config = readLabConfig(message.contains("cfg") ? message["cfg"] : Json::object());
  if (!config.ok) return errorJson(config.error);

  const LabRunResult result = runLab(read.document, config.config, progress);
  if (!result.ok) return errorJson(result.error);
  // The report text is spliced in as writeLabReport gives it, so the outer object is assembled by
  // hand.
  std::string out = "{\"report\":";
  out += writeLabReport(result.report);
  out += ",\"summary\":";
  appendJson(out, labSummaryToJson(result.summary));
  out += '}';
  return out;
}

std::string defaultLabConfigJson(std::string_view documentJson) {
  auto parsed = parseJson(documentJson);
  if (!parsed.ok) return errorJson("The document is not JSON");
  ReadResult read = readDocument(parsed.value);
  if (!read.ok) return errorJson(read.error);
  return writeJson(Json{{"config", labConfigToJson(defaultLabConfig(read.document))}});
}

// The cfg is read before either document, so a bad configuration is reported first.
std::string adaptLabConfigJson(std::string_view messageJson) {
  auto parsed = parseJson(messageJson);
  if (!parsed.ok || !parsed.value.is_object()) return errorJson("The message is not a JSON object");
  const Json& m = parsed.value;
  const LabConfigRead config = readLabConfig(m.contains("cfg") ? m["cfg"] : Json::object());
  if (!config.ok) return errorJson(config.error);
  ReadResult current = readDocument(m.contains("current") ? m["current"] : Json());
  if (!current.ok) return errorJson(current.error);
  ReadResult variant = readDocument(m.contains("variant") ? m["variant"] : Json());
  if (!variant.ok) return errorJson(variant.error);
  return writeJson(Json{{"config", labConfigToJson(adaptConfig(config.config, current.document, variant.document))}});
}

}  // namespace tarvel::lab
