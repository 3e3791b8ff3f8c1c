// Project documents in requests: reading the `document` field with its size limit, naming the
// project, and saving on top of the revision the client names in If-Match.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "api/services.h"
#include "http/http_types.h"
#include "http/replies.h"
#include "http/router.h"
#include "storage/store.h"

namespace tarvel::server {

// The largest document the client itself accepts from a file.
inline constexpr std::size_t kMaxDocumentBytes = 5242880;

struct DocumentInput {
  std::optional<HttpResponse> refusal;
  FieldErrors fieldErrors;  // what made a 422 refusal, for forms that check more fields
  std::string text;  // compact JSON as the browser would write it
  std::optional<std::string> metaName;
  std::optional<std::string> projectType;
};

// Reads the request's `document` and checks `schema_version` (1 when given): 422 unless the
// document is one the client's reader opens, 413 above kMaxDocumentBytes.
DocumentInput readDocumentField(const RequestContext& context);

// 422 with the reader's message, as readDocumentField gives it, when a document already stored is
// one the client's reader refuses (older builds stored documents unchecked): a copy or restore of
// it would only make another project that nobody can open.
std::optional<HttpResponse> refuseUnreadableDocument(const RequestContext& context,
                                                     std::string_view document);

// The project's name: the body's `name`, else the document's meta.name, else `fallback`.
std::string projectName(const Json& body, const DocumentInput& document, const std::string& fallback);

struct SaveAttempt {
  std::optional<HttpResponse> refusal;
  ProjectRecord saved;
};

// Saves the request's document over `current` when If-Match names its revision: 428 without the
// header, 409 with the current revision when another save came first.
SaveAttempt saveOnRevision(Services& services, RequestContext& context,
                           const ProjectRecord& current);

HttpResponse conflictReply(int64_t currentRevision);

}  // namespace tarvel::server
