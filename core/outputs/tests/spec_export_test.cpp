// Exports of the parts list: golden CSV files in English and Ukrainian and the device rows, the CSV
// rules, the clipboard text, and the pieces of the XLSX writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "outputs/spec_export.h"
#include "outputs/tests/output_fixtures.h"

namespace tarvel::outputs {
namespace {

using editing::testing::board;
using editing::testing::Board;
using testing::builtinDevice;
using testing::messagesIn;

// A small flat: grid → RCD → three breakers (two on a comb), three circuits, a battery, own prices.
Document goldenFlat() {
  // Edits the builder's document in place through mutableDoc. The fixture calls below and the
  // final b.doc() all work on this one document.
  Board b = testing::rcdGroupBoard(12);
  Document& d = b.mutableDoc();
  // The colon, quotes and slash test escaping in the CSV and clean-up in file names. The clipboard
  // title keeps the name unchanged.
  d.meta.name = "Flat 12: \"A/B\"";
  d.panel.rails[0].name = "Rail 1";
  d.panel.rails[0].devices.push_back(builtinDevice("x1", "blank.1m", 5));
  d.panel.rails[0].devices[3].sticker = Sticker{};
  d.panel.rails[0].devices[3].sticker->tag = "=BEDROOM";
  d.panel.rails[0].devices[2].group = "2";
  b.fixture("out1", "outlet", "l1")
      .fixture("out2", "outlet", "l1")
      .appliance("kettle-1", "out1")
      .fixture("lt1", "light", "l2")
      .fixture("out3", "outlet", "l3");
  // The semicolon in the name needs quoting only in the Ukrainian CSV, where the semicolon is the
  // separator.
  d.lines[0].name = "Kitchen; sockets";
  d.lines[0].cable.lengthM = 12.5;
  d.lines[1].name = "Lights";
  d.lines[1].cable.cores = 3;
  d.lines[1].cable.crossSectionMm2 = 1.5;
  d.lines[2].name = "Bedroom";
  // A zero length is left out of the cable quantity and is reported as a remark instead.
  d.lines[2].cable.lengthM = 0;
  SourceSpec battery;
  battery.voltageV = 48;
  battery.capacityAh = 100;
  d.sources.push_back(testing::catalogSource("bat1", "battery", "battery.lfp.48v.100ah", battery));
  // Own prices are keyed by spec-line keys, so the lines are computed first. Only two lines get a
  // price here, the RCD and the 2.5 mm² cable, which gives the priced count of 2 checked later.
  const std::vector<SpecLine> lines = specLines(d);
  d.meta.specPrices = Keyed<double>{};
  for (const SpecLine& line : lines) {
    if (line.section == SpecSection::Devices && line.item["device"]["kind"] == "rcd") d.meta.specPrices->push_back({line.key, 1234.5});
    if (line.section == SpecSection::Cables && line.item["crossSectionMm2"] == 2.5) d.meta.specPrices->push_back({line.key, 30});
  }
  return b.doc();
}

// TARVEL_SOURCE_ROOT points into the source tree, so an update run rewrites the stored files
// there.
std::string goldenPath(const std::string& name) {
  return std::string(TARVEL_SOURCE_ROOT) + "/core/outputs/tests/golden/" + name;
}

// Compares with the stored file; TARVEL_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = goldenPath(name);
  // Only the presence of the variable is checked, so any value, even "0", switches to rewriting. A
  // rewrite returns without comparing, so that run always passes.
  if (std::getenv("TARVEL_UPDATE_GOLDEN")) {
    // Binary mode keeps the CRLF row endings and other bytes unchanged on every platform.
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // ASSERT_TRUE returns only from this helper, so the calling test goes on to its next golden
  // file.
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << name;
}

TEST(SpecExport, GoldenCsvInEnglishAndUkrainian) {
  const Document d = goldenFlat();
  // Each locale has its own pair of golden files. The separator and decimal mark differ as shown
  // in CsvRules.
  for (const char* locale : {"en", "uk"}) {
    const i18n::Messages& m = messagesIn(locale);
    const SpecView view = buildSpecView(d, builtinCatalog(), m);
    expectGolden(std::string("purchase.") + locale + ".csv", sheetCsv(purchaseSheet(view, m), m));
    // The JSON list chooses which device columns appear and in what order.
    expectGolden(std::string("devices.") + locale + ".csv",
                 sheetCsv(devicesSheet(view, readDeviceColumns(R"(["n","group","designation","rating","tag","text","lines","cable","phases"])"), m), m));
  }
}

TEST(SpecExport, GoldenDeviceRows) {
  const i18n::Messages& m = messagesIn("en");
  const SpecView view = buildSpecView(goldenFlat(), builtinCatalog(), m);
  // Indented by 2, with a trailing newline, so the stored file ends the way text files usually do.
  expectGolden("device_rows.json", writeJson(specViewJson(view, m)["devices"], 2) + "\n");
}

TEST(SpecExport, CsvRules) {
  const i18n::Messages& en = messagesIn("en");
  const i18n::Messages& uk = messagesIn("uk");
  Sheet sheet;
  // The first row needs quoting, the first cells of the second and third rows start with formula
  // characters, and one cell is numeric.
  sheet.rows = {{SheetCell{"a,b"}, SheetCell{"say \"hi\""}, SheetCell{"two\nlines"}},
                {SheetCell{"=SUM(A1)"}, SheetCell{"-1"}, SheetCell{"", 1234.5, 2, 2}},
                {SheetCell{"@x"}, SheetCell{"+1"}, SheetCell{"a;b"}}};
  // In English, cells with commas, quotes or newlines are quoted and inner quotes are doubled. A
  // leading =, -, @ or + gets an apostrophe. Rows end in CRLF, and "a;b" needs no quotes.
  EXPECT_EQ(sheetCsv(sheet, en),
            "\xEF\xBB\xBF\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n'=SUM(A1),'-1,1234.50\r\n'@x,'+1,a;b\r\n");
  // The literal is split after the escapes because "a" is a hex digit: without the split, the last
  // \x escape would swallow it. In Ukrainian, the semicolon separator leaves "a,b" bare, quotes
  // "a;b", and prints 1234,50.
  EXPECT_EQ(sheetCsv(sheet, uk),
            "\xEF\xBB\xBF" "a,b;\"say \"\"hi\"\"\";\"two\nlines\"\r\n'=SUM(A1);'-1;1234,50\r\n'@x;'+1;\"a;b\"\r\n");
}

TEST(SpecExport, ClipboardTextAndTotals) {
  const i18n::Messages& en = messagesIn("en");
  const Document d = goldenFlat();
  const SpecView view = buildSpecView(d, builtinCatalog(), en);
  EXPECT_EQ(view.totals.priced, 2);
  // Only two lines carry a price; every other item is counted as unpriced.
  EXPECT_EQ(view.totals.amount, 1609.5);  // 1234.50 + 12.5 m × 30
  const std::string text = specText(view, d.meta.name, en);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Parts list: Flat 12: \"A/B\"");
  // Money shows with a currency prefix, a non-breaking space, a thousands comma and two decimals.
  EXPECT_NE(text.find("\nRCD 2P 40 A, 30 mA — 1 pcs × UAH\u00a01,234.50 = UAH\u00a01,234.50\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCopper cable 3×2.5 mm² — 12.5 m × UAH\u00a030.00 = UAH\u00a0375.00 (1\u00a0circuit with no length, not counted)"),
            std::string::npos)
      << text;
  // The last line is the total, plus the count of items without a price.
  const std::string last = text.substr(text.rfind('\n') + 1);
  EXPECT_EQ(last, "Total: UAH\u00a01,609.50 (12\u00a0items without a price)");
}

TEST(SpecExport, EmptyOnlyWithoutDevicesCircuitsAndBusbars) {
  const i18n::Messages& en = messagesIn("en");
  Document d = board().rail("r1", 12).doc();
  // A fresh board is still not empty, because its default busbars count as parts.
  EXPECT_FALSE(buildSpecView(d, builtinCatalog(), en).empty) << "the new project's N and PE bars are parts";
  d.panel.busbars.clear();
  const SpecView view = buildSpecView(d, builtinCatalog(), en);
  EXPECT_TRUE(view.empty);
  EXPECT_TRUE(view.devices.empty());
  // An empty view also sets the noDevices flag in the JSON.
  EXPECT_EQ(specViewJson(view, en)["noDevices"], true);
}

TEST(SpecExport, PriceHintsNameTheShopAndDate) {
  SpecLine line;
  line.unit = "m";
  // With no priceSource, the hint speaks of an own price per the line's unit.
  EXPECT_EQ(specPriceHint(line, messagesIn("en")),
            "Your own price per m overrides the catalog price. Clear it to bring the catalog price back.");
  line.priceSource = "catalog";
  line.offer = Json{{"shop", "Shop"}, {"updated_at", "2026-03-05T10:00:00Z"}, {"price", 10}};
  // A catalog price names the offer's shop and its update time, shown as day/month/year.
  EXPECT_EQ(specPriceHint(line, messagesIn("en")),
            "Catalog price: Shop, updated 05/03/2026. Type your own to override it.");
}

TEST(SpecExport, BuyLinksCarryTheirOrigin) {
  struct Case {
    Json offer;
    const char* url;
  };
  // from=spec is added with "?" when there is no query and "&" when there is one. It goes before
  // any fragment, and a bare trailing "?" is reused. shop_url is used when url is absent. Any
  // other offer yields an empty string.
  for (const Case& c : {Case{Json{{"url", "https://shop.example/p/1"}}, "https://shop.example/p/1?from=spec"},
                        Case{Json{{"url", "https://shop.example/p?id=1#buy"}}, "https://shop.example/p?id=1&from=spec#buy"},
                        Case{Json{{"shop_url", "http://shop.example/p?"}}, "http://shop.example/p?from=spec"},
                        // Only web addresses: a script or a relative path is no link.
                        Case{Json{{"url", "javascript:alert(1)"}}, ""}, Case{Json{{"url", "/p/1"}}, ""},
                        Case{Json::object(), ""}, Case{Json(nullptr), ""}}) {
    EXPECT_EQ(specBuyUrl(c.offer), c.url) << c.offer.dump();
  }
}

TEST(SpecExport, FileNamesAndSheetNames) {
  const i18n::Messages& en = messagesIn("en");
  // The colon, quotes and slash each become a space, so spaces pile up before the dash. An empty
  // name falls back to "tarvel".
  EXPECT_EQ(specFileName("Flat 12: \"A/B\"", en), "Flat 12   A B  — parts list");
  EXPECT_EQ(specFileName("", en), "tarvel — parts list");
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Panel: A/B", "Panel  A B"},
      {"[*]", "Sheet 2"},
      {"  trimmed  ", "trimmed"},
      {"An extremely long sheet name that goes on", "An extremely long sheet name th"},
      {"Щит: дуже довга назва аркуша для перевірки", "Щит  дуже довга назва аркуша дл"},
  };
  // Forbidden characters become spaces and the result is trimmed. When nothing is left, as with
  // "[*]", the fallback is used. Names are cut to 31 characters, counted as characters rather than
  // bytes, so the Cyrillic name is not split inside a letter.
  for (const auto& c : cases) EXPECT_EQ(sheetName(c.name, "Sheet 2"), c.expected) << c.name;
}

TEST(XlsxWriter, Pieces) {
  // This is the standard CRC-32 check value for "123456789", and an empty input gives 0.
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  const struct {
    std::size_t column;
    const char* letters;
  } columns[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& c : columns) EXPECT_EQ(columnLetters(c.column), c.letters);
  // Markup characters become entities, and the control bytes 0x01 and 0x1f are dropped. Tab,
  // newline and carriage return are kept.
  EXPECT_EQ(xmlText("a&b<c>\"d\"\x01\x1f\te\nf\r"), "a&amp;b&lt;c&gt;&quot;d&quot;\te\nf\r");
}

TEST(XlsxWriter, StoredZipLayout) {
  const std::string zip = writeStoredZip({{"a.txt", "hello"}, {"dir/b.xml", "<x/>"}});
  // Local header of the first entry: signature, version 20, UTF-8 flag, stored, zero date.
  EXPECT_EQ(zip.substr(0, 14), std::string("PK\x03\x04\x14\x00\x00\x08\x00\x00\x00\x00\x00\x00", 14));
  // The end record counts two entries.
  const std::string end = zip.substr(zip.size() - 22);
  // The end record is taken as the last 22 bytes, which holds only while the archive has no
  // comment.
  EXPECT_EQ(end.substr(0, 4), "PK\x05\x06");
  // Offsets 8 and 10 are the low bytes of the entry count on this disk and of the total entry
  // count.
  EXPECT_EQ(static_cast<unsigned char>(end[8]), 2);
  EXPECT_EQ(static_cast<unsigned char>(end[10]), 2);
}

}  // namespace
}  // namespace tarvel::outputs
