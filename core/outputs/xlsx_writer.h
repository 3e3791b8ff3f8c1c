// A small spreadsheet writer: sheets of text and number cells written as an Office Open XML
// workbook in an uncompressed ZIP archive. Written here rather than taken from a library because
// the bytes must be the same from the native tool and from WebAssembly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::outputs {

// A cell: a finite number is written as a value, anything else as text; an empty text without a
// number is left out.
struct SheetCell {
  std::string text;
  std::optional<double> number;
  int minDecimals = 0;  // how a number is written as text (CSV): at least and at most so many decimals
  int maxDecimals = 1;
};

struct Sheet {
  std::string name;
  std::vector<double> widths;  // column widths in characters; none keeps the defaults
  std::vector<std::vector<SheetCell>> rows;  // the first row is the bold, frozen header
};

// CRC-32 (IEEE 802.3, reflected) as ZIP uses it.
std::uint32_t crc32(std::string_view data);

struct ZipEntry {
  std::string name;
  std::string data;
};
// A ZIP archive of stored (uncompressed) entries with UTF-8 names and no dates.
std::string writeStoredZip(const std::vector<ZipEntry>& entries);

// A sheet name Excel accepts: each of : \ / ? * [ ] becomes a space, then at most 31 characters,
// trimmed; empty becomes `fallback`.
std::string sheetName(std::string_view name, std::string_view fallback);

// Column letters of a 0-based column index: 0 → A, 25 → Z, 26 → AA.
std::string columnLetters(std::size_t column);

// Text as XML character data: & < > " escaped, control characters other than tab, line feed and
// carriage return dropped.
std::string xmlText(std::string_view text);

// The workbook's bytes. Sheet names are taken as given (see sheetName).
std::string writeXlsx(const std::vector<Sheet>& sheets);

}  // namespace tarvel::outputs
