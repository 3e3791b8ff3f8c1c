// The hybrid inverter's energy balance.
#include "engine/inverter_balance.h"

#include <algorithm>

namespace tarvel::engine {

BalanceResult inverterBalance(const BalanceInputs& in) {
  BalanceResult out;
  if (in.mode == "grid_tie" && !in.gridPresent) return out;  // anti-islanding: everything stops
  const double eff = in.efficiency > 0 ? in.efficiency : 1;
  double solar = std::max(0.0, in.solarW);
  // Solar serving a load passes the inverter stage; what it cannot cover is returned.
  auto serve = [&](double load) {
    const double taken = std::min(solar, load / eff);
    solar -= taken;
    out.solarUsedW += taken;
    return load - taken * eff;
  };
  // Solar charging goes straight to the bank.
  auto charge = [&](double limit) {
    const double taken = std::min(solar, limit);
    solar -= taken;
    out.solarUsedW += taken;
    return taken;
  };
  const double load = std::max(0.0, in.loadW);
  const double limit = std::max(0.0, in.chargeLimitW);
  double gridCharge = 0;
  if (!in.gridPresent) {
    out.batteryW = serve(load) / eff;
    out.batteryW -= charge(limit);
    return out;
  }
  if (in.mode == "self_consumption") {
    const double rest = serve(load);
    if (in.canDischarge) out.batteryW = rest / eff;
    else out.gridToLoadW = rest;
    out.batteryW -= charge(limit);
  } else if (in.mode == "grid_tie") {
    out.gridToLoadW = serve(load);
  } else {
    gridCharge = limit - charge(limit);
    out.batteryW = -limit;
    out.gridToLoadW = serve(load);
  }
  const double left = solar;
  out.exportW = std::min(left * eff, std::max(0.0, in.exportLimitW));
  out.solarUsedW += out.exportW / eff;
  out.gridW = out.gridToLoadW + gridCharge - out.exportW;
  return out;
}

}  // namespace tarvel::engine
