// Money and dates in the interface language (see money_format.h).
#include "i18n/money_format.h"

#include <cctype>
#include <cmath>

#include "i18n/number_format.h"

namespace tarvel::i18n {

std::string formatMoney(std::string_view locale, double amount) {
  const std::string number = formatDecimal(locale, amount, 2, 2);
  // The symbol and its place follow the locale's currency pattern; a no-break space keeps the two
  // together when the text wraps.
  if (locale == "uk") return number + "\u00a0грн";
  if (locale == "de" || locale == "pl") return number + "\u00a0UAH";
  if (!number.empty() && number[0] == '-') return "-UAH\u00a0" + number.substr(1);
  return "UAH\u00a0" + number;
}

std::string formatShortDate(std::string_view locale, std::string_view isoDate) {
  const auto digitsAt = [&](std::size_t from, std::size_t count) {
    if (isoDate.size() < from + count) return -1;
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(isoDate[i]))) return -1;
      value = value * 10 + (isoDate[i] - '0');
    }
    return value;
  };
  const int year = digitsAt(0, 4);
  const int month = digitsAt(5, 2);
  const int day = digitsAt(8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || isoDate[4] != '-' || isoDate[7] != '-') {
    return std::string(isoDate);
  }
  const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  const std::string y = std::to_string(year);
  if (locale == "uk") return two(day) + "." + two(month) + "." + y;
  if (locale == "de") return std::to_string(day) + "." + std::to_string(month) + "." + y;
  if (locale == "pl") return std::to_string(day) + "." + two(month) + "." + y;
  // English is British English here (en-GB): day first.
  return two(day) + "/" + two(month) + "/" + y;
}

}  // namespace tarvel::i18n
