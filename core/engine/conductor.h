// Conductor classes as the engine handles them: a small enum instead of text in the hot paths.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvel::engine {

enum class Conductor : std::uint8_t { None, L, L1, L2, L3, N, PE, DcPlus, DcMinus };

inline Conductor conductorFromName(std::string_view name) {
  if (name == "L") return Conductor::L;
  if (name == "L1") return Conductor::L1;
  if (name == "L2") return Conductor::L2;
  if (name == "L3") return Conductor::L3;
  if (name == "N") return Conductor::N;
  if (name == "PE") return Conductor::PE;
  if (name == "DC+") return Conductor::DcPlus;
  if (name == "DC-") return Conductor::DcMinus;
  return Conductor::None;
}

inline std::string_view conductorName(Conductor c) {
  switch (c) {
    case Conductor::L: return "L";
    case Conductor::L1: return "L1";
    case Conductor::L2: return "L2";
    case Conductor::L3: return "L3";
    case Conductor::N: return "N";
    case Conductor::PE: return "PE";
    case Conductor::DcPlus: return "DC+";
    case Conductor::DcMinus: return "DC-";
    case Conductor::None: break;
  }
  return "";
}

// Conductors that carry a source's outgoing current: a fault path starts with a run of these.
inline bool carriesSupply(Conductor c) {
  return c == Conductor::L || c == Conductor::L1 || c == Conductor::L2 || c == Conductor::L3 || c == Conductor::DcPlus;
}

inline bool isPhaseConductor(Conductor c) {
  return c == Conductor::L || c == Conductor::L1 || c == Conductor::L2 || c == Conductor::L3;
}

// Phase index of a phase name: L1 0, L2 1, L3 2; -1 for anything else.
inline int phaseIndexOf(std::string_view name) {
  if (name == "L1") return 0;
  if (name == "L2") return 1;
  if (name == "L3") return 2;
  return -1;
}

inline std::string_view phaseName(int index) {
  switch (index) {
    case 0: return "L1";
    case 1: return "L2";
    case 2: return "L3";
  }
  return "";
}

}  // namespace tarvel::engine
