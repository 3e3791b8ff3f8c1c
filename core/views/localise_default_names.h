// Default names of a project relabelled into the interface language when it is opened: a rail
// named "Rail 3" by an English interface reads "Hutschiene 3" in a German one; names a user typed
// stay as they are.
#pragma once

#include "document/document.h"
#include "i18n/default_names.h"

namespace tarvel {

// The document with the project name, rail, circuit, room, storey and board names that are another
// language's defaults replaced by the current language's; `changed` tells whether anything moved.
Document localiseDefaultNames(Document document, const i18n::DefaultNameRelabeller& relabel, bool* changed = nullptr);

}  // namespace tarvel
