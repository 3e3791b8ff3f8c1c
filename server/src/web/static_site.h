// The built web client served as a website: files of the web root with their content types,
// history-mode routes answered with index.html, /version.json never cached. Nothing outside the
// web root is ever read: paths with ".." are refused and every resolved file must lie inside the
// root after symbolic links are followed.
#pragma once

#include <string>

#include "http/http_types.h"

namespace tarvel::server {

class StaticSite {
 public:
  explicit StaticSite(std::string root);

  HttpResponse serve(const HttpRequest& request) const;
  const std::string& root() const { return root_; }

 private:
  HttpResponse fileReply(const std::string& path, const HttpRequest& request,
                         const std::string& cacheControl) const;

  std::string root_;  // canonical, without a trailing slash; empty when missing
  std::string startedAt_;
};

// "text/html; charset=utf-8" for "index.html"; application/octet-stream when unknown.
std::string contentTypeFor(const std::string& path);

}  // namespace tarvel::server
