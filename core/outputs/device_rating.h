// The rating text of a rail device ("C16, 2P", "40 A, 30 mA", "T2, 40 kA"): what the single-line
// diagram writes beside a device and the label and device table write after its designation.
#pragma once

#include <string>

#include "document/document.h"
#include "i18n/messages.h"

namespace tarvel::outputs {

// Empty for kinds that carry no rating (blanks, terminal blocks, indicators, interface relays,
// PLCs, power supplies).
std::string deviceRatingText(const DeviceSpec& spec, const i18n::Messages& messages);

}  // namespace tarvel::outputs
