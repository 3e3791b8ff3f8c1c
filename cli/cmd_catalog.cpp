// tarvel catalog: the built-in catalog as the sidebar lists it, searchable, or every entry as JSON.
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "catalog/catalog.h"
#include "catalog/catalog_sidebar.h"
#include "cli_io.h"
#include "cli_project.h"
#include "i18n/locale.h"
#include "i18n/messages.h"

namespace tarvel::cli {
namespace {

// Category ids in table order, comma-separated, e.g. "a, b, c", for the unknown-category message.
std::string categoriesList() {
  std::string list;
  for (auto id : kCatalogCategories) {
    if (!list.empty()) list += ", ";
    list += id;
  }
  return list;
}

// A blank line separates groups, with none before the first. Each item shows its short label, its
// name, an optional meta line after a dash, and its slug in brackets.
void printGroups(const std::vector<CatalogGroup>& groups, const i18n::Messages& messages, std::ostream& out) {
  bool first = true;
  for (const auto& g : groups) {
    if (!first) out << '\n';
    first = false;
    out << g.title << " (" << g.items.size() << ")\n";
    for (const auto& item : g.items) {
      const CatalogEntry& e = *item.entry;
      out << "  " << catalogShortLabel(e, messages) << "  " << displayName(e, messages.locale());
      const std::string meta = catalogMetaLine(e, messages);
      if (!meta.empty()) out << " — " << meta;
      out << "  [" << e.slug << ']';
      // familySize counts the item itself, so a family of 3 prints "+2 more".
      if (item.familySize > 1) out << "  +" << (item.familySize - 1) << " more of this family";
      out << '\n';
    }
  }
}

}  // namespace

int runCatalog(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  ArgsResult parsed = parseArgs(argv, {{"--search"}, {"--lang"}, {"--category"}, {"--json", false}, {"--all", false}});
  if (!parsed.ok) {
    err << parsed.error << " (usage: tarvel catalog [--search Q] [--lang L] [--category C] [--json] [--all])\n";
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (!args.positional.empty()) {
    err << "Unexpected argument: " << args.positional.front() << " (to search, use --search)\n";
    return 2;
  }
  // This command defaults to the base locale, not English, and checks the language itself; it
  // takes no --locales and reads catalogues from catalogueDir's default sources.
  const std::string lang = args.value("--lang").value_or(std::string(i18n::kBaseLocale));
  if (!i18n::isLocale(lang)) {
    err << "Unknown language: " << lang << " (uk, en, de or pl)\n";
    return 2;
  }
  // An empty "--category=" means no category filter.
  const std::string category = args.value("--category").value_or("");
  if (!category.empty() &&
      std::find(kCatalogCategories.begin(), kCatalogCategories.end(), category) == kCatalogCategories.end()) {
    err << "Unknown category: " << category << " (one of " << categoriesList() << ")\n";
    return 2;
  }

  const Catalog& catalog = builtinCatalog();
  // --all uses neither the catalogues nor the sidebar grouping, so it works even when no catalogue
  // files are found.
  if (args.has("--all")) {
    if (args.has("--search") || args.has("--category")) {
      err << "--all lists every entry; it takes no --search or --category\n";
      return 2;
    }
    if (args.has("--json")) {
      Json list = Json::array();
      for (const auto& e : catalog.entries()) list.push_back(catalogEntryJson(e));
      out << writeJson(list, 2) << '\n';
    } else {
      // One tab-separated line per entry (slug, kind, name), for use in scripts.
      for (const auto& e : catalog.entries()) out << e.slug << '\t' << e.kind << '\t' << displayName(e, lang) << '\n';
    }
    return 0;
  }

  i18n::Messages messages;
  // A catalogue failure is only a warning. The listing goes on with whatever loaded, labels may
  // show raw keys, and the exit code stays 0.
  if (std::string error; !loadCatalogues(catalogueDir(), lang, messages, error)) {
    err << error << "; labels show their keys\n";
  }
  CatalogSidebarQuery query;
  query.search = args.value("--search").value_or("");
  query.category = category;
  const std::vector<CatalogGroup> groups = catalogSidebarGroups(catalog, query, messages);
  if (args.has("--json")) {
    out << writeJson(catalogGroupsJson(groups, messages), 2) << '\n';
    return 0;
  }
  // JSON output returns before this check, so only the text form prints the no-match line.
  if (groups.empty()) {
    out << "Nothing in the catalog matches \"" << query.search << "\".\n";
    return 0;
  }
  printGroups(groups, messages, out);
  return 0;
}

}  // namespace tarvel::cli
