// Context building on its helper thread; any failure there is fatal.
#include "app/host_context.h"

#include <QThread>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvel::host {

namespace {

// 8 << 20 is 8,388,608 bytes, the stack that buildContext gives the helper thread it builds the
// context on.
constexpr uint contextStackBytes = 8u << 20;

HostContext build(const HostSettings& settings, std::span<const assets::EmbeddedAsset> table) {
  assets::AssetTable assets(table);
  const assets::EmbeddedAsset* index = assets.find(QStringLiteral("/index.html"));
  if (!index) throw std::runtime_error("the embedded assets hold no /index.html");
  if (!assets::AssetTable::read(*index)) throw std::runtime_error("the embedded /index.html is damaged");
  // The comparison is strict, so two equal paths in a row throw just as an out-of-order pair does.
  for (size_t i = 1; i < table.size(); ++i)
    if (std::string_view(table[i - 1].path) >= std::string_view(table[i].path))
      throw std::runtime_error("the embedded asset table is not sorted by path");
  return HostContext{settings, assets, bridge::PermissionSet(settings.mainWindowLabel)};
}

}  // namespace

HostContext buildContext(const HostSettings& settings, std::span<const assets::EmbeddedAsset> table) {
  std::optional<HostContext> context;
  std::string failure;
  // The lambda captures context and failure by reference, which holds because wait() below blocks
  // until the thread ends before either is read; every exception is caught inside so that its
  // message reaches the qFatal below.
  std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      context.emplace(build(settings, table));
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown failure";
    }
  }));
  thread->setStackSize(contextStackBytes);
  thread->start();
  thread->wait();
  // If build threw, context is still empty, and qFatal ends the program with the caught message
  // instead of returning.
  if (!context) qFatal("the generated context panicked during creation: %s", failure.c_str());
  return std::move(*context);
}

}  // namespace tarvel::host
