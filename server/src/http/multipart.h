// Form uploads (multipart/form-data) read strictly: the body must begin with its first boundary
// and end with the closing one, every part must name itself in a form-data disposition, and
// anything else is refused with a reason rather than guessed at. Parts point into the body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::server {

struct FormPart {
  std::string name;
  std::optional<std::string> fileName;  // present for file fields, even when empty
  std::string contentType;              // as sent; empty when the part names none
  std::string_view data;                // the part's bytes inside the request body
};

struct FormData {
  bool ok = false;
  std::string error;  // why the body was refused, for the 400 answer
  std::vector<FormPart> parts;
};

// The parts with that field name, in the order sent.
std::vector<const FormPart*> formParts(const std::vector<FormPart>& parts, std::string_view name);

// A form has few fields; more parts than this are refused rather than collected.
inline constexpr std::size_t kMaxFormParts = 16;

// The boundary of a multipart/form-data Content-Type (quoted or not); none for another type or a
// missing, empty, over-long (more than 70 characters) or malformed boundary.
std::optional<std::string> formDataBoundary(std::string_view contentType);

// Splits a body by its boundary. `body` must outlive the result's parts.
FormData parseFormData(std::string_view body, std::string_view boundary);

// Both steps for a request: the Content-Type header and the body.
FormData readFormData(std::string_view contentType, std::string_view body);

}  // namespace tarvel::server
