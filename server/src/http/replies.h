// The service's answers: payloads wrapped as {data, meta}, errors as {message, errors} with the
// status the client expects (401 guest, 403 role, 404, 409 revision, 413 size, 419 token, 422
// fields, 429 attempts).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http_types.h"
#include "json/json.h"

namespace tarvel::server {

// Per-field messages of a refused form, in the order the fields were checked.
class FieldErrors {
 public:
  void add(const std::string& field, const std::string& message);
  bool empty() const { return fields_.empty(); }
  bool has(const std::string& field) const;
  Json toJson() const;
  const std::string& firstMessage() const;
  void merge(const FieldErrors& other);

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> fields_;
};

HttpResponse jsonReply(int status, const Json& body);
// Body text that is already JSON (documents are spliced in without parsing them again).
HttpResponse rawJsonReply(int status, std::string body);
HttpResponse dataReply(const Json& data, int status = 200);
HttpResponse dataReply(const Json& data, const Json& meta, int status = 200);
HttpResponse errorReply(int status, const std::string& message);
HttpResponse validationReply(const FieldErrors& errors);
HttpResponse tooManyReply(long long retryAfterS);
HttpResponse noContentReply();
// 302 to a page of the client (links opened from mails land there).
HttpResponse redirectReply(const std::string& location);

// `object` written as JSON with one more member whose value is the given JSON text, placed last.
std::string writeWithRawMember(const Json& object, std::string_view key, std::string_view rawJson);
// {"data": <dataText>} or {"data": <dataText>, "meta": ...}
std::string dataEnvelope(const std::string& dataText);

}  // namespace tarvel::server
