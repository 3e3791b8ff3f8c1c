// Per-organisation libraries: own blocks, own appliances and label presets. Each item is a name
// plus the fields the client keeps in it; the service stores those fields as they came.
#include "api/fields.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// 256 KiB for bodies that create or change an item; listing and deleting use kFormBodyLimit.
constexpr std::size_t kItemBodyLimit = 256 * 1024;
// Each kind gets the same five routes under /api/orgs/{org}/<kind>.
const char* const kKinds[] = {"block-templates", "appliance-templates", "sticker-presets"};

// The body without the fields the service owns.
std::string itemData(const Json& body) {
  Json data = Json::object();
  for (auto it = body.begin(); it != body.end(); ++it) {
    const std::string& key = it.key();
    // The keys the service sets itself are dropped; every other key is kept with its value exactly
    // as sent.
    if (key == "id" || key == "name" || key == "created_at" || key == "updated_at") continue;
    data[key] = it.value();
  }
  return writeJson(data);
}

HttpResponse list(Services& s, RequestContext& c, const std::string& kind) {
  Json items = Json::array();
  // Items come only from the membership's org and the kind fixed by the route.
  for (const LibraryItem& item : s.store.listLibrary(c.membership->org.id, kind)) {
    items.push_back(libraryItemJson(item));
  }
  return dataReply(items);
}

HttpResponse create(Services& s, RequestContext& c, const std::string& kind) {
  FieldErrors errors;
  // Only the name is validated; all other fields are stored as sent.
  std::optional<std::string> name = requiredName(c.body, "name", 120, errors);
  if (!errors.empty()) return validationReply(errors);
  LibraryItem item;
  item.orgId = c.membership->org.id;
  item.kind = kind;
  item.name = *name;
  item.data = itemData(c.body);
  item.createdAt = isoFromMs(c.nowMs);
  return dataReply(libraryItemJson(s.store.createLibraryItem(item)), 201);
}

// PATCH renames (and changes the fields it names); PUT replaces the item's fields.
HttpResponse update(Services& s, RequestContext& c, const std::string& kind, bool replace) {
  std::optional<int64_t> id = integerParam(c.param("id"));
  if (!id) return errorReply(404, "Not found.");
  FieldErrors errors;
  std::optional<std::string> name;
  // PUT always requires a name; PATCH checks one only when the body has a name key, and otherwise
  // leaves name unset.
  if (replace || c.body.contains("name")) name = requiredName(c.body, "name", 120, errors);
  if (!errors.empty()) return validationReply(errors);
  std::optional<std::string> data;
  if (replace) {
    data = itemData(c.body);
  } else {
    Json changes = Json::object();
    // The PATCH changes are all body keys but name and id; for example {"color":"red"} over stored
    // {"color":"blue","size":2} gives {"color":"red","size":2}.
    for (auto it = c.body.begin(); it != c.body.end(); ++it) {
      if (it.key() != "name" && it.key() != "id") changes[it.key()] = it.value();
    }
    if (!changes.empty()) {
      // The current item is found by scanning the org's list of this kind; when the id is not
      // there, data stays unset.
      std::vector<LibraryItem> items = s.store.listLibrary(c.membership->org.id, kind);
      for (const LibraryItem& item : items) {
        if (item.id != *id) continue;
        JsonParseResult old = parseJson(item.data);
        // Stored data that does not parse as an object is replaced by an empty object before the
        // merge.
        Json merged = old.ok && old.value.is_object() ? old.value : Json::object();
        for (auto it = changes.begin(); it != changes.end(); ++it) merged[it.key()] = it.value();
        // itemData runs again on the merged object, so service-owned keys such as created_at never
        // enter the stored fields.
        data = itemData(merged);
      }
    }
  }
  std::optional<LibraryItem> updated =
      s.store.updateLibraryItem(c.membership->org.id, kind, *id, name, data, isoFromMs(c.nowMs));
  if (!updated) return errorReply(404, "Not found.");
  return dataReply(libraryItemJson(*updated));
}

HttpResponse remove(Services& s, RequestContext& c, const std::string& kind) {
  std::optional<int64_t> id = integerParam(c.param("id"));
  if (!id || !s.store.deleteLibraryItem(c.membership->org.id, kind, *id)) {
    return errorReply(404, "Not found.");
  }
  return noContentReply();
}

}  // namespace

void addLibraryRoutes(Router& router, Services& s) {
  for (const char* raw : kKinds) {
    std::string kind = raw;
    std::string base = "/api/orgs/{org}/" + kind;
    router.add("GET", base, Access::Member, Capability::View, kFormBodyLimit,
               [&s, kind](RequestContext& c) { return list(s, c, kind); });
    router.add("POST", base, Access::Member, Capability::Edit, kItemBodyLimit,
               [&s, kind](RequestContext& c) { return create(s, c, kind); });
    router.add("PATCH", base + "/{id}", Access::Member, Capability::Edit, kItemBodyLimit,
               [&s, kind](RequestContext& c) { return update(s, c, kind, false); });
    router.add("PUT", base + "/{id}", Access::Member, Capability::Edit, kItemBodyLimit,
               [&s, kind](RequestContext& c) { return update(s, c, kind, true); });
    router.add("DELETE", base + "/{id}", Access::Member, Capability::Edit, kFormBodyLimit,
               [&s, kind](RequestContext& c) { return remove(s, c, kind); });
  }
}

}  // namespace tarvel::server
