// The service as one object: opens the store (running its migrations), builds the route table
// and the static site, and answers requests through one entry point, which the socket listener
// calls and which adds the headers every answer carries.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "http/http_types.h"
#include "settings.h"

namespace tarvel::server {

class Store;

class App {
 public:
  // None with `error` set when the store, the mail folder or the catalog file cannot be used.
  static std::unique_ptr<App> create(const Settings& settings, std::string& error);
  ~App();

  HttpResponse handle(const HttpRequest& request);

  // Binds the listening socket (port 0 picks a free one); returns the port or -1.
  int bind();
  // Serves until stop(); false when serving could not start.
  bool run();
  // Serves on a thread of its own and returns once requests are answered.
  bool runInBackground();
  void stop();

  int port() const { return port_; }
  const Settings& settings() const;
  const std::string& webRoot() const;
  // The store itself, for administration (reviewing templates) and tests.
  Store& store();

 private:
  struct Parts;
  explicit App(std::unique_ptr<Parts> parts);
  HttpResponse handleApi(const HttpRequest& request);
  void pruneNowAndThen(int64_t nowS);

  std::unique_ptr<Parts> parts_;
  int port_ = -1;
  std::thread thread_;
  std::atomic<int64_t> lastPruneS_{0};
};

// Reads a JSON list of catalog entries (or {"data": [...]}) and replaces the service's catalog.
bool loadCatalogFile(const std::string& path, Store& store, std::string& error);

}  // namespace tarvel::server
