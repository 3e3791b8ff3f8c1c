// Batteries over time: the BMS cutting off on a short or a sustained over-current, charge moving
// with the bank's flow, the bank status each hybrid inverter sees, and the status changes of
// grid-tie inverters that matter to the user.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// A BMS tolerates a discharge current above its limit this long before it opens.
constexpr double kBmsOverCurrentS = 1;

}  // namespace

bool Simulation::batteryStep(double dt) {
  const Electrical& e = solver_.result();
  const double t = state_.timeS;
  bool changed = false;
  for (int b : sourceRoles_.batteries) {
    BatteryRecord& rec = *state_.batteries[b];
    if (rec.bmsOff) continue;
    const Source& src = *plan_.sources[b].record;
    const double voltage = src.spec ? src.spec->voltageV.value_or(0) : 0;
    const double maxA = src.spec ? src.spec->maxDischargeA.value_or(0) : 0;
    const double flowW = e.batteryFlowW.empty() ? 0 : e.batteryFlowW[b];
    const double currentA = voltage > 0 ? flowW / voltage : 0;

    SourceOverload o;
    o.ratedA = maxA;
    o.voltageV = voltage;
    o.powerW = std::max(flowW, 0.0);
    o.limitW = maxA * voltage;
    // A short through nothing but closed contacts: the BMS is the only thing that can open it.
    const Short* fault = nullptr;
    for (const Short& sh : e.shorts) {
      const bool involved = sh.source == b || std::find(sh.batteries.begin(), sh.batteries.end(), b) != sh.batteries.end();
      if (!involved) continue;
      const bool allOn = std::all_of(sh.pathFromFault.begin(), sh.pathFromFault.end(), [&](int edge) {
        const PlanOwner& owner = plan_.owners[topology_->planEdge(edge).owner];
        return owner.kind != OwnerKind::Device || state_.deviceStates[owner.index] == "on";
      });
      if (allOn) {
        fault = &sh;
        break;
      }
    }
    if (fault) {
      o.currentA = fault->currentA;
      raiseSourceOverload(b, "short_circuit", o, t, false);
      rec.bmsOff = true;
      rec.overSinceS.reset();
      changed = true;
      continue;
    }
    if (maxA > 0 && currentA > maxA + kEps) {
      if (!rec.overSinceS) rec.overSinceS = t;
      if (t + dt - *rec.overSinceS >= kBmsOverCurrentS - kEps) {
        o.currentA = currentA;
        o.durationS = t + dt - *rec.overSinceS;
        raiseSourceOverload(b, "current_limit", o, t + dt, false);
        rec.bmsOff = true;
        rec.overSinceS.reset();
        changed = true;
        continue;
      }
    } else {
      rec.overSinceS.reset();
    }
    if (dt > 0 && moveBatteryCharge(b, dt)) changed = true;
  }
  return changed;
}

bool Simulation::moveBatteryCharge(int battery, double dt) {
  BatteryRecord& rec = *state_.batteries[battery];
  const Electrical& e = solver_.result();
  const double flowW = e.batteryFlowW.empty() ? 0 : e.batteryFlowW[battery];
  const double wh = batteryWh(*plan_.sources[battery].record);
  if (rec.bmsOff || wh <= 0 || flowW == 0) return false;
  const double before = rec.socPercent;
  rec.socPercent = std::clamp(rec.socPercent - flowW * dt / 3600 / wh * 100, 0.0, 100.0);
  return (rec.socPercent <= 0 && before > 0) || (rec.socPercent >= 100 && before < 100);
}

// The charge a bank shows: empty as soon as one battery is, full as soon as one is (its BMS stops
// the bank there), else the mean weighted by energy content.
double Simulation::bankCharge(const BatteryBank& bank) const {
  if (bank.batteries.empty()) return 0;
  double wh = 0;
  double weighted = 0;
  bool full = false;
  for (int b : bank.batteries) {
    const double soc = state_.batteries[b]->socPercent;
    if (soc <= 0) return 0;
    if (soc >= 100) full = true;
    const double w = batteryWh(*plan_.sources[b].record);
    wh += w;
    weighted += soc * w;
  }
  if (full) return 100;
  return wh > 0 ? weighted / wh : 0;
}

bool Simulation::updateInverterBanks() {
  const Electrical& e = solver_.result();
  bool changed = false;
  for (int s : sourceRoles_.inverters) {
    StationRecord& r = *state_.stations[s];
    const auto& bank = e.dc.empty() ? std::nullopt : e.dc[s];
    const bool ok = bank && !bank->batteries.empty() &&
                    std::none_of(bank->batteries.begin(), bank->batteries.end(),
                                 [&](int b) { return state_.batteries[b]->bmsOff; });
    const double soc = ok ? bankCharge(*bank) : 0;
    const bool crossed = (soc <= 0) != (r.socPercent <= 0) || (soc >= 100) != (r.socPercent >= 100);
    if (ok != r.dcOk || crossed) changed = true;
    r.dcOk = ok;
    r.socPercent = soc;
  }
  return changed;
}

// Seconds until a battery with this flow runs empty or full; none when it is cut off or idle.
std::optional<double> Simulation::batteryLimitS(int battery) const {
  const BatteryRecord& rec = *state_.batteries[battery];
  const Electrical& e = solver_.result();
  const double p = e.batteryFlowW.empty() ? 0 : e.batteryFlowW[battery];
  const double wh = batteryWh(*plan_.sources[battery].record);
  if (rec.bmsOff || std::abs(p) < kEps || wh <= 0) return std::nullopt;
  if (p > 0 && rec.socPercent > 0) return rec.socPercent / 100 * wh * 3600 / p;
  if (p < 0 && rec.socPercent < 100) return (100 - rec.socPercent) / 100 * wh * 3600 / -p;
  return std::nullopt;
}

// The shortest time to a limit among an inverter's bank batteries.
std::optional<double> Simulation::bankLimitS(int inverter) const {
  const Electrical& e = solver_.result();
  if (e.dc.empty() || !e.dc[inverter]) return std::nullopt;
  std::optional<double> out;
  for (int b : e.dc[inverter]->batteries) {
    const auto t = batteryLimitS(b);
    if (t && (!out || *t < *out)) out = t;
  }
  return out;
}

void Simulation::noteGridTieStatus(bool raiseEvents) {
  const Electrical& e = solver_.result();
  if (gridTieStatus_.size() != plan_.sources.size()) gridTieStatus_.assign(plan_.sources.size(), "standby");
  for (int s : sourceRoles_.gridTie) {
    const std::string& now = e.pvInverters.empty() ? gridTieStatus_[s] : e.pvInverters[s].status;
    std::string& before = gridTieStatus_[s];
    if (now == before) continue;
    // Producing and standby follow the sun; only losing or islanding the grid is news.
    const bool news = before == "no_grid" || before == "islanding" || now == "no_grid" || now == "islanding";
    if (raiseEvents && news) {
      Json fields = Json::object();
      fields["from"] = before;
      fields["to"] = now;
      raise("pv.status", plan_.sources[s].record->id, std::move(fields));
    }
    before = now;
  }
}

}  // namespace tarvel::engine
