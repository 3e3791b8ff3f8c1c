// The names the live views give what the engine reports by id: appliances by their own or catalog
// name, lines as "name (id)", sources by their kind's name, devices as their id in capitals.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "document/document.h"
#include "i18n/messages.h"

namespace tarvel::views {

class LiveNames {
 public:
  LiveNames(const Document& document, const i18n::Messages& messages);

  // The display name of an appliance, line, source or device; any other id comes back as it is.
  std::string nameOf(std::string_view id) const;
  // The kind of a device (`breaker`, `plc`, …), empty when the id is not a device.
  const std::string& deviceKind(std::string_view id) const;
  // A device's label, empty when it has none.
  std::string deviceLabel(std::string_view id) const;
  const i18n::Messages& messages() const { return *messages_; }

 private:
  const i18n::Messages* messages_;
  std::unordered_map<std::string, std::string> names_;
  std::unordered_map<std::string, std::string> deviceKinds_;
  std::unordered_map<std::string, std::string> deviceLabels_;
};

}  // namespace tarvel::views
