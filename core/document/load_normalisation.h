// The one change made to a document when it becomes the editor's current document.
#pragma once

#include "document/document.h"

namespace tarvel {

// Lights are switched by their switches, not by the state of the lamp plugged into them: when any
// appliance on a `light` fixture is off, every appliance on a light fixture is set on. Otherwise the
// document comes back unchanged. `changed` (when given) says which happened.
Document normaliseLoadedDocument(Document document, bool* changed = nullptr);

}  // namespace tarvel
