// Batch runs of a Simulation for the energy lab: samples of source power, charge, fuel and load
// taken at a fixed interval, with the ticks actually computed counted.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/snapshot.h"
#include "json/json.h"

namespace tarvel::engine {

struct BatchSample {
  double timeS = 0;
  Entries<double> sources;  // source id → output power, W (negative for export)
  Entries<double> soc;      // power station and battery id → charge, %
  Entries<double> fuel;     // generator id → litres in the tank
  double loadW = 0;         // the supplied appliance loads together
};

struct BatchRun {
  double fromS = 0;
  double toS = 0;
  std::vector<BatchSample> samples;
  std::vector<Json> events;  // every event raised during the run
  std::uint64_t ticks = 0;   // ticks actually computed
};

Json batchSampleToJson(const BatchSample& sample);

}  // namespace tarvel::engine
