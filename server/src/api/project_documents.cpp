// Document fields and revision-checked saves (see project_documents.h).
#include "api/project_documents.h"

#include "api/fields.h"
#include "document/read_document.h"
#include "http/json_body.h"
#include "http/replies.h"

namespace tarvel::server {

namespace {

// The reader's message when it refuses the document, in the asker's language.
std::optional<std::string> readerRefusal(const RequestContext& context, std::string_view document) {
  // This runs the same reader the client uses, with messages in the request's locale. The refusal
  // text is therefore what the user would see when opening the document.
  MessageSource messages;
  messages.lang = requestLocale(context.request);
  ReadResult read = readDocument(document, messages);
  if (read.ok) return std::nullopt;
  return read.error;
}

}  // namespace

// This is for documents that are already stored. It answers in the same 422 shape as
// readDocumentField, with the message under "document".
std::optional<HttpResponse> refuseUnreadableDocument(const RequestContext& context,
                                                     std::string_view document) {
  std::optional<std::string> refused = readerRefusal(context, document);
  if (!refused) return std::nullopt;
  FieldErrors errors;
  errors.add("document", *refused);
  return validationReply(errors);
}

// Checks run in this order: schema_version and the leading '{' are gathered as field errors (422),
// then the size (413), then the reader. A document that is both malformed and oversized gets 422.
// Only a document that passes all three gets text and meta values.
DocumentInput readDocumentField(const RequestContext& context) {
  DocumentInput out;
  FieldErrors errors;
  const Json& body = context.body;
  auto version = body.find("schema_version");
  // For example, 1 and 1.0 pass, while "1" as a string or 2 is refused. An absent schema_version
  // passes.
  if (version != body.end() && !(version->is_number() && version->get<double>() == 1)) {
    errors.add("schema_version", "Only schema version 1 is supported.");
  }
  // An absent raw document becomes empty and fails the '{' test below, so a missing field is a
  // 422.
  std::string_view document = context.rawDocument.value_or(std::string_view());
  if (document.empty() || document.front() != '{') {
    errors.add("document", "The document must be a JSON object.");
  }
  if (!errors.empty()) {
    out.fieldErrors = errors;
    out.refusal = validationReply(errors);
    return out;
  }
  // The size check comes before the reader, so the reader never parses more than 5242880 bytes.
  if (document.size() > kMaxDocumentBytes) {
    out.refusal = errorReply(413, "The project document is larger than 5 MB.");
    return out;
  }
  // What the client's own reader would refuse to open is never stored: it would be a project
  // nobody can load again.
  if (std::optional<std::string> refused = readerRefusal(context, document)) {
    errors.add("document", *refused);
    out.fieldErrors = errors;
    out.refusal = validationReply(errors);
    return out;
  }
  out.text = std::string(document);
  // Top-level members are scanned in order. If "meta" occurs twice, the last one wins, and a meta
  // that is not an object clears any name or type taken earlier.
  std::vector<std::pair<std::string, std::string_view>> members;
  objectMembers(document, members);
  for (const auto& [name, value] : members) {
    if (name != "meta") continue;
    JsonParseResult meta = parseJson(value);
    if (meta.ok && meta.value.is_object()) {
      out.metaName = textField(meta.value, "name");
      out.projectType = textField(meta.value, "projectType");
    } else {
      out.metaName.reset();
      out.projectType.reset();
    }
  }
  return out;
}

// For example, with no body name and meta.name "Kitchen" the result is "Kitchen". With both empty,
// it is the fallback. Any result is cut to 255 characters.
std::string projectName(const Json& body, const DocumentInput& document,
                        const std::string& fallback) {
  std::string name = oneLine(textField(body, "name").value_or(""));
  if (name.empty() && document.metaName) name = oneLine(*document.metaName);
  if (name.empty()) name = fallback;
  return truncateChars(name, 255);
}

// The body carries the current revision so the client can reload and save against it.
HttpResponse conflictReply(int64_t currentRevision) {
  Json body = Json::object();
  body["message"] = "The project was changed elsewhere (revision " +
                    std::to_string(currentRevision) + ").";
  body["revision"] = currentRevision;
  return jsonReply(409, body);
}

// Steps run in this order: 428 without If-Match, 400 when it names no revision, 409 when it is
// stale, then the document's own refusals, then the store's save with the expected revision. The
// cheap header checks all come before the document is read.
SaveAttempt saveOnRevision(Services& s, RequestContext& c, const ProjectRecord& current) {
  SaveAttempt out;
  std::string header = c.request.header("if-match");
  if (header.empty()) {
    out.refusal = errorReply(428, "Saving needs an If-Match header with the project's revision.");
    return out;
  }
  std::optional<int64_t> expected = ifMatchRevision(header);
  if (!expected) {
    out.refusal = errorReply(400, "The If-Match header must name a revision, as in \"7\".");
    return out;
  }
  // Refuse a stale save before reading a large document; the store checks again atomically.
  if (*expected != current.revision) {
    // Only a later save by the same person could fold into the version it was refused against.
    if (c.user && s.settings.versionCoalesceS > 0) s.store.sealNewestVersion(current.id, c.user->id);
    out.refusal = conflictReply(current.revision);
    return out;
  }
  DocumentInput document = readDocumentField(c);
  if (document.refusal) {
    out.refusal = std::move(document.refusal);
    return out;
  }
  std::string name = projectName(c.body, document, current.name);
  std::optional<int64_t> userId;
  if (c.user) userId = c.user->id;
  // The store compares the expected revision again. A save that lands between the check above and
  // this call comes back as Conflict and is answered with the store's revision.
  SaveResult result = s.store.saveProject(current.id, *expected, name, document.text, userId,
                                          c.nowMs, s.settings.versionCoalesceS);
  switch (result.outcome) {
    case SaveOutcome::Saved:
      out.saved = std::move(result.project);
      break;
    case SaveOutcome::Conflict:
      out.refusal = conflictReply(result.project.revision);
      break;
    case SaveOutcome::NotFound:
      out.refusal = errorReply(404, "Not found.");
      break;
  }
  return out;
}

}  // namespace tarvel::server
