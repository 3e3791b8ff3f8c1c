// Static files of the web client (see static_site.h).
#include "web/static_site.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "http/replies.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

namespace fs = std::filesystem;

std::string extensionOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool insideRoot(const std::string& root, const std::string& path) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

HttpResponse textReply(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = text;
  return r;
}

}  // namespace

std::string contentTypeFor(const std::string& path) {
  static const std::vector<std::pair<std::string, std::string>> kTypes = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"glb", "model/gltf-binary"},
      {"gltf", "model/gltf+json"},
      {"bin", "application/octet-stream"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},
      {"csv", "text/csv; charset=utf-8"},
      {"pdf", "application/pdf"},
  };
  std::string ext = extensionOf(path);
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

StaticSite::StaticSite(std::string root) : startedAt_(isoFromMs(nowMs())) {
  std::error_code ec;
  fs::path canonical = fs::canonical(root, ec);
  if (!ec && fs::is_directory(canonical, ec)) root_ = canonical.string();
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

HttpResponse StaticSite::fileReply(const std::string& path, const HttpRequest& request,
                                   const std::string& cacheControl) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return textReply(404, "Not found");
  }
  // A weak validator from size and change time lets browsers revalidate without a download.
  std::string etag = "W/\"" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime) + "\"";
  HttpResponse r;
  r.setHeader("Cache-Control", cacheControl);
  r.setHeader("ETag", etag);
  if (request.header("if-none-match") == etag) {
    r.status = 304;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return textReply(404, "Not found");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  r.status = 200;
  r.contentType = contentTypeFor(path);
  r.body = buffer.str();
  return r;
}

HttpResponse StaticSite::serve(const HttpRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse r = textReply(405, "Method not allowed");
    r.setHeader("Allow", "GET, HEAD");
    return r;
  }
  const std::string& path = request.path;
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos) {
    return textReply(400, "Bad request");
  }
  // Refuse any ".." segment outright rather than resolve it: no page of the client needs one.
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "..") return textReply(404, "Not found");
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    start = end + 1;
  }

  if (root_.empty()) {
    return textReply(503, "The web client is not built yet (expected in web/dist): run make web.");
  }
  std::string relative;
  for (const std::string& s : segments) relative += "/" + s;

  std::error_code ec;
  std::string candidate = root_ + relative;
  fs::path resolved = fs::weakly_canonical(candidate, ec);
  if (!ec && insideRoot(root_, resolved.string())) {
    std::string file = resolved.string();
    if (fs::is_directory(resolved, ec)) file += "/index.html";
    if (fs::is_regular_file(file, ec)) {
      // index.html lies in the root; a symbolic link out of the root fails the check above.
      fs::path real = fs::canonical(file, ec);
      if (!ec && insideRoot(root_, real.string())) {
        std::string cache = "no-cache";
        if (relative == "/version.json") cache = "no-store";
        // Vite names its bundles by content hash: they never change under the same name.
        if (relative.rfind("/assets/", 0) == 0) cache = "public, max-age=31536000, immutable";
        return fileReply(real.string(), request, cache);
      }
    }
  }

  if (relative == "/version.json") {
    // A client that was never built still gets a build identity: a development build.
    Json body = Json::object();
    body["version"] = "1.6.0";
    body["build"] = "dev";
    body["builtAt"] = startedAt_;
    HttpResponse r = jsonReply(200, body);
    r.setHeader("Cache-Control", "no-store");
    return r;
  }
  // History-mode routes (/projects, /app/123) have no extension: they get the client's page.
  // Missing files (/assets/x.js) stay 404 so that a stale page fails visibly instead of parsing
  // HTML as a script.
  if (extensionOf(relative).empty()) {
    return fileReply(root_ + "/index.html", request, "no-cache");
  }
  return textReply(404, "Not found");
}

}  // namespace tarvel::server
