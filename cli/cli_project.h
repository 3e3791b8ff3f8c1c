// What several tool commands share: the message catalogues and reading a project file the way the
// editor opens one.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "args.h"
#include "document/document.h"
#include "document/read_issue.h"
#include "i18n/messages.h"

namespace tarvel::cli {

// --lang, English when absent: one of the four interface languages, or false after saying so on err.
bool chooseLanguage(const std::optional<std::string>& given, std::string& lang, std::ostream& err);

// The folder of the message catalogues: the given one, else $TARVEL_LOCALES_DIR, else the ones the
// tool was built with.
std::string catalogueDir(const std::optional<std::string>& given = std::nullopt);

// Loads Ukrainian (every lookup falls back to it) and `lang`, and makes `lang` current. Stops at the
// first catalogue that is missing or damaged and says which in `error`.
bool loadCatalogues(const std::string& dir, const std::string& lang, i18n::Messages& messages, std::string& error);

// --lang and --locales of a command: chooses the language and loads its catalogues, or says why not
// on err (the command then exits 2).
bool loadCommandMessages(const ParsedArgs& args, std::string& lang, i18n::Messages& messages, std::ostream& err);

// The reader's refusals in `lang` from the loaded catalogues.
MessageSource readerMessageSource(const i18n::Messages& messages, const std::string& lang);

// Reads a project file: bounded, decoded as a browser decodes it, checked by the reader. A refusal
// is written to err.
bool readProjectFile(const std::string& path, const MessageSource& messages, Document& out, std::ostream& err);

// A command's project in its language: the catalogues of --lang and --locales, then the file named
// by the first positional argument. Null after saying why on err, with the exit code in `exitCode`
// (2 for the language, 1 for the file).
std::shared_ptr<const Document> openCommandProject(const ParsedArgs& args, i18n::Messages& messages, std::ostream& err,
                                                   int& exitCode);

}  // namespace tarvel::cli
