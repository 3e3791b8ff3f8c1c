// The workbook and ZIP writer (see xlsx_writer.h).
#include "outputs/xlsx_writer.h"

#include <array>
#include <cmath>

#include "json/json.h"

namespace tarvel::outputs {
namespace {

// Builds, at compile time, the 256-entry lookup table for the byte-at-a-time CRC-32 in crc32.
// Entry n is n after eight shift steps, where each step XORs in the reflected polynomial whenever
// the bit shifted out is 1.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
// Being constexpr, the table is computed once at compile time and shared by every crc32 call, with
// no work at start-up.
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// ZIP fields are little-endian, low byte first, so put16(out, 0x0800) appends 0x00 and then 0x08.
// Only the low 16 bits of v are written; any higher bits are dropped.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low half and then the high half, so the four bytes come out least significant first.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Adds one worksheet override per sheet, numbered from 1. These part names must match the entry
// names writeXlsx gives the worksheets and the targets in workbookRels.
std::string contentTypes(std::size_t sheets) {
  std::string x(kXmlHead);
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
  x += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
  x += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  x += "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  x += "<Override PartName=\"/xl/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (std::size_t i = 1; i <= sheets; ++i) {
    x += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
         ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  x += "</Types>";
  return x;
}

std::string packageRels() {
  std::string x(kXmlHead);
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The package has a single relationship, which points at the workbook part.
  x += "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelNs) + "/officeDocument\" Target=\"xl/workbook.xml\"/>";
  x += "</Relationships>";
  return x;
}

// Sheet i gets sheetId i+1 and relationship id rId(i+1). workbookRels must map that id to
// worksheets/sheet(i+1).xml for the sheet to resolve. Names are only XML-escaped here; sheetName
// is the caller's step.
std::string workbook(const std::vector<Sheet>& sheets) {
  std::string x(kXmlHead);
  x += "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\"><sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    x += "<sheet name=\"" + xmlText(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
  }
  x += "</sheets></workbook>";
  return x;
}

std::string workbookRels(std::size_t sheets) {
  std::string x(kXmlHead);
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 1; i <= sheets; ++i) {
    const std::string n = std::to_string(i);
    x += "<Relationship Id=\"rId" + n + "\" Type=\"" + std::string(kRelNs) + "/worksheet\" Target=\"worksheets/sheet" +
         n + ".xml\"/>";
  }
  // The styles part takes the id after the last worksheet, so it never clashes with a sheet's id.
  // For example, 3 sheets use rId1 to rId3, and styles get rId4.
  x += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + std::string(kRelNs) +
       "/styles\" Target=\"styles.xml\"/>";
  x += "</Relationships>";
  return x;
}

// Each count attribute must equal the number of children that follow it. Cell format 0 is the
// default, top-aligned with wrapping. Cell format 1 uses bold font 1, and worksheet gives it to
// header cells through s="1".
std::string styles() {
  std::string x(kXmlHead);
  x += "<styleSheet xmlns=\"" + std::string(kMainNs) + "\">";
  x += "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
       "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>";
  x += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
  x += "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>";
  x += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  x += "<cellXfs count=\"2\">"
       "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
       "<alignment vertical=\"top\" wrapText=\"1\"/></xf>"
       "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>";
  x += "</styleSheet>";
  return x;
}

std::string worksheet(const Sheet& sheet) {
  std::string x(kXmlHead);
  x += "<worksheet xmlns=\"" + std::string(kMainNs) + "\">";
  // Freezes the pane below row 1, so the header row stays in view while the rows under it scroll.
  x += "<sheetViews><sheetView workbookViewId=\"0\">"
       "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
       "</sheetView></sheetViews>";
  // Column i gets widths[i] characters, each through its own one-column col element. With no
  // widths, the cols element is left out altogether.
  if (!sheet.widths.empty()) {
    x += "<cols>";
    for (std::size_t i = 0; i < sheet.widths.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      x += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + formatNumber(sheet.widths[i]) + "\" customWidth=\"1\"/>";
    }
    x += "</cols>";
  }
  x += "<sheetData>";
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const std::string rowNumber = std::to_string(r + 1);
    x += "<row r=\"" + rowNumber + "\">";
    // Only row 0 gets the bold style 1; every later row uses the default format 0.
    const char* style = r == 0 ? " s=\"1\"" : "";
    for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
      const SheetCell& cell = sheet.rows[r][c];
      // The reference is the column letters plus the 1-based row, e.g. column index 27 in row 3
      // gives "AB3".
      const std::string ref = columnLetters(c) + rowNumber;
      // A finite number takes precedence over the text. A NaN or infinity falls back to the text.
      // A cell with neither gets no c element, so that position stays blank.
      if (cell.number && std::isfinite(*cell.number)) {
        x += "<c r=\"" + ref + "\"" + style + "><v>" + formatNumber(*cell.number) + "</v></c>";
      } else if (!cell.text.empty()) {
        // Text is written inline rather than into a shared-strings table, so the package needs no
        // sharedStrings part. xml:space="preserve" keeps leading and trailing spaces.
        x += "<c r=\"" + ref + "\"" + style + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xmlText(cell.text) +
             "</t></is></c>";
      }
    }
    x += "</row>";
  }
  x += "</sheetData></worksheet>";
  return x;
}

}  // namespace

std::uint32_t crc32(std::string_view data) {
  std::uint32_t c = 0xFFFFFFFFu;
  // The low byte of the running value, XORed with the input byte, indexes the table; the value
  // then shifts right by 8 and is XORed with that table entry.
  for (unsigned char byte : data) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  // Both the start value and the final XOR are all ones, as ZIP's CRC-32 uses them.
  return c ^ 0xFFFFFFFFu;
}

// Each entry is written as a local header, its name and its raw data. The matching central
// directory record is built in a separate string and appended after all the data, followed by the
// end record. The input order becomes the archive order.
std::string writeStoredZip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string directory;
  for (const ZipEntry& e : entries) {
    const std::uint32_t crc = crc32(e.data);
    const auto size = static_cast<std::uint32_t>(e.data.size());
    // The offset is taken before the local header is written, because the directory record must
    // point at the header's first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Local header: version 20, UTF-8 names (flag 0x0800), stored, no date.
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0x0800);
    // Method 0 means stored, followed by a modification time and date of zero.
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    // The compressed and uncompressed sizes are equal because the data is stored as is.
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    // There is no extra field, so the data starts right after the name.
    put16(out, 0);
    out += e.name;
    out += e.data;

    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by
    put16(directory, 20);  // needed
    put16(directory, 0x0800);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    // This is where the entry's local header starts, counted from the beginning of the archive.
    put32(directory, offset);
    directory += e.name;
  }
  // The directory starts right where the last entry's data ends.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // The end record holds disk numbers 0, then the entry count on this disk and in total, the
  // directory size and offset, and an empty comment.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

std::string sheetName(std::string_view name, std::string_view fallback) {
  std::string replaced;
  for (char c : name) {
    const bool forbidden = c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']';
    // Each replacement is byte for byte, so the length in bytes is unchanged before the cut.
    replaced.push_back(forbidden ? ' ' : c);
  }
  // At most 31 characters (code points, never a split UTF-8 sequence).
  std::size_t cut = 0;
  int count = 0;
  // Each step moves past one lead byte and any continuation bytes (10xxxxxx) after it. For
  // "Küche", count reaches 5 at a cut of 6 bytes.
  while (cut < replaced.size() && count < 31) {
    ++cut;
    while (cut < replaced.size() && (static_cast<unsigned char>(replaced[cut]) & 0xC0) == 0x80) ++cut;
    ++count;
  }
  replaced.resize(cut);
  // Trimming comes after the cut, so the result can be shorter than 31. A name made only of
  // forbidden characters, such as "[?]", turns into spaces and returns fallback.
  const auto first = replaced.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return std::string(fallback);
  const auto last = replaced.find_last_not_of(" \t\n\r");
  return replaced.substr(first, last - first + 1);
}

std::string columnLetters(std::size_t column) {
  std::string letters;
  // The letters form bijective base 26 on a 1-based n. Subtracting 1 before each step is what
  // makes AA follow Z. For column 27: n=28 gives rem 1 ('B') and then n=1; rem 0 gives 'A' and
  // then n=0, so the result is "AB".
  std::size_t n = column + 1;
  while (n > 0) {
    const std::size_t rem = (n - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + rem));
    n = (n - 1) / 26;
  }
  return letters;
}

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // XML 1.0 allows no control characters below 0x20 except tab, LF and CR, so the others are
    // dropped. Bytes 0x80 and above pass through, which keeps UTF-8 intact.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == 0x7F) continue;
    // The apostrophe is left as is; within this file the output only goes into element text or
    // double-quoted attributes.
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(ch);
    }
  }
  return out;
}

std::string writeXlsx(const std::vector<Sheet>& sheets) {
  std::vector<ZipEntry> entries;
  // Worksheet entries are numbered from 1, matching contentTypes, workbook and workbookRels. The
  // order of push_back calls is the order of entries in the archive.
  entries.push_back({"[Content_Types].xml", contentTypes(sheets.size())});
  entries.push_back({"_rels/.rels", packageRels()});
  entries.push_back({"xl/workbook.xml", workbook(sheets)});
  entries.push_back({"xl/_rels/workbook.xml.rels", workbookRels(sheets.size())});
  entries.push_back({"xl/styles.xml", styles()});
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    entries.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", worksheet(sheets[i])});
  }
  return writeStoredZip(entries);
}

}  // namespace tarvel::outputs
