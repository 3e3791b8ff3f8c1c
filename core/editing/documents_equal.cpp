// Structural equality of documents (see documents_equal.h).
#include "editing/documents_equal.h"

namespace tarvel::editing {

bool documentsEqual(const Document& a, const Document& b) { return &a == &b || a == b; }

}  // namespace tarvel::editing
