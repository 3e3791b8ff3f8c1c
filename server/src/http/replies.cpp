// JSON answers and error shapes (see replies.h).
#include "http/replies.h"

namespace tarvel::server {

// Fields keep the order of their first message; a repeated field appends to its own list instead
// of adding an entry.
void FieldErrors::add(const std::string& field, const std::string& message) {
  for (auto& [name, messages] : fields_) {
    if (name == field) {
      messages.push_back(message);
      return;
    }
  }
  fields_.push_back({field, {message}});
}

bool FieldErrors::has(const std::string& field) const {
  for (const auto& entry : fields_) {
    if (entry.first == field) return true;
  }
  return false;
}

// Each field becomes an array of its messages: add("email","a") then add("email","b") gives
// "email": ["a","b"].
Json FieldErrors::toJson() const {
  Json out = Json::object();
  for (const auto& [name, messages] : fields_) {
    Json list = Json::array();
    for (const std::string& m : messages) list.push_back(m);
    out[name] = std::move(list);
  }
  return out;
}

// Going through add means a field present in both ends up with one list: this object's messages
// first, then the other's.
void FieldErrors::merge(const FieldErrors& other) {
  for (const auto& [name, messages] : other.fields_) {
    for (const std::string& m : messages) add(name, m);
  }
}

// The first field's first message. add creates every entry with one message, so front() never
// meets an empty list.
const std::string& FieldErrors::firstMessage() const {
  static const std::string kNone = "The given data was invalid.";
  return fields_.empty() ? kNone : fields_.front().second.front();
}

HttpResponse jsonReply(int status, const Json& body) { return rawJsonReply(status, writeJson(body)); }

HttpResponse rawJsonReply(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json";
  r.body = std::move(body);
  return r;
}

HttpResponse dataReply(const Json& data, int status) {
  Json body = Json::object();
  body["data"] = data;
  return jsonReply(status, body);
}

HttpResponse dataReply(const Json& data, const Json& meta, int status) {
  Json body = Json::object();
  body["data"] = data;
  body["meta"] = meta;
  return jsonReply(status, body);
}

HttpResponse errorReply(int status, const std::string& message) {
  Json body = Json::object();
  body["message"] = message;
  return jsonReply(status, body);
}

// Always 422, with the first field's message as the summary and every field's messages under
// "errors".
HttpResponse validationReply(const FieldErrors& errors) {
  Json body = Json::object();
  body["message"] = errors.firstMessage();
  body["errors"] = errors.toJson();
  return jsonReply(422, body);
}

// Values below 1 become 1, so neither "0 seconds" nor a negative wait is ever sent. The text and
// the header carry the same number.
HttpResponse tooManyReply(long long retryAfterS) {
  if (retryAfterS < 1) retryAfterS = 1;
  HttpResponse r = errorReply(429, "Too many attempts. Please try again in " +
                                       std::to_string(retryAfterS) + " seconds.");
  r.setHeader("Retry-After", std::to_string(retryAfterS));
  return r;
}

// No content type and no body; writeResponse writes no Content-Length for 204.
HttpResponse noContentReply() {
  HttpResponse r;
  r.status = 204;
  return r;
}

HttpResponse redirectReply(const std::string& location) {
  HttpResponse r;
  r.status = 302;
  r.setHeader("Location", location);
  return r;
}

// Example: {"id":1} with key "document" gives `{"id":1,"document":<raw>}`. An empty object leaves
// just "{" after the pop, so no comma is added. The raw text is appended unchecked.
std::string writeWithRawMember(const Json& object, std::string_view key, std::string_view rawJson) {
  std::string text = writeJson(object);
  // writeJson of an object always ends with '}'.
  text.pop_back();
  if (text.size() > 1) text.push_back(',');
  appendQuoted(text, key);
  text.push_back(':');
  text.append(rawJson);
  text.push_back('}');
  return text;
}

// `dataText` is spliced in unchecked and must already be one JSON value.
std::string dataEnvelope(const std::string& dataText) {
  std::string out;
  out.reserve(dataText.size() + 10);
  out += "{\"data\":";
  out += dataText;
  out += "}";
  return out;
}

}  // namespace tarvel::server
