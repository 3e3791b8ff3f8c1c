// Reading and checking the fields of request bodies without exceptions: a field of the wrong type
// reads as absent, and each form's checks collect messages per field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/http_types.h"
#include "http/replies.h"
#include "json/json.h"

namespace tarvel::server {

std::optional<std::string> textField(const Json& body, const char* name);
std::optional<bool> boolField(const Json& body, const char* name);
std::optional<double> numberField(const Json& body, const char* name);

std::string trimmed(const std::string& text);
// Length in characters (code points), as people count a name's length.
std::size_t textLength(const std::string& text);
// The first maxChars characters; never cuts a character in two.
std::string truncateChars(const std::string& text, std::size_t maxChars);
// The text on one line: line breaks and other control characters become spaces, then trimmed.
// Names travel into mails and lists where a line break could forge lines of its own.
std::string oneLine(const std::string& text);

// A plausible address: one @, a non-empty local part, a dotted domain, no spaces or controls.
bool plausibleEmail(const std::string& email);

// Required trimmed text of at most maxChars; adds the field's message when it fails.
std::optional<std::string> requiredText(const Json& body, const char* name, std::size_t maxChars,
                                        FieldErrors& errors);
// A required name: on one line (see oneLine), then as requiredText.
std::optional<std::string> requiredName(const Json& body, const char* name, std::size_t maxChars,
                                        FieldErrors& errors);
// E-mail as stored: trimmed and lower-cased.
std::optional<std::string> requiredEmail(const Json& body, const char* name, FieldErrors& errors);
// A new password of at least 8 characters that equals its `password_confirmation`.
std::optional<std::string> newPassword(const Json& body, FieldErrors& errors);

// A lower-case ASCII slug from a name ("Smith & Co" → "smith-co"), `fallback` when none remains.
std::string slugify(const std::string& name, const std::string& fallback);

// Supported interface languages.
bool knownLocale(const std::string& locale);
// The first two letters of Accept-Language when supported, else uk.
std::string requestLocale(const HttpRequest& request);

// The revision named by an If-Match header: "7", 7 or W/"7". None when absent or unreadable.
std::optional<int64_t> ifMatchRevision(const std::string& header);

// An integer path parameter, none when it is not one.
std::optional<int64_t> integerParam(const std::string& text);

}  // namespace tarvel::server

namespace tarvel::server {
// Text as a URL query value (RFC 3986 unreserved characters kept, the rest %XX).
std::string percentEncode(const std::string& text);
}  // namespace tarvel::server
