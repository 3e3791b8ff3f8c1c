// The host's generated context (settings, embedded assets, permission set), built once at start on
// a helper thread with an 8 MiB stack while the main thread waits.
#pragma once

#include "app/host_settings.h"
#include "assets/asset_table.h"
#include "bridge/permission_set.h"

namespace tarvel::host {

struct HostContext {
  HostSettings settings;
  assets::AssetTable assets;
  bridge::PermissionSet permissions;
};

// Ends the program with a fatal message when the context cannot be built.
HostContext buildContext(const HostSettings& settings, std::span<const assets::EmbeddedAsset> table);

}  // namespace tarvel::host
