// The words of the single-line diagram: the rating text of a rail device (also printed in the parts
// list), and the name, rating and tooltip lines of every node, in the interface language.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_entry.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "outputs/single_line_graph.h"

namespace tarvel::outputs {

// The catalog entry of a slug, or null: the built-in catalog in the tool, the page's catalog (with
// the service's overlay) in the browser.
using CatalogLookup = std::function<const CatalogEntry*(std::string_view slug)>;

// "C16, 2P", "gG 25 A", "40 A, 30 mA", "T2, 40 kA", "ATS 63 A"…; empty for kinds without a rating.
std::string deviceRatingText(const DeviceSpec& spec, const i18n::Messages& messages);

// The rating of a source: "3~ 230/400 V", "~ 230 V", "2 kWh", "48 V, 100 Ah", "3.3 kWp"…
std::string sourceRatingText(const Source& source, const i18n::Messages& messages);

// A source's name: grid supplies as their boxes name them, otherwise the catalog name, otherwise
// the type's name.
std::string singleLineSourceName(const Source& source, const i18n::Messages& messages, const CatalogLookup& catalog);

struct SingleLineTexts {
  std::vector<std::string> lines;  // the first is the name; empty lines are already dropped
  std::string tooltip;             // may hold a line break
};

// The texts of the nodes of one document. Indexes the records once, so a whole diagram's texts
// cost one pass over the project.
class SingleLineTextBook {
 public:
  SingleLineTextBook(const Document& document, const i18n::Messages& messages, CatalogLookup catalog);

  // Nothing for an id the document does not have.
  SingleLineTexts texts(const SingleLineNode& node) const;

 private:
  const Document& document_;
  const i18n::Messages& messages_;
  CatalogLookup catalog_;
  std::unordered_map<std::string_view, const Source*> sources_;
  std::unordered_map<std::string_view, const Device*> devices_;
  std::unordered_map<std::string_view, const Line*> lines_;
  std::unordered_map<std::string_view, double> installedW_;  // by line id
};

}  // namespace tarvel::outputs
