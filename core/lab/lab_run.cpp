// Energy-lab runs: preparing the document, the batch run and the report.
#include "lab/lab_run.h"

#include <algorithm>

#include "engine/simulation.h"

namespace tarvel::lab {

// Works on a copy, leaving the caller's document unchanged.
Document labDocument(const Document& document, const LabConfig& config) {
  Document doc = document;
  doc.variants.clear();
  for (Appliance& a : doc.appliances) {
    // An appliance listed in appliancesOn is "on" and every other one is "off", whatever its
    // stored state. Listed ids with no appliance are ignored.
    const bool on = std::find(config.appliancesOn.begin(), config.appliancesOn.end(), a.id) != config.appliancesOn.end();
    a.state = on ? "on" : "off";
  }

  Scenario lab;
  lab.id = kLabScenarioId;
  lab.name = "\u041f\u0440\u043e\u0433\u0456\u043d";  // "run", in the base language
  lab.seed = config.seed;
  // The chosen scenario's events are copied. When several scenarios share the id, the last one
  // wins, and when none has it, the events stay empty.
  if (config.scenarioId) {
    for (const Scenario& s : document.scenarios) {
      if (s.id == *config.scenarioId) lab.events = s.events;
    }
  }
  // The outage schedule is appended after the scenario's events, with the grid as its target.
  if (config.outage) {
    ScenarioEvent outage;
    outage.atS = config.outage->firstAtS;
    outage.type = "outage.schedule";
    outage.target = config.outage->gridId;
    outage.offS = config.outage->offS;
    outage.onS = config.outage->onS;
    lab.events.push_back(std::move(outage));
  }
  // After this, the lab scenario is the only one that loadScenario(kLabScenarioId) can find.
  doc.scenarios.clear();
  doc.scenarios.push_back(std::move(lab));
  return doc;
}

LabRunResult runLab(const Document& document, const LabConfig& config, const std::function<void(double)>& progress) {
  LabRunResult out;
  // The scenario is checked here against the given document, because labDocument drops the
  // scenarios it does not use.
  if (config.scenarioId) {
    const bool has = std::any_of(document.scenarios.begin(), document.scenarios.end(),
                                 [&](const Scenario& s) { return s.id == *config.scenarioId; });
    if (!has) {
      out.error = "Scenario \"" + *config.scenarioId + "\" not found";
      return out;
    }
  }
  // Held as shared_ptr so the engine and the result share the prepared document, which summarize
  // and callers read after the run.
  out.document = std::make_shared<const Document>(labDocument(document, config));
  auto built = engine::Simulation::create(out.document);
  if (!built.simulation) {
    out.error = built.error;
    return out;
  }
  engine::Simulation& sim = *built.simulation;
  if (auto error = sim.loadScenario(kLabScenarioId)) {
    out.error = *error;
    return out;
  }
  std::function<void(double)> onSample;
  // With no progress callback, onSample stays empty. Otherwise simulated time divided by the
  // duration gives the share done, capped at 1.
  if (progress) onSample = [&](double timeS) { progress(std::min(1.0, timeS / config.durationS)); };
  out.report.run = sim.run(config.durationS, sampleIntervalS(config.durationS), onSample);
  out.report.snapshot = sim.snapshot();
  out.report.meters = out.report.snapshot.meters;
  // summarize sees the prepared document, so the appliance states it reads are the selection.
  out.summary = summarize(out.report, *out.document);
  out.ok = true;
  return out;
}

std::vector<LabComparisonEntry> comparisonEntries(const Document& document, const LabConfig& config) {
  std::vector<LabComparisonEntry> entries;
  // The current scheme comes first, with an empty label, no variant id and the configuration
  // unchanged.
  entries.push_back({"", std::nullopt, &document, config});
  // The entries point into the given document's variants and are valid only while it lives.
  for (const Variant& v : document.variants) entries.push_back({v.name, v.id, v.document.get(), adaptConfig(config, document, *v.document)});
  return entries;
}

std::vector<LabComparisonRun> runComparison(const Document& document, const LabConfig& config) {
  std::vector<LabComparisonRun> runs;
  // Runs one after another without progress. A failed run stays in the list with ok false instead
  // of stopping the comparison.
  for (LabComparisonEntry& e : comparisonEntries(document, config)) {
    LabRunResult result = runLab(*e.document, e.config);
    runs.push_back({std::move(e.label), std::move(e.variantId), std::move(e.config), std::move(result)});
  }
  return runs;
}

// Assembled by appending text so that samples, meters and snapshot use their own writers. A comma
// precedes every element but the first.
std::string writeLabReport(const LabReport& report) {
  std::string out = "{\"fromS\":";
  appendNumber(out, report.run.fromS);
  out += ",\"toS\":";
  appendNumber(out, report.run.toS);
  out += ",\"samples\":[";
  for (std::size_t i = 0; i < report.run.samples.size(); ++i) {
    if (i) out += ',';
    appendJson(out, engine::batchSampleToJson(report.run.samples[i]));
  }
  out += "],\"events\":[";
  for (std::size_t i = 0; i < report.run.events.size(); ++i) {
    if (i) out += ',';
    appendJson(out, report.run.events[i]);
  }
  out += "],\"meters\":";
  engine::appendMeters(out, report.meters);
  out += ",\"ticks\":";
  // The tick count is written through appendNumber, which takes a double.
  appendNumber(out, static_cast<double>(report.run.ticks));
  out += ",\"snapshot\":";
  engine::appendSnapshot(out, report.snapshot);
  out += '}';
  return out;
}

}  // namespace tarvel::lab
