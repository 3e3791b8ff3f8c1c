// Undo snapshots that cost little more than what changed: a document kept as shared pieces (its
// meta, each record of each list), where every piece equal to the one in the snapshot before is
// that same piece. Two hundred steps of a large project then hold one copy of it plus the edits.
#pragma once

#include <memory>

#include "document/document.h"

namespace tarvel::editing {

struct CompactDocument;
using CompactPtr = std::shared_ptr<const CompactDocument>;

// The document as pieces, sharing every piece that equals its counterpart (same id) in `previous`.
CompactPtr compactDocument(const Document& document, const CompactDocument* previous);

// The document again, exactly as it was compacted.
Document restoreDocument(const CompactDocument& compact);

// How many pieces two snapshots share (records of lists, the meta and the plan), for tests and
// measurements.
struct SharedPieces {
  std::size_t shared = 0;
  std::size_t total = 0;
};
SharedPieces sharedPieces(const CompactDocument& a, const CompactDocument& b);

}  // namespace tarvel::editing
