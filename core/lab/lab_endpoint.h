// The lab worker's one message, handled in the core: {doc, cfg} in, {report, summary} or {error}
// out, as JSON text. Nothing throws across it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvel::lab {

// `progress` hears the share of the run done (0..1) while it runs.
std::string handleLabMessage(std::string_view messageJson, const std::function<void(double)>& progress = {});

// The dialog's starting configuration for a document given as JSON: {config} or {error}.
std::string defaultLabConfigJson(std::string_view documentJson);

// The configuration a variant runs under, from {cfg, current, variant}: {config} or {error}.
std::string adaptLabConfigJson(std::string_view messageJson);

}  // namespace tarvel::lab
