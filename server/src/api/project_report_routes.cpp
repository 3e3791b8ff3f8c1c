// What a client reports about a project besides its document: the design check it ran on a draft
// an assistant made (the assistant reads it back to mend the draft), and the preview picture that
// link previews show. Both take the right to edit projects; reading them back, the right to view.
#include "api/fields.h"
#include "api/png_header.h"
#include "api/project_documents.h"
#include "api/routes.h"
#include "http/json_body.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// A board has at most a few hundred findings; far beyond that is a client fault.
constexpr std::size_t kReportMaxEntries = 2000;
// Codes and ids may be at most 64 characters and messages or names 1000, counted by textLength
// rather than in bytes.
constexpr std::size_t kReportCodeMaxChars = 64;
constexpr std::size_t kReportTextMaxChars = 1000;
// This caps the body of the report PUT at 512 KiB (524288 bytes).
constexpr std::size_t kReportBodyLimit = 512 * 1024;
// A preview is 1200 × 630 pixels of flat colours: a few hundred kilobytes at most.
constexpr std::size_t kPreviewMaxBytes = 2 * 1024 * 1024;
// This adds room for the multipart boundaries and part headers around the preview's bytes.
constexpr std::size_t kPreviewFormEnvelopeBytes = 64 * 1024;
// Link previews are drawn at 1200 × 630; a picture far larger is no preview.
constexpr int64_t kPreviewMaxSide = 4096;

// The project is looked up within the caller's organisation, so an id from another organisation is
// a 404.
std::optional<ProjectRecord> reportProject(Services& s, RequestContext& c) {
  return s.store.findProject(c.membership->org.id, c.param("id"), false);
}

// A value that is not a string fails. An empty string passes only when allowEmpty is set, and
// length is measured by textLength.
bool boundedText(const Json& value, std::size_t maxChars, bool allowEmpty) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return (allowEmpty || !text.empty()) && textLength(text) <= maxChars;
}

// The report's entries as the service keeps them: only the named members, each checked.
std::optional<Json> reportDiagnostics(const Json& body, FieldErrors& errors) {
  // diagnostics is required. A missing value, one that is not a list, or a list of more than 2000
  // entries is refused.
  auto raw = body.find("diagnostics");
  if (raw == body.end() || !raw->is_array() || raw->size() > kReportMaxEntries) {
    errors.add("diagnostics", "The diagnostics must be a list of at most 2000 findings.");
    return std::nullopt;
  }
  Json out = Json::array();
  // The first bad entry stops the scan with a single error. Each kept entry is rebuilt from code,
  // level and message only, so any other members the client sent are dropped.
  for (const Json& entry : *raw) {
    bool valid = entry.is_object() && entry.contains("code") && entry.contains("level") &&
                 entry.contains("message") &&
                 boundedText(entry["code"], kReportCodeMaxChars, false) &&
                 (entry["level"] == "error" || entry["level"] == "warning" || entry["level"] == "info") &&
                 boundedText(entry["message"], kReportTextMaxChars, true);
    if (!valid) {
      errors.add("diagnostics",
                 "Each finding needs a code, a level (error, warning or info) and a message.");
      return std::nullopt;
    }
    out.push_back({{"code", entry["code"]}, {"level", entry["level"]}, {"message", entry["message"]}});
  }
  return out;
}

// Unlike diagnostics, dead_lines is optional, and an absent value stores an empty list.
std::optional<Json> reportDeadLines(const Json& body, FieldErrors& errors) {
  auto raw = body.find("dead_lines");
  if (raw == body.end()) return Json::array();
  if (!raw->is_array() || raw->size() > kReportMaxEntries) {
    errors.add("dead_lines", "The dead lines must be a list of at most 2000 circuits.");
    return std::nullopt;
  }
  Json out = Json::array();
  for (const Json& entry : *raw) {
    bool valid = entry.is_object() && entry.contains("id") && entry.contains("name") &&
                 boundedText(entry["id"], kReportCodeMaxChars, false) &&
                 boundedText(entry["name"], kReportTextMaxChars, true);
    if (!valid) {
      errors.add("dead_lines", "Each dead line needs its id and name.");
      return std::nullopt;
    }
    out.push_back({{"id", entry["id"]}, {"name", entry["name"]}});
  }
  return out;
}

// The revision and both lists are all validated before replying, so one 422 lists every bad field
// together.
HttpResponse putCheckReport(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = reportProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  FieldErrors errors;
  std::optional<double> revision = numberField(c.body, "revision");
  // The revision must be a whole number of at least 1. For example, 3 passes, while 3.5 fails the
  // round-trip through int64_t and 0 fails the lower bound.
  if (!revision || *revision < 1 || *revision != static_cast<double>(static_cast<int64_t>(*revision))) {
    errors.add("revision", "The revision must be the whole number of the checked revision.");
  }
  std::optional<Json> diagnostics = reportDiagnostics(c.body, errors);
  std::optional<Json> deadLines = reportDeadLines(c.body, errors);
  if (!errors.empty()) return validationReply(errors);
  CheckReportRecord record;
  record.projectId = project->id;
  record.revision = static_cast<int64_t>(*revision);
  Json report = Json::object();
  report["revision"] = record.revision;
  report["diagnostics"] = std::move(*diagnostics);
  report["dead_lines"] = std::move(*deadLines);
  record.report = writeJson(report);
  record.checkedAt = isoFromMs(c.nowMs);
  if (c.user) record.checkedBy = c.user->id;
  // When the store refuses the report, the revision is read again: a missing project gives 404,
  // otherwise a 409 with the current revision.
  if (!s.store.putCheckReport(record)) {
    // The project moved on (or is gone) since the checked revision.
    std::optional<int64_t> current = s.store.projectRevision(project->id);
    if (!current) return errorReply(404, "Not found.");
    return conflictReply(*current);
  }
  // checked_at goes into the reply only, not the stored report text. getCheckReport adds it back
  // from the record.
  report["checked_at"] = record.checkedAt;
  return dataReply(report);
}

HttpResponse getCheckReport(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = reportProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  std::optional<CheckReportRecord> record = s.store.findCheckReport(project->id);
  if (!record) return errorReply(404, "Not found.");
  // The stored text is parsed on each read, and text that cannot be parsed gives a 500.
  JsonParseResult parsed = parseJson(record->report);
  if (!parsed.ok) return errorReply(500, "The stored check report cannot be read.");
  Json report = parsed.value;
  report["checked_at"] = record->checkedAt;
  return dataReply(report);
}

// This is the same shape as the photo refusals: a message, a code and the message again under the
// "image" field.
HttpResponse previewRefusal(int status, const char* code, const std::string& message) {
  Json body = Json::object();
  body["message"] = message;
  body["code"] = code;
  FieldErrors errors;
  errors.add("image", message);
  body["errors"] = errors.toJson();
  return jsonReply(status, body);
}

// Checks run in this order: a missing or repeated part gives 422, more than 2 MiB gives 413, bytes
// that are not PNG give 422, and a broken PNG or a side over 4096 gives 422 "preview_damaged". For
// example, 1200 × 630 passes and 5000 × 100 is refused.
HttpResponse uploadPreview(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = reportProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  std::vector<const FormPart*> images = formParts(c.form, "image");
  if (images.empty()) return previewRefusal(422, "preview_missing", "Send the preview as the image field.");
  if (images.size() > 1) return previewRefusal(422, "preview_repeated", "Send one preview at a time.");
  std::string_view bytes = images.front()->data;
  if (bytes.size() > kPreviewMaxBytes) {
    return previewRefusal(413, "preview_too_large", "The preview is larger than 2 MB.");
  }
  PngHeader png = readPngHeader(bytes);
  if (png.check == PngCheck::NotPng) {
    return previewRefusal(422, "preview_not_png", "The preview must be a PNG image.");
  }
  if (png.check == PngCheck::Broken || png.width > kPreviewMaxSide || png.height > kPreviewMaxSide) {
    return previewRefusal(422, "preview_damaged", "The PNG image is damaged or far too large.");
  }
  ProjectPreviewRecord preview;
  preview.projectId = project->id;
  preview.width = png.width;
  preview.height = png.height;
  // The first 16 hex characters of the SHA-256 become the image's ETag in previewImage.
  preview.imageHash = sha256Hex(bytes).substr(0, 16);
  preview.image = std::string(bytes);
  preview.updatedAt = isoFromMs(c.nowMs);
  s.store.putProjectPreview(preview);
  Json data = Json::object();
  data["width"] = preview.width;
  data["height"] = preview.height;
  data["updated_at"] = preview.updatedAt;
  return dataReply(data);
}

HttpResponse previewImage(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = reportProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  std::optional<ProjectPreviewRecord> preview = s.store.findProjectPreview(project->id);
  if (!preview) return errorReply(404, "Not found.");
  HttpResponse r;
  r.contentType = "image/png";
  r.setHeader("ETag", "\"" + preview->imageHash + "\"");
  // no-cache makes the browser revalidate every time, since the preview address carries no
  // version.
  r.setHeader("Cache-Control", "private, no-cache");
  r.body = std::move(preview->image);
  return r;
}

}  // namespace

// The upload limit is 2097152 + 65536 = 2162688 bytes. The other PUT takes kReportBodyLimit, and
// the reads take kFormBodyLimit.
void addProjectReportRoutes(Router& router, Services& s) {
  const std::string base = "/api/orgs/{org}/projects/{id}";
  router.add("PUT", base + "/mcp-check", Access::Member, Capability::Edit, kReportBodyLimit,
             [&s](RequestContext& c) { return putCheckReport(s, c); });
  router.add("GET", base + "/mcp-check", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return getCheckReport(s, c); });
  router.addFormRoute("POST", base + "/preview", Access::Member, Capability::Edit,
                      kPreviewMaxBytes + kPreviewFormEnvelopeBytes,
                      [&s](RequestContext& c) { return uploadPreview(s, c); });
  router.add("GET", base + "/preview", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return previewImage(s, c); });
}

}  // namespace tarvel::server
