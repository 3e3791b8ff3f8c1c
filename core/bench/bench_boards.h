// Generated boards for the engine and lab benchmarks: a three-phase grid, a 3P main breaker, RCD
// groups of six 1P+N breakers, one cable line per breaker with its outlets and appliances spread
// over the lines (every fourth on a 600 s / 1200 s cycle), and indicator lamps filling up the device
// count. The loads (50 to 450 W each) stay within every breaker's rating, so that a run measures a
// working board rather than one whose main breaker has tripped. web/bench/boards.mjs builds the same
// ones for WebAssembly.
#pragma once

#include <memory>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::bench {

struct BoardSize {
  int devices;
  int lines;
  int appliances;
};

inline constexpr BoardSize kSmall{10, 4, 8};
inline constexpr BoardSize kFlat{40, 15, 30};
inline constexpr BoardSize kLarge{150, 60, 120};

Json makeBoard(const BoardSize& size);

// The board through the document reader, or null when it refuses it.
std::shared_ptr<const Document> boardDocument(const BoardSize& size);

// The shipped English and Ukrainian catalogues, English current, as the page has them: views that
// write labels and tooltips go through them.
const i18n::Messages& benchMessages();

}  // namespace tarvel::bench
