// How long a device's marks may be: its group mark and its label's tag, description and bottom
// tag. The commands refuse longer ones; the tables that edit them stop the typing there.
#pragma once

#include <cstddef>

namespace tarvel {

inline constexpr std::size_t kGroupMax = 8;
inline constexpr std::size_t kStickerTagMax = 24;  // the tag and the bottom tag
inline constexpr std::size_t kStickerTextMax = 80;

}  // namespace tarvel
