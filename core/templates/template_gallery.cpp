// The template gallery's view model (see template_gallery.h).
#include "templates/template_gallery.h"

#include <algorithm>

#include "catalog/catalog_search.h"
#include "templates/template_registry.h"

namespace tarvel::templates {
namespace {

// The row's own words for two types ("Test benches", "Empty"); the others are the project types'.
std::string galleryTypeLabel(std::string_view type, const i18n::Messages& messages) {
  // Only "bench" and "blank" take their button label from projects.newProject.types.<type>. Every
  // other type falls through to projectTypeLabel, so a new project type needs only its
  // projects.types key to get a label in the row.
  if (type == "bench" || type == "blank") return messages.t("projects.newProject.types." + std::string(type));
  return projectTypeLabel(type, messages);
}

// These six keys are what the page reads for each entry under cards. Here typeLabel holds the
// projects.types text, not the row button's label.
Json galleryCardJson(const GalleryCard& c) {
  return Json{{"id", c.id},     {"type", c.type},     {"typeLabel", c.typeLabel},
              {"name", c.name}, {"scheme", c.scheme}, {"description", c.description}};
}

}  // namespace

std::vector<GalleryCard> galleryCards(const i18n::Messages& messages) {
  std::vector<GalleryCard> cards;
  for (const TemplateRecord& r : templateRecords()) {
    // Unlisted templates stay reachable by id through findTemplate but never get a card, so the
    // type row does not count them either.
    if (!r.listed) continue;
    const TemplateTexts texts = templateTexts(r.id, messages);
    // The card's name, scheme and description come from projects.templates.<camelCaseId>. Its
    // typeLabel uses projectTypeLabel even for bench and blank, unlike the row's buttons.
    cards.push_back({r.id, r.type, projectTypeLabel(r.type, messages), texts.name, texts.scheme, texts.description});
  }
  // stable_partition moves the blank card to the front and keeps the registry order of all the
  // others. Without a blank record the order is left as it was.
  std::stable_partition(cards.begin(), cards.end(), [](const GalleryCard& c) { return c.id == "blank"; });
  return cards;
}

std::vector<GalleryTypeButton> galleryTypeRow(const i18n::Messages& messages) {
  const std::vector<GalleryCard> cards = galleryCards(messages);
  // The "All" button sits at index 0 with the count of every listed card, which is why the search
  // below starts at row.begin() + 1.
  std::vector<GalleryTypeButton> row = {{"", messages.t("projects.newProject.all"), static_cast<int>(cards.size())}};
  for (const GalleryCard& c : cards) {
    // Each new type is appended to the row, so the buttons follow the order in which types first
    // appear among the cards. The blank card leads that order.
    const auto known = std::find_if(row.begin() + 1, row.end(), [&](const GalleryTypeButton& b) { return b.type == c.type; });
    if (known != row.end()) ++known->count;
    else row.push_back({c.type, galleryTypeLabel(c.type, messages), 1});
  }
  // The empty panel's button leads whatever order the list has.
  std::stable_partition(row.begin() + 1, row.end(), [](const GalleryTypeButton& b) { return b.type == "blank"; });
  return row;
}

std::vector<GalleryCard> galleryShown(std::string_view query, std::string_view type, const i18n::Messages& messages) {
  std::vector<GalleryCard> cards = galleryCards(messages);
  // The query is normalised once here, so a query of spaces only counts as no search at all.
  const std::string needle = normalizeSearchText(query);
  std::erase_if(cards, [&](const GalleryCard& c) {
    // With a search text the chosen type is ignored entirely. The three texts are joined with
    // spaces, so a match can span two fields only through that joining space.
    if (!needle.empty()) return !searchTextContains(c.name + " " + c.scheme + " " + c.description, needle);
    // Without a search, an empty type keeps every card.
    return !type.empty() && c.type != type;
  });
  return cards;
}

Json galleryJson(std::string_view query, std::string_view type, bool communityOpen, const i18n::Messages& messages) {
  // This uses the same normalisation as galleryShown, so the active flags and the shown cards
  // agree on whether a search is on.
  const bool searching = !normalizeSearchText(query).empty();
  Json types = Json::array();
  // With no type chosen and no search, the "All" button is the active one, because its type ""
  // equals the empty choice.
  for (const GalleryTypeButton& b : galleryTypeRow(messages)) {
    types.push_back(Json{{"type", b.type},
                         {"label", b.label},
                         {"count", b.count},
                         {"active", b.type == type && !searching && !communityOpen}});
  }
  Json cards = Json::array();
  for (const GalleryCard& c : galleryShown(query, type, messages)) cards.push_back(galleryCardJson(c));
  // nothing carries a message only when no card is shown, and it quotes the query as typed, not
  // trimmed. Otherwise it is JSON null.
  Json nothing = cards.empty() ? Json(messages.t("projects.newProject.nothing", {{"query", std::string(query)}}))
                               : Json(nullptr);
  return Json{{"title", messages.t("projects.newProject.title")},
              {"search", messages.t("projects.newProject.search")},
              {"close", messages.t("projects.newProject.close")},
              {"typeNav", messages.t("projects.newProject.typeNav")},
              {"note", messages.t("projects.newProject.note")},
              {"community", messages.t("projects.community.tab")},
              {"types", std::move(types)},
              {"cards", std::move(cards)},
              {"nothing", std::move(nothing)}};
}

}  // namespace tarvel::templates
