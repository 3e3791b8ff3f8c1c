// What a placing command is given: one catalog product as the user picked it, its name already in
// the interface language.
#pragma once

#include <string>

#include "json/json.h"

namespace tarvel::editing {

struct CatalogItem {
  std::string slug;
  std::string name;  // display name in the interface language (used in labels)
  std::string kind;  // a device kind, busbar, comb, appliance or a source kind
  Json spec = Json::object();
};

}  // namespace tarvel::editing
