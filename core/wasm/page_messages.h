// The message catalogues of this instance of the core (one per page or worker), shared by every
// binding that shows a text.
#pragma once

#include <string>

#include "document/read_issue.h"
#include "i18n/messages.h"

namespace tarvel::wasm {

i18n::Messages& pageMessages();

// Reader messages in `lang`: from the loaded catalogue when there is one, else the built-in wording.
MessageSource readerMessages(const std::string& lang);

}  // namespace tarvel::wasm
