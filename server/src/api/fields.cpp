// Request field reading and checks (see fields.h).
#include "api/fields.h"

#include <charconv>
#include <cmath>

namespace tarvel::server {

// A non-object body, a missing key or a non-string value all read as absent; an empty string is
// returned as present.
std::optional<std::string> textField(const Json& body, const char* name) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Numbers are read as double, so 0 and 0.0 are false and any other number, 0.5 among them, is
// true; the string "1" reads as absent.
std::optional<bool> boolField(const Json& body, const char* name) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(name);
  if (it == body.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  // Forms sometimes send 1/0.
  if (it->is_number()) return it->get<double>() != 0;
  return std::nullopt;
}

std::optional<double> numberField(const Json& body, const char* name) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(name);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  // NaN and infinities read as absent, like a missing field.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string trimmed(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  // Only these six ASCII whitespace bytes are trimmed; a no-break space or other Unicode spaces
  // stay in place.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (start < end && space(text[start])) ++start;
  while (end > start && space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::size_t textLength(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts as
    // one character.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string truncateChars(const std::string& text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts at the lead byte of character maxChars+1: for "añb" (61 C3 B1 62) and maxChars 2, the
      // loop reaches 'b' at i=3 with chars==2 and returns the first 3 bytes, "añ".
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // ASCII control bytes, tab and newline among them, and DEL each become one space.
    if (c < 0x20 || c == 0x7f) {
      out.push_back(' ');
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The two bytes C2 80 to C2 9F become a single space and the second byte is skipped.
      out.push_back(' ');  // C1 controls, NEL among them
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out.push_back(' ');  // line and paragraph separators
      // E2 80 A8 and E2 80 A9 are three bytes that become one space.
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // The final trim drops the spaces made from leading or trailing breaks, so "\nAnna\r\n" becomes
  // "Anna".
  return trimmed(out);
}

bool plausibleEmail(const std::string& email) {
  if (email.size() < 3 || email.size() > 255) return false;
  std::size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
  std::string domain = email.substr(at + 1);
  std::size_t dot = domain.find('.');
  if (domain.empty() || dot == std::string::npos || dot == 0 || domain.back() == '.') return false;
  for (unsigned char c : email) {
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';') return false;
  }
  return true;
}

std::optional<std::string> requiredText(const Json& body, const char* name, std::size_t maxChars,
                                        FieldErrors& errors) {
  std::optional<std::string> raw = textField(body, name);
  // An absent value, a wrong-typed one and one made only of whitespace all get the same "required"
  // message.
  std::string value = raw ? trimmed(*raw) : std::string();
  if (value.empty()) {
    errors.add(name, std::string("The ") + name + " field is required.");
    return std::nullopt;
  }
  if (textLength(value) > maxChars) {
    errors.add(name, std::string("The ") + name + " must not be greater than " +
                         std::to_string(maxChars) + " characters.");
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> requiredName(const Json& body, const char* name, std::size_t maxChars,
                                        FieldErrors& errors) {
  Json one = Json::object();
  // Copies only this field into a fresh object after flattening it, so requiredText trims the
  // spaces that line breaks became; a non-string field stays absent and is reported as required.
  if (std::optional<std::string> raw = textField(body, name)) one[name] = oneLine(*raw);
  return requiredText(one, name, maxChars, errors);
}

std::optional<std::string> requiredEmail(const Json& body, const char* name, FieldErrors& errors) {
  std::optional<std::string> value = requiredText(body, name, 255, errors);
  if (!value) return std::nullopt;
  // The 255-character limit is checked by requiredText before lower-casing; the lower-cased
  // address is both checked and returned.
  std::string email = lowerAscii(*value);
  if (!plausibleEmail(email)) {
    errors.add(name, std::string("The ") + name + " must be a valid email address.");
    return std::nullopt;
  }
  return email;
}

std::optional<std::string> newPassword(const Json& body, FieldErrors& errors) {
  std::optional<std::string> password = textField(body, "password");
  // The password is not trimmed; its minimum is counted in characters, while the maximum below is
  // counted in bytes.
  if (!password || password->empty()) {
    errors.add("password", "The password field is required.");
    return std::nullopt;
  }
  if (textLength(*password) < 8) {
    errors.add("password", "The password must be at least 8 characters.");
    return std::nullopt;
  }
  // argon2 takes any length, but a megabyte of "password" is an attack, not a password.
  if (password->size() > 1024) {
    errors.add("password", "The password must not be greater than 1024 characters.");
    return std::nullopt;
  }
  std::optional<std::string> confirmation = textField(body, "password_confirmation");
  // A missing or differing confirmation is reported under the "password" key, not under
  // password_confirmation.
  if (!confirmation || *confirmation != *password) {
    errors.add("password", "The password confirmation does not match.");
    return std::nullopt;
  }
  return password;
}

std::string slugify(const std::string& name, const std::string& fallback) {
  std::string out;
  bool dash = false;
  for (char raw : name) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      // Only ASCII letters and digits are kept; each run of other bytes, including every byte of a
      // non-ASCII character, becomes one dash, written only between kept characters, so no dash
      // ever leads or trails.
      if (dash && !out.empty()) out.push_back('-');
      out.push_back(c);
      dash = false;
    } else {
      dash = true;
    }
    // The loop stops once the output holds at least 40 bytes.
    if (out.size() >= 40) break;
  }
  // "Straße" gives "stra-e"; a name without any ASCII letters or digits, such as one in Cyrillic,
  // yields the fallback.
  return out.empty() ? fallback : out;
}

bool knownLocale(const std::string& locale) {
  return locale == "uk" || locale == "en" || locale == "de" || locale == "pl";
}

std::string requestLocale(const HttpRequest& request) {
  // Only the first two letters of the whole header count: "de-DE,en" gives "de", but "fr, de"
  // gives "uk" even though de follows.
  std::string header = lowerAscii(request.header("accept-language"));
  if (header.size() >= 2) {
    std::string two = header.substr(0, 2);
    if (knownLocale(two)) return two;
  }
  return "uk";
}

std::optional<int64_t> ifMatchRevision(const std::string& header) {
  std::string text = trimmed(header);
  // W/"7" loses "W/", then its quotes, leaving "7", which reads as 7.
  if (text.rfind("W/", 0) == 0) text = text.substr(2);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return integerParam(text);
}

std::optional<int64_t> integerParam(const std::string& text) {
  // At most 18 digits keeps the value inside int64; from_chars also refuses a leading '+' or a
  // space, negatives are refused, and "007" reads as 7.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace tarvel::server

namespace tarvel::server {

std::string percentEncode(const std::string& text) {
  // Each byte is encoded separately, so a multibyte UTF-8 character becomes several escapes: "é"
  // becomes "%C3%A9".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

}  // namespace tarvel::server
