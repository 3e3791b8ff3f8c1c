// Quantities printed with the unit tables of the catalogues (`panel.units`, `simulation.units`, ...).
#pragma once

#include <string>
#include <string_view>

#include "i18n/messages.h"

namespace tarvel::i18n {

// `value` in the current locale's number format (at most `maxFractionDigits` decimals) put into the
// unit template `<table>.units.<unit>` ("{v} kW"); a bare symbol template gets the number, a space
// and the symbol.
std::string formatUnit(const Messages& messages, std::string_view table, std::string_view unit, double value,
                       int maxFractionDigits = 1);

// A power as the views print it: watts below 1000 W, kilowatts from 1000 W, at most one decimal
// (999 → "999 W", 1500 → "1.5 kW" in English). The magnitude decides, so an export of −1500 W
// reads "-1.5 kW".
std::string formatPower(const Messages& messages, double watts);

}  // namespace tarvel::i18n
