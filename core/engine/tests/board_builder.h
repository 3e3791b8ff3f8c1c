// Small boards for engine tests, built step by step:
//   board().grid().rail(18).breaker("C16").line(2.5, 20).appliance(2000)
// Each step adds what a user would place and wires it the obvious way; the result goes through the
// real document reader.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "document/document.h"
#include "engine/simulation.h"
#include "json/json.h"

namespace tarvel::engine::testing {

class Board {
 public:
  Board();

  // A grid source; a three-phase grid when phases is 3.
  Board& grid(int phases = 1, double voltageV = 230, double impedanceOhm = 0.4, const std::string& id = "grid");
  // A generator; `running` with fuel in the tank makes it feed from the start.
  Board& generator(const std::string& id, bool running, double surgeW = 3200, bool neutralBonded = true, int phases = 1);
  Board& rail(int modules);
  // The phase of a three-phase grid that feeds the next single-phase device (L1 by default).
  Board& phase(const std::string& phase);
  // Terminals that feed the next devices, by conductor (replaces the grid).
  Board& feedFrom(std::map<std::string, std::string> terminals);
  // A breaker such as "C16" or "B10", wired from the current feed.
  Board& breaker(const std::string& rating, const std::string& poles = "1P+N", const std::string& state = "on");
  // Any rail device, not wired.
  Board& device(const std::string& id, Json spec, const std::string& state = "on");
  // A cable line from the last device's outputs (from the grid for conductors it has no pole for)
  // with an outlet at its far end.
  Board& line(double crossSectionMm2, double lengthM, int cores = 3);
  // An appliance switched on in the last outlet.
  Board& appliance(double powerW, double powerFactor = 1, int phases = 1, double inrushMultiplier = 1, double inrushMs = 0);
  Board& wire(const std::string& from, const std::string& to);
  Board& busbar(const std::string& id, const std::string& conductor, double pins);
  Board& scenario(Json scenario);
  // Edits the document's JSON directly, for whatever the steps above do not cover.
  Board& with(const std::function<void(Json&)>& edit);

  const std::string& lastDevice() const { return lastDevice_; }
  const std::string& lastLine() const { return lastLine_; }
  const std::string& lastFixture() const { return lastFixture_; }
  const std::string& lastAppliance() const { return lastAppliance_; }

  const Json& json() const { return doc_; }
  std::shared_ptr<const Document> document() const;  // fails the test when the reader refuses it
  std::unique_ptr<Simulation> simulation(const SimulationOptions& options = {}) const;

 private:
  std::string next(const std::string& prefix);
  Json& rail();

  Json doc_;
  int modulesUsed_ = 0;
  int counter_ = 0;
  std::map<std::string, int> numbers_;
  std::string phase_ = "L1";
  std::map<std::string, std::string> feed_;
  std::string lastDevice_, lastLine_, lastFixture_, lastAppliance_;
};

inline Board board() { return Board(); }

}  // namespace tarvel::engine::testing
