// Message catalogues and project files for the tool's commands.
#include "cli_project.h"

#include <cstdlib>
#include <ostream>

#include "cli_io.h"
#include "document/read_document.h"
#include "i18n/locale.h"
#include "i18n/message_format.h"
#include "json/json.h"

#ifndef TARVEL_DEFAULT_LOCALES_DIR
// A build can set its own default folder by defining this macro.
#define TARVEL_DEFAULT_LOCALES_DIR "assets/locales"
#endif

namespace tarvel::cli {
namespace {

// A catalogue larger than this is not one of ours.
constexpr std::uintmax_t kMaxCatalogueBytes = 16u << 20;

}  // namespace

// lang is set even when refused, so the message names the bad value. "en" applies only when --lang
// is absent; "--lang=" is checked as an empty name.
bool chooseLanguage(const std::optional<std::string>& given, std::string& lang, std::ostream& err) {
  lang = given.value_or("en");
  if (i18n::isLocale(lang)) return true;
  err << "Unknown language: " << lang << " (uk, en, de or pl)\n";
  return false;
}

// An empty environment variable counts as unset. The order is the given folder, then the
// environment variable, then the built-in default.
std::string catalogueDir(const std::optional<std::string>& given) {
  if (given) return *given;
  if (const char* env = std::getenv("TARVEL_LOCALES_DIR"); env && *env) return env;
  return TARVEL_DEFAULT_LOCALES_DIR;
}

// The base catalogue loads first, then lang. When lang is the base, or a catalogue is already
// held, hasCatalogue skips it. With dir "assets/locales" and code "de", the path is
// "assets/locales/de.json".
bool loadCatalogues(const std::string& dir, const std::string& lang, i18n::Messages& messages, std::string& error) {
  for (const std::string& code : {std::string(i18n::kBaseLocale), lang}) {
    if (messages.hasCatalogue(code)) continue;
    const std::string path = dir + "/" + code + ".json";
    const FileRead file = readFileBounded(path, kMaxCatalogueBytes);
    // An oversized file comes back ok with no bytes, so size is checked too; the message then has
    // no system reason.
    if (!file.ok || file.size > kMaxCatalogueBytes) {
      error = "Cannot read the message catalogue " + path + (file.error.empty() ? "" : ": " + file.error) +
              " (--locales DIR names the folder)";
      return false;
    }
    const auto loaded = messages.load(code, file.bytes);
    if (!loaded.ok) {
      error = "The message catalogue " + path + " is damaged: " + loaded.error;
      return false;
    }
  }
  // The locale changes only after both catalogues load, so a failure leaves the current locale as
  // it was.
  messages.setLocale(lang);
  return true;
}

MessageSource readerMessageSource(const i18n::Messages& messages, const std::string& lang) {
  MessageSource source;
  source.lang = lang;
  // messages is captured by reference, so the Messages must outlive the returned source; lang is
  // copied. A missing key yields nullopt.
  source.lookup = [&messages, lang](std::string_view key, const Json& params) -> std::optional<std::string> {
    const auto raw = messages.raw(lang, key);
    if (!raw) return std::nullopt;
    return i18n::formatMessage(*raw, params);
  };
  return source;
}

bool loadCommandMessages(const ParsedArgs& args, std::string& lang, i18n::Messages& messages, std::ostream& err) {
  if (!chooseLanguage(args.value("--lang"), lang, err)) return false;
  if (std::string error; !loadCatalogues(catalogueDir(args.value("--locales")), lang, messages, error)) {
    err << error << '\n';
    return false;
  }
  return true;
}

bool readProjectFile(const std::string& path, const MessageSource& messages, Document& out, std::ostream& err) {
  const FileRead file = readFileBounded(path, kMaxDocumentFileBytes);
  if (!file.ok) {
    err << file.error << '\n';
    return false;
  }
  // The too-large refusal is worded through the reader's own messages, so it appears in the chosen
  // language.
  if (file.size > kMaxDocumentFileBytes) {
    err << documentMessage("projects.files.tooLarge", Json::object(), messages) << '\n';
    return false;
  }
  ReadResult read = readDocument(decodeUtf8Text(file.bytes), messages);
  if (!read.ok) {
    err << read.error << '\n';
    return false;
  }
  // out is assigned only here, so it is untouched on every failure.
  out = std::move(read.document);
  return true;
}

std::shared_ptr<const Document> openCommandProject(const ParsedArgs& args, i18n::Messages& messages, std::ostream& err,
                                                   int& exitCode) {
  std::string lang;
  if (!loadCommandMessages(args, lang, messages, err)) {
    exitCode = 2;
    return nullptr;
  }
  auto document = std::make_shared<Document>();
  // at(0) throws when there is no positional argument, so callers check the count first.
  if (!readProjectFile(args.positional.at(0), readerMessageSource(messages, lang), *document, err)) {
    exitCode = 1;
    return nullptr;
  }
  return document;
}

}  // namespace tarvel::cli
