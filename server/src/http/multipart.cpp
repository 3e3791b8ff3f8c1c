// Strict multipart/form-data reading (see multipart.h).
#include "http/multipart.h"

#include <utility>

#include "http/http_types.h"

namespace tarvel::server {
namespace {

// A part's headers are a few short lines; a longer block is not a browser's form.
constexpr std::size_t kMaxPartHeadBytes = 8 * 1024;
// The longest boundary formDataBoundary accepts; a longer one refuses the Content-Type rather than
// being cut.
constexpr std::size_t kMaxBoundaryChars = 70;

bool isFormSpace(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed; CR, LF and other bytes stay part of the text.
std::string_view trimFormSpace(std::string_view text) {
  while (!text.empty() && isFormSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isFormSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A header value of the form `type; name=value; name="quoted value"`, with lower-case type and
// parameter names. A repeated parameter makes the value unreadable: two boundaries or two field
// names would leave it to chance which one counts.
struct FormHeaderValue {
  std::string type;
  std::vector<std::pair<std::string, std::string>> params;

  // Linear search; the pointer aims into `params` and holds only while `params` does not grow.
  const std::string* param(std::string_view name) const {
    for (const auto& [key, value] : params) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

// The type is the text before the first ';', or the whole text when there is none. After that
// comes each `name=value`, e.g. `multipart/form-data; boundary="a b"` gives boundary "a b". Null
// on an empty type, a parameter without '=', a name holding space, tab, ';' or a quote, an
// unclosed quote, text after a closing quote, or a repeated name.
std::optional<FormHeaderValue> readFormHeaderValue(std::string_view text) {
  FormHeaderValue out;
  // With no ';' this is npos: substr takes the whole text, and the loop below never runs.
  std::size_t i = text.find(';');
  out.type = lowerAscii(trimFormSpace(text.substr(0, i)));
  if (out.type.empty()) return std::nullopt;
  while (i < text.size()) {
    ++i;  // past ';'
    while (i < text.size() && isFormSpace(text[i])) ++i;
    // A trailing ';', even followed by spaces, adds no parameter and is not an error.
    if (i == text.size()) break;  // a trailing ';'
    std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = lowerAscii(trimFormSpace(text.substr(i, eq - i)));
    if (name.empty() || name.find_first_of(" \t;\"") != std::string::npos) return std::nullopt;
    i = eq + 1;
    while (i < text.size() && isFormSpace(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash takes the next character literally, so `\"` adds a quote without closing the
        // value. A backslash as the last byte is kept, the quote stays unclosed, and the value is
        // refused.
        if (c == '\\' && i < text.size()) c = text[i++];
        value.push_back(c);
      }
      if (!closed) return std::nullopt;
      while (i < text.size() && isFormSpace(text[i])) ++i;
      // After the closing quote only spaces may come before the next ';', so `"a"b` is refused.
      if (i < text.size() && text[i] != ';') return std::nullopt;
    } else {
      // An unquoted value runs to the next ';' and may itself contain '=' or quote characters.
      std::size_t end = text.find(';', i);
      if (end == std::string_view::npos) end = text.size();
      value = std::string(trimFormSpace(text.substr(i, end - i)));
      i = end;
    }
    // Names were lowered above, so `name=a; NAME=b` also counts as a repeat and refuses the whole
    // header value.
    if (out.param(name)) return std::nullopt;
    out.params.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

bool isBoundaryChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

// A FormData with `ok` false and no parts, carrying the reason for the answer.
FormData refusedForm(std::string reason) {
  FormData out;
  out.error = std::move(reason);
  return out;
}

// Reads the header lines of one part into `part`; false with `error` set when they are malformed
// or name no form field.
bool readPartHead(std::string_view head, FormPart& part, std::string& error) {
  // Set by the first Content-Disposition, so that a second one in the same part is refused.
  bool named = false;
  std::size_t start = 0;
  // The head stops before the blank line, so its last line has no CRLF. `<=` lets that line be
  // read, and `start` then passes the size and ends the loop.
  while (start <= head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    std::size_t colon = line.find(':');
    // A line without a colon, or with nothing before it, is refused; continuation lines fall here
    // too.
    if (colon == std::string_view::npos || colon == 0) {
      error = "A part of the form has a malformed header line.";
      return false;
    }
    std::string name = lowerAscii(line.substr(0, colon));
    std::string_view value = trimFormSpace(line.substr(colon + 1));
    if (name == "content-disposition") {
      std::optional<FormHeaderValue> disposition = readFormHeaderValue(value);
      const std::string* field = disposition ? disposition->param("name") : nullptr;
      if (named || !disposition || disposition->type != "form-data" || !field || field->empty()) {
        error = "A part of the form does not name its field in one form-data disposition.";
        return false;
      }
      named = true;
      part.name = *field;
      // A `filename` parameter sets fileName even when its value is empty, which tells a file
      // field from a plain one.
      if (const std::string* file = disposition->param("filename")) part.fileName = *file;
    } else if (name == "content-type") {
      // Stored verbatim and unparsed; when the header repeats, the last one wins.
      part.contentType = std::string(value);
    }
    // Other part headers (Content-Transfer-Encoding and the like) change nothing here.
  }
  // A part whose headers carry no Content-Disposition at all.
  if (!named) {
    error = "A part of the form does not name its field in one form-data disposition.";
    return false;
  }
  return true;
}

}  // namespace

// Pointers into `parts`, valid while that vector is neither changed nor destroyed; empty when no
// part has the name.
std::vector<const FormPart*> formParts(const std::vector<FormPart>& parts, std::string_view name) {
  std::vector<const FormPart*> out;
  for (const FormPart& part : parts) {
    if (part.name == name) out.push_back(&part);
  }
  return out;
}

std::optional<std::string> formDataBoundary(std::string_view contentType) {
  std::optional<FormHeaderValue> value = readFormHeaderValue(contentType);
  if (!value || value->type != "multipart/form-data") return std::nullopt;
  const std::string* boundary = value->param("boundary");
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundaryChars) return std::nullopt;
  // Spaces are allowed inside a boundary but not at its end, e.g. `"ab "` is refused.
  if (boundary->back() == ' ') return std::nullopt;
  for (char c : *boundary) {
    if (!isBoundaryChar(c)) return std::nullopt;
  }
  return *boundary;
}

// The body must start with "--boundary" at byte 0, so no preamble is allowed. After each delimiter
// comes either "--", which ends the form, or CRLF and then one part's headers, a blank line and
// its data.
FormData parseFormData(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  // Every delimiter after the first starts on a line of its own; the line break before it
  // belongs to the delimiter, not to the part's bytes.
  const std::string nextDelimiter = "\r\n" + delimiter;
  if (boundary.empty() || body.substr(0, delimiter.size()) != delimiter) {
    return refusedForm("The form does not begin with its boundary.");
  }
  FormData out;
  std::size_t at = delimiter.size();
  while (true) {
    // Checked before any part is read, so `--b--` alone gives an accepted form with no parts.
    if (body.substr(at, 2) == "--") break;  // the closing delimiter; what follows is ignored
    // At the end of the body substr yields an empty view, which picks the first message.
    if (body.substr(at, 2) != "\r\n") {
      return refusedForm(at >= body.size() ? "The form ends before its closing boundary."
                                           : "A boundary of the form is not followed by a line break.");
    }
    at += 2;
    // Counted before the part is read, so the seventeenth part refuses the form and at most
    // kMaxFormParts are kept.
    if (out.parts.size() == kMaxFormParts) {
      return refusedForm("The form has more than " + std::to_string(kMaxFormParts) + " parts.");
    }
    // A blank line right after the delimiter means the part has no headers, hence no disposition.
    if (body.substr(at, 2) == "\r\n") {
      return refusedForm("A part of the form does not name its field in one form-data disposition.");
    }
    std::size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string_view::npos) return refusedForm("The form ends inside a part's headers.");
    // The limit is applied after the search, so an over-long head is refused only once its blank
    // line is found.
    if (headEnd - at > kMaxPartHeadBytes) return refusedForm("A part of the form has too long headers.");
    FormPart part;
    std::string error;
    if (!readPartHead(body.substr(at, headEnd - at), part, error)) return refusedForm(error);
    std::size_t dataStart = headEnd + 4;
    // The data ends at the CRLF before the next delimiter and may be empty. For boundary "b", a
    // following "--bx" matches here but is then refused by the line-break check, because 'x' is
    // neither "--" nor CRLF.
    std::size_t dataEnd = body.find(nextDelimiter, dataStart);
    if (dataEnd == std::string_view::npos) {
      return refusedForm("The form ends before its closing boundary.");
    }
    part.data = body.substr(dataStart, dataEnd - dataStart);
    out.parts.push_back(std::move(part));
    // Leaves `at` just past the boundary text, where the loop expects "--" or CRLF.
    at = dataEnd + nextDelimiter.size();
  }
  out.ok = true;
  return out;
}

// A missing or unreadable boundary refuses the request before the body is looked at.
FormData readFormData(std::string_view contentType, std::string_view body) {
  std::optional<std::string> boundary = formDataBoundary(contentType);
  if (!boundary) {
    return refusedForm("The request body must be multipart/form-data with a boundary.");
  }
  return parseFormData(body, *boundary);
}

}  // namespace tarvel::server
