// The API's handlers, one registration function per concern, added to the route table in this
// order (the first matching route wins, so fixed paths come before parameters).
#pragma once

#include "api/services.h"
#include "http/router.h"

namespace tarvel::server {

void addSessionRoutes(Router& router, Services& services);
void addAccountRoutes(Router& router, Services& services);
void addOrgRoutes(Router& router, Services& services);
void addProjectRoutes(Router& router, Services& services);
void addSharingRoutes(Router& router, Services& services);
void addCommunityRoutes(Router& router, Services& services);
void addHandoffRoutes(Router& router, Services& services);
void addCatalogRoutes(Router& router, Services& services);
void addLibraryRoutes(Router& router, Services& services);
void addPanelPhotoRoutes(Router& router, Services& services);
void addProjectReportRoutes(Router& router, Services& services);

// The largest body a photo upload may have: the photo size limit and room for the form around it.
std::size_t panelPhotoBodyLimit(const Settings& settings);

inline void addAllRoutes(Router& router, Services& services) {
  addSessionRoutes(router, services);
  addAccountRoutes(router, services);
  addOrgRoutes(router, services);
  addProjectRoutes(router, services);
  addPanelPhotoRoutes(router, services);
  addProjectReportRoutes(router, services);
  addSharingRoutes(router, services);
  addCommunityRoutes(router, services);
  addHandoffRoutes(router, services);
  addCatalogRoutes(router, services);
  addLibraryRoutes(router, services);
}

}  // namespace tarvel::server
