// Checks the four message catalogues against each other and against the code that uses them:
// same keys, same placeholders, the right number of plural forms, and every key the code names.
//
// What counts as a use of a key: a call of a function or method named `t` (`t(`, `x.t(`,
// `x->t(`, `i18n.t(`) whose first argument is a string literal ('…', "…", or `…` without ${})
// that looks like a dotted key. A key starting with one of the catalogue namespaces (titles, app,
// editor, projects, account, simulation, floor, panel, labels, catalog, photoImport, embed, play)
// is used as written; any other dotted key is a lookup relative to `editor.` (the editing
// commands and the canvas name their messages that way: "commands.noRoomOnRail"). Keys built at
// run time are not seen. Scanned: C++ under core/ and cli/, TypeScript under web/src; test files
// and test folders are skipped, since tests look up missing keys on purpose.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvel::tools {

struct KeyUse {
  std::string key;   // the catalogue key (scope added)
  std::string file;  // relative to the scanned root
  int line = 0;
};

// Key uses in one source text.
std::vector<KeyUse> findKeyUses(const std::string& text, const std::string& file);

// Key uses in every source file of the repository at `root`.
std::vector<KeyUse> scanSources(const std::filesystem::path& root);

struct CheckReport {
  std::vector<std::string> problems;
  std::size_t keys = 0;  // keys of the base catalogue
  std::size_t uses = 0;
  bool ok() const { return problems.empty(); }
};

// Reads uk, en, de and pl from `localesDir` and checks them and `uses`.
CheckReport checkCatalogues(const std::filesystem::path& localesDir, const std::vector<KeyUse>& uses);

}  // namespace tarvel::tools
