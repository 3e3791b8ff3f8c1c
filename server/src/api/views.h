// The records as the client reads them: snake_case fields, documents spliced in as stored text.
#pragma once

#include <string>
#include <vector>

#include "json/json.h"
#include "storage/store.h"

namespace tarvel::server {

Json orgJson(const Membership& membership);
Json userJson(const UserRecord& user, const std::vector<Membership>& memberships);
Json memberJson(const MemberRecord& member);
Json invitationJson(const InvitationRecord& invitation);
// The project's fields without its document.
Json projectJson(const ProjectRecord& project);
// {"data": project-with-document}
std::string projectWithDocumentEnvelope(const ProjectRecord& project);
Json versionJson(const VersionRecord& version);
Json templateJson(const TemplateRecord& record, bool forOwner);
std::string templateText(const TemplateRecord& record, bool forOwner);
Json libraryItemJson(const LibraryItem& item);

}  // namespace tarvel::server
