// Money and dates written as the interface language writes them, the way a browser's
// Intl.NumberFormat (currency style, hryvnia) and Intl.DateTimeFormat (numeric date) do.
#pragma once

#include <string>
#include <string_view>

namespace tarvel::i18n {

// An amount in hryvnia with two decimals: "UAH 1,234.50" (en), "1 234,50 грн" (uk),
// "1.234,50 UAH" (de), "1234,50 UAH" (pl); the space before or after the symbol is a no-break one.
std::string formatMoney(std::string_view locale, double amount);

// The date part of an ISO 8601 text ("2026-03-05" or "2026-03-05T10:00:00Z") as a numeric date:
// "05/03/2026" (en), "05.03.2026" (uk, de, pl). Text that does not start with a date comes back as is.
std::string formatShortDate(std::string_view locale, std::string_view isoDate);

}  // namespace tarvel::i18n
