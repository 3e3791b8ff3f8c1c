// Photos of the real boards pinned beside a project's drawing, one per panel id: list, upload
// (a JPEG checked by its bytes), move and caption, remove, and the image itself. Members who may
// read the project see them; changing them takes the right to edit projects. Images live in the
// database with their project and go with it.
#include <cmath>

#include "api/fields.h"
#include "api/jpeg_header.h"
#include "api/routes.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

constexpr std::size_t kPanelIdMaxChars = 64;
constexpr std::size_t kCaptionMaxChars = 80;
// Offsets are drawing units (millimetres) on a board a few metres wide; far beyond that is a
// client fault, and the bound keeps rounding within an integer.
constexpr double kMaxPhotoOffset = 1'000'000;
// Room for the multipart envelope around the photo's bytes (boundaries, part headers).
constexpr std::size_t kFormEnvelopeBytes = 64 * 1024;

// Panel ids are the document's own short ids: letters, digits, '-' and '_'. Nothing else can
// reach the stored record or the image address built from it.
bool plainPanelId(const std::string& id) {
  if (id.empty() || id.size() > kPanelIdMaxChars) return false;
  for (char c : id) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// "4 MB", "512 KB" or "1500 bytes", as the limit reads best.
std::string photoSizeText(std::size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

// A refused upload: the message, a code the client can tell refusals apart by, and the message
// under the field it concerns.
HttpResponse photoRefusal(int status, const char* code, const char* field,
                          const std::string& message) {
  Json body = Json::object();
  body["message"] = message;
  body["code"] = code;
  FieldErrors errors;
  errors.add(field, message);
  body["errors"] = errors.toJson();
  return jsonReply(status, body);
}

std::string photoUrl(const RequestContext& c, const PanelPhotoRecord& photo) {
  return "/api/orgs/" + c.membership->org.slug + "/projects/" + photo.projectId + "/panel-photos/" +
         photo.panel + "/image?v=" + photo.imageHash;
}

Json photoJson(const RequestContext& c, const PanelPhotoRecord& photo) {
  Json o = Json::object();
  o["panel"] = photo.panel;
  o["url"] = photoUrl(c, photo);
  o["width"] = photo.width;
  o["height"] = photo.height;
  o["dx"] = photo.dx;
  o["dy"] = photo.dy;
  if (photo.caption) o["caption"] = *photo.caption;
  return o;
}

std::optional<ProjectRecord> photoProject(Services& s, RequestContext& c) {
  return s.store.findProject(c.membership->org.id, c.param("id"), false);
}

HttpResponse listPhotos(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = photoProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  Json list = Json::array();
  for (const PanelPhotoRecord& photo : s.store.listPanelPhotos(project->id)) {
    list.push_back(photoJson(c, photo));
  }
  return dataReply(list);
}

HttpResponse uploadPhoto(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = photoProject(s, c);
  if (!project) return errorReply(404, "Not found.");
  const std::string& panel = c.param("panel");
  if (!plainPanelId(panel)) {
    return photoRefusal(422, "panel_invalid", "panel",
                        "The panel id must be 1 to 64 letters, digits, hyphens or underscores.");
  }
  std::vector<const FormPart*> photos = formParts(c.form, "photo");
  if (photos.empty()) return photoRefusal(422, "photo_missing", "photo", "Choose a photo to upload.");
  if (photos.size() > 1) return photoRefusal(422, "photo_repeated", "photo", "Send one photo at a time.");
  std::string_view bytes = photos.front()->data;
  std::size_t limit = static_cast<std::size_t>(s.settings.photoMaxBytes);
  if (bytes.size() > limit) {
    return photoRefusal(413, "photo_too_large", "photo",
                        "The photo is larger than " + photoSizeText(limit) + ".");
  }
  JpegHeader jpeg = readJpegHeader(bytes);
  if (jpeg.check == JpegCheck::NotJpeg) {
    return photoRefusal(422, "photo_not_jpeg", "photo", "The photo must be a JPEG image.");
  }
  if (jpeg.check == JpegCheck::Broken) {
    return photoRefusal(422, "photo_damaged", "photo",
                        "The JPEG image is damaged: its size cannot be read.");
  }
  PanelPhotoRecord photo;
  photo.projectId = project->id;
  photo.panel = panel;
  photo.width = jpeg.width;
  photo.height = jpeg.height;
  // The address changes exactly when the image does, so browsers may keep an image for good.
  photo.imageHash = sha256Hex(bytes).substr(0, 16);
  photo.image = std::string(bytes);
  photo.updatedAt = isoFromMs(c.nowMs);
  return dataReply(photoJson(c, s.store.putPanelPhoto(photo)));
}

// One offset of a PATCH, rounded to whole drawing units; none when absent or refused.
std::optional<int64_t> photoOffset(const Json& body, const char* axis, FieldErrors& errors) {
  if (!body.contains(axis)) return std::nullopt;
  std::optional<double> value = numberField(body, axis);
  if (!value || std::fabs(*value) > kMaxPhotoOffset) {
    errors.add(axis, std::string("The ") + axis + " offset must be a number of drawing units.");
    return std::nullopt;
  }
  return std::llround(*value);
}

// Reads {dx, dy} and {caption} of a PATCH; either or both may come.
std::optional<PanelPhotoChange> readPhotoChange(const Json& body, FieldErrors& errors) {
  PanelPhotoChange change;
  change.dx = photoOffset(body, "dx", errors);
  change.dy = photoOffset(body, "dy", errors);
  if (body.contains("caption")) {
    change.setCaption = true;
    const Json& raw = body["caption"];
    if (raw.is_string()) {
      // Shown on one line under the card, like every name the service keeps.
      std::string caption = oneLine(raw.get<std::string>());
      if (textLength(caption) > kCaptionMaxChars) {
        errors.add("caption", "The caption may be at most 80 characters long.");
      } else if (!caption.empty()) {
        change.caption = caption;
      }
    } else if (!raw.is_null()) {
      errors.add("caption", "The caption must be a text.");
    }
  }
  if (!change.dx && !change.dy && !change.setCaption && errors.empty()) {
    errors.add("dx", "Send the offset (dx, dy) or the caption to change.");
  }
  if (!errors.empty()) return std::nullopt;
  return change;
}

HttpResponse changePhoto(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = photoProject(s, c);
  if (!project || !plainPanelId(c.param("panel"))) return errorReply(404, "Not found.");
  FieldErrors errors;
  std::optional<PanelPhotoChange> change = readPhotoChange(c.body, errors);
  if (!change) return validationReply(errors);
  std::optional<PanelPhotoRecord> changed =
      s.store.changePanelPhoto(project->id, c.param("panel"), *change, isoFromMs(c.nowMs));
  if (!changed) return errorReply(404, "Not found.");
  return dataReply(photoJson(c, *changed));
}

HttpResponse deletePhoto(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = photoProject(s, c);
  if (!project || !plainPanelId(c.param("panel")) ||
      !s.store.deletePanelPhoto(project->id, c.param("panel"))) {
    return errorReply(404, "Not found.");
  }
  return noContentReply();
}

HttpResponse photoImage(Services& s, RequestContext& c) {
  std::optional<ProjectRecord> project = photoProject(s, c);
  if (!project || !plainPanelId(c.param("panel"))) return errorReply(404, "Not found.");
  std::optional<PanelPhotoRecord> photo = s.store.findPanelPhoto(project->id, c.param("panel"), true);
  if (!photo) return errorReply(404, "Not found.");
  HttpResponse r;
  r.contentType = "image/jpeg";
  std::string etag = "\"" + photo->imageHash + "\"";
  r.setHeader("ETag", etag);
  // Only the address of the current image may be kept for good; an older address (a list read
  // before a replacement) gets the current image, to be checked again next time.
  if (c.request.queryValue("v") == photo->imageHash) {
    r.setHeader("Cache-Control", "private, max-age=31536000, immutable");
  } else {
    r.setHeader("Cache-Control", "private, no-cache");
  }
  if (c.request.header("if-none-match") == etag) {
    r.status = 304;
    return r;
  }
  r.body = std::move(photo->image);
  return r;
}

}  // namespace

std::size_t panelPhotoBodyLimit(const Settings& settings) {
  return static_cast<std::size_t>(settings.photoMaxBytes) + kFormEnvelopeBytes;
}

void addPanelPhotoRoutes(Router& router, Services& s) {
  const std::string base = "/api/orgs/{org}/projects/{id}/panel-photos";
  router.add("GET", base, Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return listPhotos(s, c); });
  router.addFormRoute("POST", base + "/{panel}", Access::Member, Capability::Edit,
                      panelPhotoBodyLimit(s.settings),
                      [&s](RequestContext& c) { return uploadPhoto(s, c); });
  router.add("PATCH", base + "/{panel}", Access::Member, Capability::Edit, kFormBodyLimit,
             [&s](RequestContext& c) { return changePhoto(s, c); });
  router.add("DELETE", base + "/{panel}", Access::Member, Capability::Edit, kFormBodyLimit,
             [&s](RequestContext& c) { return deletePhoto(s, c); });
  router.add("GET", base + "/{panel}/image", Access::Member, Capability::View, kFormBodyLimit,
             [&s](RequestContext& c) { return photoImage(s, c); });
}

}  // namespace tarvel::server
