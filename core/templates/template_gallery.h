// The new-project dialog's template gallery as a view model: the type row (labels, counts, which
// button is active), the cards of the listed templates and the search over them. The page renders
// it; every rule of what is shown lives here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::templates {

struct GalleryCard {
  std::string id;
  std::string type;
  std::string typeLabel;  // projects.types.<type>
  std::string name;
  std::string scheme;
  std::string description;
};

// The listed templates, the empty panel first, in the current language.
std::vector<GalleryCard> galleryCards(const i18n::Messages& messages);

struct GalleryTypeButton {
  std::string type;  // empty for "All"
  std::string label;
  int count = 0;
};

// "All" with the number of listed templates, then one button per project type in the order the
// types first appear among the listed templates (the empty panel's type first).
std::vector<GalleryTypeButton> galleryTypeRow(const i18n::Messages& messages);

// The cards shown: with a search text (trimmed, case ignored), every listed template whose name,
// scheme and description contain it, whatever type is chosen; otherwise those of `type`, or all
// when `type` is empty.
std::vector<GalleryCard> galleryShown(std::string_view query, std::string_view type, const i18n::Messages& messages);

// The whole dialog state for the page: {title, search, close, typeNav, note, community,
// types: [{type, label, count, active}], cards: [...], nothing: text | null}. A type button is
// active only while it is chosen, the search is empty and the community tab is closed.
Json galleryJson(std::string_view query, std::string_view type, bool communityOpen, const i18n::Messages& messages);

}  // namespace tarvel::templates
