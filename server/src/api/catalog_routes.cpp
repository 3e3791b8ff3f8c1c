// The service's part of the catalog (laid over the built-in one by the client) and the feature
// switches.
#include "api/routes.h"
#include "http/replies.h"

namespace tarvel::server {

void addCatalogRoutes(Router& router, Services& s) {
  router.add("GET", "/api/catalog", Access::Public, [&s](RequestContext&) {
    std::vector<std::string> entries = s.store.catalogEntries();
    std::string body = "{\"data\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i) body.push_back(',');
      body += entries[i];
    }
    body += "]}";
    return rawJsonReply(200, std::move(body));
  });
  router.add("GET", "/api/features", Access::Public, [&s](RequestContext&) {
    Json features = Json::object();
    for (const auto& [name, on] : s.settings.features) features[name] = on;
    return dataReply(features);
  });
}

}  // namespace tarvel::server
