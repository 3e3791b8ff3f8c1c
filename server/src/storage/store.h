// The service's storage, as one interface: every handler reaches data only through it, so a
// PostgreSQL store can stand beside the SQLite one. Records carry the stored fields; times are
// ISO 8601 texts for display and Unix seconds where the service compares them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvel::server {

struct UserRecord {
  int64_t id = 0;
  std::string name;
  std::string email;  // trimmed and lower-cased
  std::string passwordHash;
  std::string locale;
  std::optional<std::string> emailVerifiedAt;
  std::string createdAt;
};

struct OrgRecord {
  int64_t id = 0;
  std::string slug;
  std::string name;
  bool isPersonal = false;
  std::string createdAt;
};

struct Membership {
  OrgRecord org;
  std::string role;  // owner, admin, editor, viewer
};

struct MemberRecord {
  int64_t userId = 0;
  std::string name;
  std::string email;
  std::string role;
};

struct SessionRecord {
  std::string idHash;  // SHA-256 of the cookie's session id
  std::optional<int64_t> userId;
  std::string csrfHash;  // SHA-256 of the XSRF token
  bool remember = false;
  int64_t createdS = 0;
  int64_t lastSeenS = 0;
  int64_t expiresS = 0;
};

struct InvitationRecord {
  int64_t id = 0;
  int64_t orgId = 0;
  std::string email;
  std::string role;
  int64_t expiresS = 0;
  std::string expiresAt;
  std::optional<std::string> acceptedAt;
};

struct ProjectRecord {
  std::string id;
  int64_t orgId = 0;
  std::string name;
  int64_t revision = 0;
  std::string document;  // compact JSON text; empty when the query left it out
  std::string createdAt;
  std::string updatedAt;
  bool mcpDraft = false;
  std::string visibility = "private";  // private or link
  std::optional<std::string> publicSlug;
  bool linkCanEdit = false;
  std::optional<int64_t> createdBy;
  std::string authorName;  // name of the person who created it, for link pages
};

struct VersionRecord {
  int64_t id = 0;
  std::string projectId;
  int64_t revision = 0;
  std::string name;
  std::string document;  // empty in lists
  std::string savedAt;
  std::optional<std::string> savedBy;  // the saver's name; none once the account is gone
};

struct VersionList {
  std::vector<VersionRecord> versions;  // newest first
  int64_t hidden = 0;                   // older versions not listed
};

enum class SaveOutcome { Saved, Conflict, NotFound };

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::NotFound;
  ProjectRecord project;  // saved: the project without its document; conflict: current revision
};

struct TemplateRecord {
  int64_t id = 0;
  std::string slug;
  std::optional<std::string> projectId;
  int64_t userId = 0;
  std::string name;
  std::string description;
  std::string locale;
  bool showAuthor = false;
  std::string authorName;
  std::optional<std::string> projectType;
  std::string document;
  std::string status = "pending";  // pending, approved, rejected, withdrawn
  std::optional<std::string> reason;
  int64_t usedCount = 0;
  std::string createdAt;
};

struct HandoffRecord {
  std::string idHash;
  std::optional<int64_t> userId;
  std::string email;
  std::string name;
  std::string locale;
  std::string document;
  bool news = false;
  std::string createdAt;
  int64_t expiresS = 0;
  std::string expiresAt;
};

struct LibraryItem {
  int64_t id = 0;
  int64_t orgId = 0;
  std::string kind;  // block-templates, appliance-templates, sticker-presets
  std::string name;
  std::string data;  // JSON object text of the item's other fields
  std::string createdAt;
  std::string updatedAt;
};

// The photo of a real board pinned beside a panel of a project's drawing: one per panel id.
struct PanelPhotoRecord {
  std::string projectId;
  std::string panel;  // the panel's id in the document (which need not hold it yet)
  int64_t width = 0;  // pixels, from the JPEG's frame header
  int64_t height = 0;
  int64_t dx = 0;  // offset of the card from its anchor, in drawing units
  int64_t dy = 0;
  std::optional<std::string> caption;
  std::string imageHash;  // a digest of the image: names it in its address, so a new one is refetched
  std::string image;      // the JPEG bytes; empty unless asked for
  std::string updatedAt;
};

// What a PATCH of a photo changes; absent fields stay as they are.
struct PanelPhotoChange {
  std::optional<int64_t> dx;
  std::optional<int64_t> dy;
  bool setCaption = false;
  std::optional<std::string> caption;  // with setCaption: none clears it
};

// The picture of a project's board that link previews show: one per project, replaced by each upload.
struct ProjectPreviewRecord {
  std::string projectId;
  int64_t width = 0;  // pixels, from the PNG's image header
  int64_t height = 0;
  std::string imageHash;  // a digest of the image
  std::string image;      // the PNG bytes
  std::string updatedAt;
};

// The design check a client ran on one revision of a project an assistant drafted, kept for the
// assistant to read: the newest one per project.
struct CheckReportRecord {
  std::string projectId;
  int64_t revision = 0;
  std::string report;  // JSON object text: {revision, diagnostics, dead_lines}
  std::string checkedAt;
  std::optional<int64_t> checkedBy;
};

class Store {
 public:
  virtual ~Store() = default;

  // Users. createUser makes the account, its personal organisation and the owner membership in
  // one step; none when the e-mail is taken.
  virtual std::optional<UserRecord> createUser(const UserRecord& user, const std::string& orgName,
                                               const std::string& orgSlugBase) = 0;
  virtual std::optional<UserRecord> findUserByEmail(const std::string& email) = 0;
  virtual std::optional<UserRecord> findUserById(int64_t id) = 0;
  virtual void setPasswordHash(int64_t userId, const std::string& hash) = 0;
  virtual void setLocale(int64_t userId, const std::string& locale) = 0;
  virtual void setName(int64_t userId, const std::string& name) = 0;

  // Sessions and one-time tokens, all kept as digests.
  virtual void createSession(const SessionRecord& session) = 0;
  virtual std::optional<SessionRecord> findSession(const std::string& idHash) = 0;
  virtual void touchSession(const std::string& idHash, int64_t lastSeenS, int64_t expiresS) = 0;
  virtual void setSessionCsrf(const std::string& idHash, const std::string& csrfHash) = 0;
  virtual void deleteSession(const std::string& idHash) = 0;
  virtual void deleteUserSessions(int64_t userId) = 0;
  virtual void deleteOtherSessions(int64_t userId, const std::string& keepIdHash) = 0;
  virtual void pruneExpired(int64_t nowS) = 0;
  virtual void putPasswordReset(int64_t userId, const std::string& tokenHash, int64_t expiresS) = 0;
  // The stored digest and expiry of the user's reset token, if any.
  virtual std::optional<std::pair<std::string, int64_t>> findPasswordReset(int64_t userId) = 0;
  virtual void deletePasswordReset(int64_t userId) = 0;
  // Consumes the user's reset token when it is the one given and unexpired, in one step, so that
  // one token sets one password however many requests carry it at once.
  virtual bool takePasswordReset(int64_t userId, const std::string& tokenHash, int64_t nowS) = 0;
  // A verification link is for the address it was mailed to.
  virtual void putEmailVerification(const std::string& tokenHash, int64_t userId,
                                    const std::string& email, int64_t expiresS) = 0;
  // Consumes a verification token and marks the address verified when the token is unexpired
  // and the account still has the address it was mailed to; the user's id then.
  virtual std::optional<int64_t> takeEmailVerification(const std::string& tokenHash, int64_t nowS,
                                                       const std::string& verifiedAt) = 0;
  // A change of the sign-in address waits for the link mailed to the new address; a new request
  // replaces an older one.
  virtual void putEmailChange(const std::string& tokenHash, int64_t userId,
                              const std::string& newEmail, int64_t expiresS) = 0;
  // Consumes the token and moves the account to the new address, verified by the link itself,
  // voiding every outstanding verification link, reset token and change of the account. The
  // user's id; none when the token is unknown or expired or the address was taken meanwhile.
  virtual std::optional<int64_t> takeEmailChange(const std::string& tokenHash, int64_t nowS,
                                                 const std::string& verifiedAt) = 0;
  // Drops the account's pending change of address: a new password (changed or reset) must stop a
  // change asked by whoever knew the old one.
  virtual void cancelEmailChanges(int64_t userId) = 0;

  // Organisations and their members.
  virtual std::vector<Membership> membershipsOf(int64_t userId) = 0;
  virtual std::optional<Membership> membershipBySlug(int64_t userId, const std::string& slug) = 0;
  virtual OrgRecord createOrganization(const std::string& name, const std::string& slugBase,
                                       bool personal, int64_t ownerId, const std::string& at) = 0;
  virtual void deleteOrganization(int64_t orgId) = 0;
  virtual std::vector<MemberRecord> members(int64_t orgId) = 0;
  virtual std::optional<MemberRecord> member(int64_t orgId, int64_t userId) = 0;
  virtual void setMemberRole(int64_t orgId, int64_t userId, const std::string& role) = 0;
  virtual void removeMember(int64_t orgId, int64_t userId) = 0;

  // Invitations: a new one for an address replaces a pending one for the same address.
  virtual InvitationRecord createInvitation(int64_t orgId, const std::string& email,
                                            const std::string& role, const std::string& tokenHash,
                                            int64_t invitedBy, int64_t expiresS,
                                            const std::string& at) = 0;
  virtual std::vector<InvitationRecord> pendingInvitations(int64_t orgId, int64_t nowS) = 0;
  virtual bool deleteInvitation(int64_t orgId, int64_t invitationId) = 0;
  virtual std::optional<InvitationRecord> findInvitation(const std::string& tokenHash) = 0;
  // Adds the membership (keeping a stronger existing one) and marks the invitation used.
  virtual void acceptInvitation(const InvitationRecord& invitation, int64_t userId,
                                const std::string& at) = 0;

  // Projects. Every save compares the revision it was based on inside the same transaction that
  // writes it, so two saves based on one revision can never both succeed.
  virtual std::vector<ProjectRecord> listProjects(int64_t orgId) = 0;
  virtual ProjectRecord createProject(const ProjectRecord& project, int64_t userId) = 0;
  virtual std::optional<ProjectRecord> findProject(int64_t orgId, const std::string& id,
                                                   bool withDocument) = 0;
  virtual std::optional<ProjectRecord> findProjectAnywhere(const std::string& id) = 0;
  virtual std::optional<int64_t> projectRevision(const std::string& id) = 0;
  // A save by the same person within coalesceS of the newest version's first save updates that
  // version instead of adding one, unless the version is sealed. A save refused for its stale
  // revision seals the newest version when it was that person's, so that the save which then
  // overwrites it keeps a version of its own.
  virtual SaveResult saveProject(const std::string& id, int64_t expectedRevision,
                                 const std::string& name, const std::string& document,
                                 std::optional<int64_t> userId, int64_t nowMs, int coalesceS) = 0;
  virtual void sealNewestVersion(const std::string& projectId, int64_t userId) = 0;
  // Thins the history of every project: every version of the last hour, the newest of each hour
  // of the last day, the newest of each day of the last historyDays, nothing older; a project's
  // newest version always stays. Returns the number of versions removed.
  virtual int64_t pruneHistory(int64_t nowMs, int historyDays) = 0;
  // Compresses the versions that older builds stored as plain text. Returns how many.
  virtual int64_t compressPlainVersions() = 0;
  virtual bool deleteProject(int64_t orgId, const std::string& id) = 0;
  virtual VersionList listVersions(const std::string& projectId, const std::string& sinceIso,
                                   int limit) = 0;
  virtual std::optional<VersionRecord> findVersion(const std::string& projectId,
                                                   int64_t versionId) = 0;
  virtual ProjectRecord setVisibility(const std::string& projectId, const std::string& visibility,
                                      bool reissue, std::optional<bool> canEdit) = 0;
  virtual std::optional<ProjectRecord> findSharedProject(const std::string& slug) = 0;

  // Community templates.
  virtual TemplateRecord createTemplate(const TemplateRecord& record) = 0;
  virtual std::vector<TemplateRecord> searchTemplates(const std::string& query, int limit) = 0;
  virtual std::vector<TemplateRecord> templatesOf(int64_t userId) = 0;
  virtual std::vector<TemplateRecord> templatesWithStatus(const std::string& status) = 0;
  virtual std::optional<TemplateRecord> findTemplate(const std::string& slug) = 0;
  virtual bool withdrawTemplate(int64_t userId, int64_t id) = 0;
  // Counts a use once per user key (an account or a browser session). False when there is no
  // approved template of that slug.
  virtual bool markTemplateUsed(const std::string& slug, const std::string& userKey) = 0;
  virtual bool setTemplateStatus(const std::string& slug, const std::string& status,
                                 const std::optional<std::string>& reason) = 0;

  // Hand-offs to another device.
  virtual void createHandoff(const HandoffRecord& record) = 0;
  virtual std::optional<HandoffRecord> findHandoff(const std::string& idHash, int64_t nowS) = 0;

  // The service's part of the catalog: entries as JSON texts in their order.
  virtual void replaceCatalog(const std::vector<std::pair<std::string, std::string>>& entries) = 0;
  virtual std::vector<std::string> catalogEntries() = 0;

  // Per-organisation libraries (own blocks, own appliances, label presets).
  virtual std::vector<LibraryItem> listLibrary(int64_t orgId, const std::string& kind) = 0;
  virtual LibraryItem createLibraryItem(const LibraryItem& item) = 0;
  virtual std::optional<LibraryItem> updateLibraryItem(int64_t orgId, const std::string& kind,
                                                       int64_t id,
                                                       const std::optional<std::string>& name,
                                                       const std::optional<std::string>& data,
                                                       const std::string& at) = 0;
  virtual bool deleteLibraryItem(int64_t orgId, const std::string& kind, int64_t id) = 0;

  // Panel photos of a project, ordered by panel id, without their images. They go with their
  // project when it is deleted.
  virtual std::vector<PanelPhotoRecord> listPanelPhotos(const std::string& projectId) = 0;
  virtual std::optional<PanelPhotoRecord> findPanelPhoto(const std::string& projectId,
                                                         const std::string& panel,
                                                         bool withImage) = 0;
  // Stores the panel's image and its size; a panel that had a photo keeps its offset and
  // caption. The stored record, without the image.
  virtual PanelPhotoRecord putPanelPhoto(const PanelPhotoRecord& photo) = 0;
  // Applies the change in one statement, so that a move and a rename sent together both stay.
  // None when the panel has no photo.
  virtual std::optional<PanelPhotoRecord> changePanelPhoto(const std::string& projectId,
                                                           const std::string& panel,
                                                           const PanelPhotoChange& change,
                                                           const std::string& at) = 0;
  virtual bool deletePanelPhoto(const std::string& projectId, const std::string& panel) = 0;

  // The preview picture and the check report of a project; both go with their project.
  virtual void putProjectPreview(const ProjectPreviewRecord& preview) = 0;
  virtual std::optional<ProjectPreviewRecord> findProjectPreview(const std::string& projectId) = 0;
  // Keeps the report only while its revision is the project's current one, compared in the same
  // transaction: a report on a revision already overwritten would describe another document.
  virtual bool putCheckReport(const CheckReportRecord& report) = 0;
  virtual std::optional<CheckReportRecord> findCheckReport(const std::string& projectId) = 0;
};

}  // namespace tarvel::server
