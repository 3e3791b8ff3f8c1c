// Structural equality of two documents: what decides whether a command changed anything.
#pragma once

#include "document/document.h"

namespace tarvel::editing {

// Same records with the same values: absent optional fields count as missing, numbers compare by
// value, lists element by element in order. Fields kept verbatim (`extra`) compare as JSON values;
// commands never reorder them, so their stored key order cannot make two equal documents differ.
bool documentsEqual(const Document& a, const Document& b);

}  // namespace tarvel::editing
