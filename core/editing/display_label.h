// The label of an undo step as the user reads it: element ids replaced by names from the document
// the command was run on (QF3 for device qf3, «Kitchen» for a rail named Kitchen, nothing for a
// wire), then the sentence tidied.
#pragma once

#include <string>
#include <string_view>

#include "document/document.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

std::string displayLabel(std::string_view label, const Document& named, const CommandTexts& texts);

}  // namespace tarvel::editing
