// The SQLite store: one connection in WAL mode, used under one mutex. SQLite serialises writers
// anyway, and one connection keeps every transaction's view simple and its statements cached.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "storage/sqlite_db.h"
#include "storage/store.h"

namespace tarvel::server {

// Instances come only from open(), because the constructor is private. Every public member
// overrides Store, so callers can hold the base interface and never see SQLite.
class SqliteStore final : public Store {
 public:
  // Opens the file, creating its folder, and applies the migrations. None with `error` set
  // when the database cannot be opened or migrated.
  static std::unique_ptr<SqliteStore> open(const std::string& path, std::string& error);

  // Besides the user it takes an organization name and slug base, so one call receives everything
  // needed for the user and that organization. It returns none rather than throwing when no user
  // record comes back.
  std::optional<UserRecord> createUser(const UserRecord& user, const std::string& orgName,
                                       const std::string& orgSlugBase) override;
  std::optional<UserRecord> findUserByEmail(const std::string& email) override;
  std::optional<UserRecord> findUserById(int64_t id) override;
  void setPasswordHash(int64_t userId, const std::string& hash) override;
  void setLocale(int64_t userId, const std::string& locale) override;
  void setName(int64_t userId, const std::string& name) override;

  void createSession(const SessionRecord& session) override;
  // Sessions are stored and looked up by a hash of their id, never by the raw id, so callers must
  // hash before every session call.
  std::optional<SessionRecord> findSession(const std::string& idHash) override;
  // The S suffix marks seconds, while saveProject and pruneHistory take milliseconds (nowMs). The
  // two units must not be mixed when passing clock values.
  void touchSession(const std::string& idHash, int64_t lastSeenS, int64_t expiresS) override;
  void setSessionCsrf(const std::string& idHash, const std::string& csrfHash) override;
  void deleteSession(const std::string& idHash) override;
  void deleteUserSessions(int64_t userId) override;
  void deleteOtherSessions(int64_t userId, const std::string& keepIdHash) override;
  void pruneExpired(int64_t nowS) override;
  void putPasswordReset(int64_t userId, const std::string& tokenHash, int64_t expiresS) override;
  // This hands the stored pair back for the caller to inspect. takePasswordReset instead receives
  // the token hash and the current time and answers with a bool.
  std::optional<std::pair<std::string, int64_t>> findPasswordReset(int64_t userId) override;
  void deletePasswordReset(int64_t userId) override;
  bool takePasswordReset(int64_t userId, const std::string& tokenHash, int64_t nowS) override;
  void putEmailVerification(const std::string& tokenHash, int64_t userId, const std::string& email,
                            int64_t expiresS) override;
  // Verification tokens are keyed by their hash alone, with no user id passed in. The returned id
  // is the only way the caller learns whose token it was, and none means nothing was taken.
  std::optional<int64_t> takeEmailVerification(const std::string& tokenHash, int64_t nowS,
                                               const std::string& verifiedAt) override;
  void putEmailChange(const std::string& tokenHash, int64_t userId, const std::string& newEmail,
                      int64_t expiresS) override;
  std::optional<int64_t> takeEmailChange(const std::string& tokenHash, int64_t nowS,
                                         const std::string& verifiedAt) override;
  void cancelEmailChanges(int64_t userId) override;

  std::vector<Membership> membershipsOf(int64_t userId) override;
  std::optional<Membership> membershipBySlug(int64_t userId, const std::string& slug) override;
  OrgRecord createOrganization(const std::string& name, const std::string& slugBase, bool personal,
                               int64_t ownerId, const std::string& at) override;
  void deleteOrganization(int64_t orgId) override;
  std::vector<MemberRecord> members(int64_t orgId) override;
  std::optional<MemberRecord> member(int64_t orgId, int64_t userId) override;
  void setMemberRole(int64_t orgId, int64_t userId, const std::string& role) override;
  void removeMember(int64_t orgId, int64_t userId) override;

  InvitationRecord createInvitation(int64_t orgId, const std::string& email, const std::string& role,
                                    const std::string& tokenHash, int64_t invitedBy,
                                    int64_t expiresS, const std::string& at) override;
  // nowS lets the store leave out invitations whose expiry has passed, so the result depends on
  // the clock value given.
  std::vector<InvitationRecord> pendingInvitations(int64_t orgId, int64_t nowS) override;
  bool deleteInvitation(int64_t orgId, int64_t invitationId) override;
  std::optional<InvitationRecord> findInvitation(const std::string& tokenHash) override;
  // The whole InvitationRecord is passed in rather than its token hash, so the caller is expected
  // to have looked it up with findInvitation first.
  void acceptInvitation(const InvitationRecord& invitation, int64_t userId,
                        const std::string& at) override;

  std::vector<ProjectRecord> listProjects(int64_t orgId) override;
  ProjectRecord createProject(const ProjectRecord& project, int64_t userId) override;
  // With withDocument false the record can come back without its document, which keeps
  // listing-style lookups light. Callers that need the content must ask for it.
  std::optional<ProjectRecord> findProject(int64_t orgId, const std::string& id,
                                           bool withDocument) override;
  std::optional<ProjectRecord> findProjectAnywhere(const std::string& id) override;
  std::optional<int64_t> projectRevision(const std::string& id) override;
  // The caller states the revision it last saw, and the outcome comes back as a SaveResult rather
  // than a bool. userId is optional, so saves with no user attached are accepted. coalesceS is a
  // time window in seconds, next to nowMs in milliseconds.
  SaveResult saveProject(const std::string& id, int64_t expectedRevision, const std::string& name,
                         const std::string& document, std::optional<int64_t> userId, int64_t nowMs,
                         int coalesceS) override;
  void sealNewestVersion(const std::string& projectId, int64_t userId) override;
  // Both counts come back as int64_t, letting maintenance jobs report how many rows each pass
  // touched.
  int64_t pruneHistory(int64_t nowMs, int historyDays) override;
  int64_t compressPlainVersions() override;
  bool deleteProject(int64_t orgId, const std::string& id) override;
  VersionList listVersions(const std::string& projectId, const std::string& sinceIso,
                           int limit) override;
  std::optional<VersionRecord> findVersion(const std::string& projectId, int64_t versionId) override;
  // canEdit is optional, so a caller can change visibility without stating edit rights. reissue is
  // a separate flag from the visibility value.
  ProjectRecord setVisibility(const std::string& projectId, const std::string& visibility,
                              bool reissue, std::optional<bool> canEdit) override;
  std::optional<ProjectRecord> findSharedProject(const std::string& slug) override;

  TemplateRecord createTemplate(const TemplateRecord& record) override;
  std::vector<TemplateRecord> searchTemplates(const std::string& query, int limit) override;
  std::vector<TemplateRecord> templatesOf(int64_t userId) override;
  std::vector<TemplateRecord> templatesWithStatus(const std::string& status) override;
  std::optional<TemplateRecord> findTemplate(const std::string& slug) override;
  bool withdrawTemplate(int64_t userId, int64_t id) override;
  bool markTemplateUsed(const std::string& slug, const std::string& userKey) override;
  bool setTemplateStatus(const std::string& slug, const std::string& status,
                         const std::optional<std::string>& reason) override;

  void createHandoff(const HandoffRecord& record) override;
  // nowS is passed in so a handoff past its time can be treated as absent instead of being
  // returned.
  std::optional<HandoffRecord> findHandoff(const std::string& idHash, int64_t nowS) override;

  void replaceCatalog(const std::vector<std::pair<std::string, std::string>>& entries) override;
  std::vector<std::string> catalogEntries() override;

  std::vector<LibraryItem> listLibrary(int64_t orgId, const std::string& kind) override;
  LibraryItem createLibraryItem(const LibraryItem& item) override;
  // name and data are each optional, so one call can update either, both or neither alongside the
  // timestamp in at. None comes back when the item is not found for that organization and kind.
  std::optional<LibraryItem> updateLibraryItem(int64_t orgId, const std::string& kind, int64_t id,
                                               const std::optional<std::string>& name,
                                               const std::optional<std::string>& data,
                                               const std::string& at) override;
  bool deleteLibraryItem(int64_t orgId, const std::string& kind, int64_t id) override;

  std::vector<PanelPhotoRecord> listPanelPhotos(const std::string& projectId) override;
  std::optional<PanelPhotoRecord> findPanelPhoto(const std::string& projectId,
                                                 const std::string& panel, bool withImage) override;
  PanelPhotoRecord putPanelPhoto(const PanelPhotoRecord& photo) override;
  // The change is described by a PanelPhotoChange rather than a full record, and none comes back
  // when no photo exists for that project and panel.
  std::optional<PanelPhotoRecord> changePanelPhoto(const std::string& projectId,
                                                   const std::string& panel,
                                                   const PanelPhotoChange& change,
                                                   const std::string& at) override;
  bool deletePanelPhoto(const std::string& projectId, const std::string& panel) override;

  void putProjectPreview(const ProjectPreviewRecord& preview) override;
  std::optional<ProjectPreviewRecord> findProjectPreview(const std::string& projectId) override;
  bool putCheckReport(const CheckReportRecord& report) override;
  std::optional<CheckReportRecord> findCheckReport(const std::string& projectId) override;

 private:
  // Takes sole ownership of the opened connection, so the store decides when the database closes.
  explicit SqliteStore(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}

  // Private counterpart of createOrganization with the same parameters, kept apart so it can run
  // inside work that already holds mutex_.
  OrgRecord insertOrganization(const std::string& name, const std::string& slugBase, bool personal,
                               int64_t ownerId, const std::string& at);
  // where is SQL text and key its bound value. orgId is optional so the same helper can serve
  // lookups limited to one organization and unscoped ones.
  std::optional<ProjectRecord> projectWhere(const std::string& where, const std::string& key,
                                            std::optional<int64_t> orgId, bool withDocument);
  std::optional<LibraryItem> libraryItem(int64_t orgId, const std::string& kind, int64_t id);
  std::optional<PanelPhotoRecord> panelPhoto(const std::string& projectId, const std::string& panel,
                                             bool withImage);
  // True when it sealed; a version already sealed, or someone else's, is left alone (no write).
  bool sealNewest(const std::string& projectId, int64_t userId);

  // std::mutex is not recursive. A thread already holding it must not lock it again, so locked
  // code calls private helpers, not public members that lock.
  std::mutex mutex_;
  // Together with mutex_, this unique_ptr makes the store neither copyable nor movable, so it
  // lives wherever open() placed it.
  std::unique_ptr<SqliteDb> db_;
};

}  // namespace tarvel::server
