// The reader's refusals: one row per check, each starting from the realistic board fixture and
// changing one thing, with the issue code and parameters the reader must report.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document/read_document.h"
#include "document/write_document.h"
#include "document_builder.h"

namespace tarvel {
namespace {

using testing::board;
using testing::fixtureJson;
using testing::setAt;

// Parameters compared as values: key order does not matter, 1 equals 1.0.
::testing::AssertionResult sameParams(const Json& actual, const std::string& expected) {
  // Dumping actual to text and parsing both sides with nlohmann::json puts them in one type, whose
  // equality then decides the comparison.
  const auto a = nlohmann::json::parse(actual.dump());
  const auto e = nlohmann::json::parse(expected);
  if (a == e) return ::testing::AssertionSuccess();
  // Both dumps go into the failure message so the differing parameter can be read off.
  return ::testing::AssertionFailure() << "params " << a.dump() << ", expected " << e.dump();
}

// One change to the fixture, applied through setAt.
struct Edit {
  const char* where;  // address (see document_builder.h)
  const char* value;  // JSON text; nullptr removes the field
};

// One refusal row. name goes to SCOPED_TRACE, edits are applied in list order, code is the
// expected issue code, and params is JSON text compared through sameParams.
struct Refusal {
  const char* name;
  // Edits apply in order on the same copy, so a row can break two things and check which one the
  // reader reports first.
  std::vector<Edit> edits;
  const char* code;
  const char* params;
};

// Concatenates n copies of s, so n of zero or less gives an empty string. s is copied byte by
// byte, so repeat of a two-byte letter 40 times gives 80 bytes.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// JSON array text holding n copies of element, comma-separated. listOf(0, x) is [] and listOf(2,
// "\"N\"") is ["N","N"].
std::string listOf(int n, const std::string& element) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + element;
  return out + "]";
}

// The exact values text the reader reports for an unknown device kind. It is compared as a whole
// string, so the order, the commas and the spaces must all match the reader's list.
const std::string kAllKinds =
    "breaker, fuse, isolator, rcd, rcbo, afdd, spd, changeover, voltage_relay, phase_relay, phase_selector, "
    "current_relay, time_relay, meter, current_transformer, indicator, contactor, intermediate_relay, plc, "
    "power_supply, thermal_relay, socket, blank, terminal_block";
// The colour list as the reader reports it. The #rrggbb entry stands for hex colours, and the
// capital-hex row shows that #ABCDEF is refused.
const std::string kColours =
    "brown, black, grey, blue, yellow-green, red, yellow, green, white, orange, violet, pink, light-blue, #rrggbb";

// Kept alive for the rows that point into them.
const std::string kLabel41 = "\"" + repeat("a", 41) + "\"";
// Each of these strings is one over the limit its row expects: label 41 against 40, tag 25 against
// 24, name 61 against 60, icon 33 against 32, group 9 against 8.
const std::string kTag25 = "\"" + repeat("t", 25) + "\"";
const std::string kName61 = "\"" + repeat("n", 61) + "\"";
const std::string kIcon33 = "\"" + repeat("i", 33) + "\"";
const std::string kGroup9 = "\"ABCDEFGHI\"";
// 201 valid windows against a maximum of 200, so only the count can fail.
const std::string kWindows201 = listOf(201, R"({"fromS":0,"toS":1})");
// 5001 valid events against a maximum of 5000.
const std::string kEvents5001 = listOf(5001, R"({"atS":0,"type":"note","target":"x"})");
// The lambda runs once during static initialisation. It copies the fixture's first variant 51
// times with ids v1 to v51, so every entry is valid and distinct and only the maximum of 50 is
// crossed.
const std::string kVariants51 = [] {
  const Json inner = fixtureJson("board.tarvel.json")["variants"][0];
  std::string out = "[";
  for (int i = 0; i < 51; ++i) {
    Json v = inner;
    v["id"] = "v" + std::to_string(i + 1);
    out += (i ? "," : "") + v.dump();
  }
  return out + "]";
}();
// 13 conductors against a maximum of 12.
const std::string kConductors13 = listOf(13, "\"N\"");
// 40 letters of two UTF-8 bytes each. The accepted row with this label shows the 40 limit counts
// characters, not bytes.
const std::string kStringOf40Cyrillic = "\"" + repeat("щ", 40) + "\"";
// Index 4 on rail 0 is where qf1 sits in the fixture, as in the other qf1 rows.
const std::string kUnknownKind =
    R"({"path":"panel.rails[0].devices[4].spec.kind","values":")" + kAllKinds + R"(","got":"relay"})";
const std::string kPurpleWire = R"({"path":"wires[0].color","values":")" + kColours + R"(","got":"purple"})";
const std::string kCapitalWire = R"({"path":"wires[0].color","values":")" + kColours + R"(","got":"#ABCDEF"})";

// The table is a function-local static, built once on first use. Several rows store c_str()
// pointers into the namespace-scope strings above, which live for the whole program, so those
// pointers stay valid for every test.
const std::vector<Refusal>& refusals() {
  // The rows show how values are reported. A version that is absent is reported as undefined, a
  // list as its elements joined by commas with null left empty, and an object as [object Object].
  // A meta name that is not text, a non-list icons field, and absent or non-list top-level lists
  // all report missing. A label that is not text reports stringMax. Params paths use dotted,
  // indexed form, while the edits use pointers or kind:id addresses.
  static const std::vector<Refusal> rows = {
      // schemaVersion and meta
      {"version 2", {{"/schemaVersion", "2"}}, "version", R"({"got":"2","expected":1})"},
      {"version absent", {{"/schemaVersion", nullptr}}, "version", R"({"got":"undefined","expected":1})"},
      {"version as text", {{"/schemaVersion", "\"1\""}}, "version", R"({"got":"1","expected":1})"},
      {"version list", {{"/schemaVersion", "[1,null,[2,3]]"}}, "version", R"({"got":"1,,2,3","expected":1})"},
      {"version object", {{"/schemaVersion", "{}"}}, "version", R"({"got":"[object Object]","expected":1})"},
      {"version null", {{"/schemaVersion", "null"}}, "version", R"({"got":"null","expected":1})"},
      {"meta absent", {{"/meta", nullptr}}, "missing", R"({"path":"meta.name"})"},
      {"meta a list", {{"/meta", "[]"}}, "missing", R"({"path":"meta.name"})"},
      {"meta name a number", {{"/meta/name", "5"}}, "missing", R"({"path":"meta.name"})"},
      {"voltage zero", {{"/meta/nominalVoltageV", "0"}}, "above", R"({"path":"meta.nominalVoltageV","min":0})"},
      {"voltage as text", {{"/meta/nominalVoltageV", "\"230\""}}, "number", R"({"path":"meta.nominalVoltageV"})"},
      {"phase system", {{"/meta/phaseSystem", "\"two\""}}, "oneOf",
       R"({"path":"meta.phaseSystem","values":"single, three","got":"two"})"},
      {"phases not a record", {{"/meta/phases", "\"x\""}}, "object", R"({"path":"meta.phases"})"},
      {"phase colours", {{"/meta/phases/colors", "\"new\""}}, "oneOf",
       R"({"path":"meta.phases.colors","values":"modern, legacy","got":"new"})"},
      {"phase names", {{"/meta/phases/names", "\"XYZ\""}}, "oneOf",
       R"({"path":"meta.phases.names","values":"L, ABC, АБВ","got":"XYZ"})"},
      {"spec prices a list", {{"/meta/specPrices", "[]"}}, "object", R"({"path":"meta.specPrices"})"},
      {"negative price", {{"/meta/specPrices/rcd.2p-40-30", "-1"}}, "min",
       R"({"path":"meta.specPrices.rcd.2p-40-30","min":0})"},
      // panel, sources, rails
      {"panel absent", {{"/panel", nullptr}}, "missing", R"({"path":"panel.rails"})"},
      {"rails not a list", {{"/panel/rails", "{}"}}, "missing", R"({"path":"panel.rails"})"},
      {"sources not a list", {{"/sources", "{}"}}, "missing", R"({"path":"sources"})"},
      {"rails checked before sources' entries", {{"/sources/0", "5"}, {"rail:r1/modules", "0"}}, "min",
       R"({"path":"panel.rails[0].modules","min":1})"},
      {"rail not a record", {{"/panel/rails/1", "[]"}}, "badRail", "{}"},
      {"rail id a number", {{"rail:r2/id", "2"}}, "badRail", "{}"},
      {"rail modules 0", {{"rail:r1/modules", "0"}}, "min", R"({"path":"panel.rails[0].modules","min":1})"},
      {"rail modules 201", {{"rail:r1/modules", "201"}}, "max", R"({"path":"panel.rails[0].modules","max":200})"},
      {"rail modules fractional", {{"rail:r1/modules", "17.5"}}, "integer", R"({"path":"panel.rails[0].modules"})"},
      {"rail ids repeat", {{"rail:r2/id", "\"r1\""}}, "duplicateId", R"({"id":"r1","prev":"rail","what":"rail"})"},
      {"rail id reserved", {{"rail:r1/id", "\"__proto__\""}}, "reservedId", R"({"id":"__proto__","what":"rail"})"},
      {"rail panelId empty", {{"rail:r3/panelId", "\"\""}}, "nonEmptyString", R"({"path":"panel.rails[2].panelId"})"},
      {"rail stickers not a record", {{"rail:r2/stickers", "1"}}, "object", R"({"path":"panel.rails[1].stickers"})"},
      {"sticker height", {{"rail:r2/stickers/heightMm", "4"}}, "min", R"({"path":"panel.rails[1].stickers.heightMm","min":5})"},
      {"text scale", {{"rail:r2/stickers/textScale", "3.5"}}, "max", R"({"path":"panel.rails[1].stickers.textScale","max":3})"},
      {"icon scale", {{"rail:r2/stickers/iconScale", "0.2"}}, "min", R"({"path":"panel.rails[1].stickers.iconScale","min":0.3})"},
      {"sticker font", {{"rail:r2/stickers/font", "\"comic\""}}, "oneOf",
       R"({"path":"panel.rails[1].stickers.font","values":"sans, narrow, serif, mono","got":"comic"})"},
      {"scheme gap", {{"rail:r2/schemeGap", "601"}}, "max", R"({"path":"panel.rails[1].schemeGap","max":600})"},
      {"devices absent", {{"rail:r1/devices", nullptr}}, "missing", R"({"path":"panel.rails[0].devices"})"},
      // devices
      {"device not a record", {{"/panel/rails/0/devices/1", "\"qf\""}}, "object", R"({"path":"panel.rails[0].devices[1]"})"},
      {"device id empty", {{"device:qf1/id", "\"\""}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[4].id"})"},
      {"device id reserved", {{"device:qf1/id", "\"constructor\""}}, "reservedId", R"({"id":"constructor","what":"device"})"},
      {"device ids repeat", {{"device:qf2/id", "\"qf1\""}}, "duplicateId", R"({"id":"qf1","prev":"device","what":"device"})"},
      {"catalogRef absent", {{"device:qf1/catalogRef", nullptr}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[4].catalogRef"})"},
      {"label too long", {{"device:qf1/label", kLabel41.c_str()}}, "stringMax", R"({"path":"panel.rails[0].devices[4].label","max":40})"},
      {"label not text", {{"device:qf1/label", "7"}}, "stringMax", R"({"path":"panel.rails[0].devices[4].label","max":40})"},
      {"sticker not a record", {{"device:qf1/sticker", "\"x\""}}, "object", R"({"path":"panel.rails[0].devices[4].sticker"})"},
      {"sticker tag too long", {{"device:qf1/sticker/tag", kTag25.c_str()}}, "stringMax",
       R"({"path":"panel.rails[0].devices[4].sticker.tag","max":24})"},
      {"sticker colour", {{"device:qf1/sticker/background", "\"purple\""}}, "oneOf",
       R"({"path":"panel.rails[0].devices[4].sticker.background","values":"red, orange, yellow, green, teal, blue, violet, pink, brown, grey, black","got":"purple"})"},
      {"five icons", {{"device:qf1/sticker/icons", R"(["a","b","c","d","e"])"}}, "icons",
       R"({"path":"panel.rails[0].devices[4].sticker.icons","max":4})"},
      {"empty icon name", {{"device:qf1/sticker/icons", R"(["a",""])"}}, "icons",
       R"({"path":"panel.rails[0].devices[4].sticker.icons","max":4})"},
      {"icons not a list", {{"device:qf1/sticker/icons", "\"a\""}}, "missing", R"({"path":"panel.rails[0].devices[4].sticker.icons"})"},
      {"group too long", {{"device:qf1/group", kGroup9.c_str()}}, "stringMax", R"({"path":"panel.rails[0].devices[4].group","max":8})"},
      {"feed top", {{"device:qfd1/feed", "\"top\""}}, "oneOf",
       R"({"path":"panel.rails[0].devices[5].feed","values":"bottom","got":"top"})"},
      {"phase order repeats", {{"device:qf2/phaseOrder", R"(["L1","L1","L2"])"}}, "oneOf",
       R"({"path":"panel.rails[2].devices[6].phaseOrder","values":"L1, L2, L3 each once","got":"[\"L1\",\"L1\",\"L2\"]"})"},
      {"phase order short", {{"device:qf2/phaseOrder", R"(["L1","L2"])"}}, "oneOf",
       R"({"path":"panel.rails[2].devices[6].phaseOrder","values":"L1, L2, L3 each once","got":"[\"L1\",\"L2\"]"})"},
      {"position as text", {{"device:qf1/position", "\"9\""}}, "number", R"({"path":"panel.rails[0].devices[4].position"})"},
      {"state empty", {{"device:qf1/state", "\"\""}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[4].state"})"},
      {"spec absent", {{"device:qf1/spec", nullptr}}, "object", R"({"path":"panel.rails[0].devices[4].spec"})"},
      {"unknown kind", {{"device:qf1/spec/kind", "\"relay\""}}, "oneOf",
       kUnknownKind.c_str()},
      {"rating absent", {{"device:qf1/spec/ratedA", nullptr}}, "number", R"({"path":"panel.rails[0].devices[4].spec.ratedA"})"},
      {"rating zero", {{"device:qf1/spec/ratedA", "0"}}, "above", R"({"path":"panel.rails[0].devices[4].spec.ratedA","min":0})"},
      {"width 25", {{"device:qf1/spec/widthModules", "25"}}, "max", R"({"path":"panel.rails[0].devices[4].spec.widthModules","max":24})"},
      {"width 0", {{"device:qf1/spec/widthModules", "0"}}, "above", R"({"path":"panel.rails[0].devices[4].spec.widthModules","min":0})"},
      // per kind
      {"breaker poles", {{"device:qf1/spec/poles", nullptr}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[4].spec.poles"})"},
      {"breaker curve", {{"device:qf1/spec/curve", "\"\""}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[4].spec.curve"})"},
      {"motor not a record", {{"device:qf2/spec/motor", "6"}}, "object", R"({"path":"panel.rails[2].devices[6].spec.motor"})"},
      {"motor min 0", {{"device:qf2/spec/motor/minA", "0"}}, "above", R"({"path":"panel.rails[2].devices[6].spec.motor.minA","min":0})"},
      {"motor max below min", {{"device:qf2/spec/motor/maxA", "6"}}, "min", R"({"path":"panel.rails[2].devices[6].spec.motor.maxA","min":6.3})"},
      {"fuse poles", {{"device:fu1/spec/poles", nullptr}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[7].spec.poles"})"},
      {"isolator poles", {{"device:qs1/spec/poles", "2"}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[0].spec.poles"})"},
      {"rcd residual", {{"device:rcd1/spec/residualMa", "0"}}, "above", R"({"path":"panel.rails[0].devices[3].spec.residualMa","min":0})"},
      {"rcbo curve", {{"device:qfd1/spec/curve", nullptr}}, "nonEmptyString", R"({"path":"panel.rails[0].devices[5].spec.curve"})"},
      {"rcbo residual", {{"device:qfd1/spec/residualMa", nullptr}}, "number", R"({"path":"panel.rails[0].devices[5].spec.residualMa"})"},
      {"afdd residual", {{"device:qfa1/spec/residualMa", "-30"}}, "above", R"({"path":"panel.rails[0].devices[6].spec.residualMa","min":0})"},
      {"spd Imax", {{"device:fv1/spec/maxKa", "0"}}, "above", R"({"path":"panel.rails[0].devices[1].spec.maxKa","min":0})"},
      {"spd class", {{"device:fv1/spec/testClass", "\"T3\""}}, "either",
       R"({"path":"panel.rails[0].devices[1].spec.testClass","a":"T1+T2","b":"T2"})"},
      {"transfer not a record", {{"device:sw1/spec/automatic", "true"}}, "object", R"({"path":"panel.rails[1].devices[0].spec.automatic"})"},
      {"transfer voltage", {{"device:sw1/spec/automatic/uMinV", "-1"}}, "min", R"({"path":"panel.rails[1].devices[0].spec.automatic.uMinV","min":0})"},
      {"transfer generator", {{"device:sw1/spec/automatic/startGenerator", "\"\""}}, "nonEmptyString",
       R"({"path":"panel.rails[1].devices[0].spec.automatic.startGenerator"})"},
      {"voltage relay phases", {{"device:kv1/spec/phases", "2"}}, "either", R"({"path":"panel.rails[0].devices[2].spec.phases","a":"1","b":"3"})"},
      {"voltage relay output", {{"device:kv1/spec/output", "\"relay\""}}, "either",
       R"({"path":"panel.rails[0].devices[2].spec.output","a":"power","b":"contact"})"},
      {"voltage relay neutral", {{"device:kv1/spec/neutral", "\"open\""}}, "either",
       R"({"path":"panel.rails[0].devices[2].spec.neutral","a":"measuring","b":"through"})"},
      {"voltage relay delay", {{"device:kv1/spec/restoreDelayS", nullptr}}, "number", R"({"path":"panel.rails[0].devices[2].spec.restoreDelayS"})"},
      {"phase relay asymmetry", {{"device:kf1/spec/asymmetryV", "0"}}, "above", R"({"path":"panel.rails[1].devices[1].spec.asymmetryV","min":0})"},
      {"phase selector switch delay", {{"device:sa1/spec/switchDelayS", nullptr}}, "number",
       R"({"path":"panel.rails[1].devices[2].spec.switchDelayS"})"},
      {"current relay threshold", {{"device:kc1/spec/thresholdA", "-1"}}, "min", R"({"path":"panel.rails[1].devices[3].spec.thresholdA","min":0})"},
      {"time relay windows absent", {{"device:kt1/spec/windows", nullptr}}, "missing", R"({"path":"panel.rails[1].devices[4].spec.windows"})"},
      {"time relay 201 windows", {{"device:kt1/spec/windows", kWindows201.c_str()}}, "windows",
       R"({"path":"panel.rails[1].devices[4].spec.windows","max":200})"},
      {"time window start", {{"device:kt1/spec/windows/0/fromS", "\"x\""}}, "number",
       R"({"path":"panel.rails[1].devices[4].spec.windows[0].fromS"})"},
      {"time window not a record", {{"device:kt1/spec/windows/0", "3"}}, "object", R"({"path":"panel.rails[1].devices[4].spec.windows[0]"})"},
      {"time window power", {{"device:kt1/spec/windows/0/powerW", "-5"}}, "min",
       R"({"path":"panel.rails[1].devices[4].spec.windows[0].powerW","min":0})"},
      {"contactor coil", {{"device:km1/spec/coilMinV", nullptr}}, "number", R"({"path":"panel.rails[1].devices[8].spec.coilMinV"})"},
      {"relay contacts", {{"device:kl1/spec/contacts", "5"}}, "max", R"({"path":"panel.rails[2].devices[0].spec.contacts","max":4})"},
      {"relay contacts fractional", {{"device:kl1/spec/contacts", "1.5"}}, "integer", R"({"path":"panel.rails[2].devices[0].spec.contacts"})"},
      {"plc inputs", {{"device:a1/spec/inputs", "65"}}, "max", R"({"path":"panel.rails[2].devices[1].spec.inputs","max":64})"},
      {"plc outputs", {{"device:a1/spec/outputs", "0"}}, "min", R"({"path":"panel.rails[2].devices[1].spec.outputs","min":1})"},
      {"plc outputs held on", {{"device:a1/spec/outputs", "2"}}, "max", R"({"path":"panel.rails[2].devices[1].spec.outputsOn","max":2})"},
      {"plc output state", {{"device:a1/spec/outputsOn/1", "\"yes\""}}, "either",
       R"({"path":"panel.rails[2].devices[1].spec.outputsOn[1]","a":"true","b":"false"})"},
      {"power supply watts", {{"device:g1/spec/ratedW", "0"}}, "above", R"({"path":"panel.rails[2].devices[2].spec.ratedW","min":0})"},
      {"thermal range", {{"device:kk1/spec/maxA", "8"}}, "min", R"({"path":"panel.rails[2].devices[3].spec.maxA","min":9})"},
      {"thermal setting", {{"device:kk1/spec/settingA", "0"}}, "above", R"({"path":"panel.rails[2].devices[3].spec.settingA","min":0})"},
      {"block input false", {{"device:xt1/spec/input", "false"}}, "either",
       R"x({"path":"panel.rails[2].devices[4].spec.input","a":"true","b":"(absent)"})x"},
      {"block without conductors", {{"device:xt1/spec/conductors", "[]"}}, "max", R"({"path":"panel.rails[2].devices[4].spec.conductors","max":12})"},
      {"block of 13", {{"device:xt1/spec/conductors", kConductors13.c_str()}}, "max",
       R"({"path":"panel.rails[2].devices[4].spec.conductors","max":12})"},
      {"block conductor", {{"device:xt1/spec/conductors/1", "\"X\""}}, "oneOf",
       R"({"path":"panel.rails[2].devices[4].spec.conductors[1]","values":"L, L1, L2, L3, N, PE, DC+, DC-","got":"X"})"},
      {"distribution outputs", {{"device:xt2/spec/outputs", "17"}}, "max", R"({"path":"panel.rails[2].devices[5].spec.outputs","max":16})"},
      {"distribution of two", {{"device:xt2/spec/conductors", R"(["N","PE"])"}}, "max",
       R"({"path":"panel.rails[2].devices[5].spec.conductors","max":1})"},
      {"distribution input", {{"device:xt2/spec/inputMm2", "0"}}, "above", R"({"path":"panel.rails[2].devices[5].spec.inputMm2","min":0})"},
      {"indicator phases", {{"device:hl1/spec/phases", "2"}}, "either", R"({"path":"panel.rails[1].devices[7].spec.phases","a":"1","b":"3"})"},
      {"meter ct", {{"device:pu1/spec/ct", "\"yes\""}}, "either", R"({"path":"panel.rails[1].devices[5].spec.ct","a":"true","b":"false"})"},
      {"transformer secondary", {{"device:ta1/spec/secondaryA", "2"}}, "either",
       R"({"path":"panel.rails[1].devices[6].spec.secondaryA","a":"1","b":"5"})"},
      // sources
      {"source not a record", {{"/sources/1", "null"}}, "object", R"({"path":"sources[1]"})"},
      {"source type", {{"source:gen1/type", "\"wind\""}}, "oneOf",
       R"({"path":"sources[1].type","values":"grid, power_station, generator, battery, inverter, solar, pv_inverter, stabilizer","got":"wind"})"},
      {"source position", {{"source:gen1/position/x", "\"a\""}}, "number", R"({"path":"sources[1].position.x"})"},
      {"source id of a device", {{"source:gen1/id", "\"qf1\""}}, "duplicateId", R"({"id":"qf1","prev":"device","what":"source"})"},
      {"grid phases", {{"source:grid/phases", "2"}}, "either", R"({"path":"sources[0].phases","a":"1","b":"3"})"},
      {"grid voltage", {{"source:grid/voltageV", "-1"}}, "min", R"({"path":"sources[0].voltageV","min":0})"},
      {"grid available", {{"source:grid/available", "\"yes\""}}, "either", R"({"path":"sources[0].available","a":"true","b":"false"})"},
      {"catalogRef of a source", {{"source:bat1/catalogRef", nullptr}}, "nonEmptyString", R"({"path":"sources[2].catalogRef"})"},
      {"source spec", {{"source:bat1/spec", "[]"}}, "object", R"({"path":"sources[2].spec"})"},
      {"battery capacity", {{"source:bat1/spec/capacityAh", "0"}}, "above", R"({"path":"sources[2].spec.capacityAh","min":0})"},
      {"battery state", {{"source:bat1/state", nullptr}}, "object", R"({"path":"sources[2].state"})"},
      {"battery charge", {{"source:bat1/state/socPercent", nullptr}}, "number", R"({"path":"sources[2].state.socPercent"})"},
      {"inverter bonding", {{"source:inv1/spec/neutralBonded", nullptr}}, "either", R"({"path":"sources[3].spec.neutralBonded","a":"true","b":"false"})"},
      {"inverter efficiency", {{"source:inv1/spec/inverterEfficiency", "1.1"}}, "max", R"({"path":"sources[3].spec.inverterEfficiency","max":1})"},
      {"inverter mode", {{"source:inv1/spec/mode", "\"island\""}}, "oneOf",
       R"({"path":"sources[3].spec.mode","values":"self_consumption, backup, grid_tie","got":"island"})"},
      {"inverter phases", {{"source:inv1/spec/phases", "1"}}, "either", R"x({"path":"sources[3].spec.phases","a":"3","b":"(absent)"})x"},
      {"parallel group", {{"source:inv1/parallel/group", "\"\""}}, "nonEmptyString", R"({"path":"sources[3].parallel.group"})"},
      {"parallel phase", {{"source:inv1/parallel/phase", "\"L4\""}}, "oneOf",
       R"({"path":"sources[3].parallel.phase","values":"L1, L2, L3","got":"L4"})"},
      {"solar panels", {{"source:pv1/spec/panels", "0"}}, "min", R"({"path":"sources[4].spec.panels","min":1})"},
      {"solar sunset", {{"source:pv1/spec/sunsetS", "90000"}}, "max", R"({"path":"sources[4].spec.sunsetS","max":86400})"},
      {"solar clouds", {{"source:pv1/state/cloudPercent", "101"}}, "max", R"({"path":"sources[4].state.cloudPercent","max":100})"},
      {"micro-inverter efficiency", {{"source:mi1/spec/efficiency", "0"}}, "above", R"({"path":"sources[5].spec.efficiency","min":0})"},
      {"micro-inverter socket", {{"source:mi1/fixtureId", "5"}}, "nonEmptyString", R"({"path":"sources[5].fixtureId"})"},
      {"stabilizer regulation", {{"source:avr1/spec/regulation", "\"magic\""}}, "oneOf",
       R"({"path":"sources[6].spec.regulation","values":"relay, triac, servo","got":"magic"})"},
      {"stabilizer phases", {{"source:avr1/spec/phases", "1"}}, "either", R"x({"path":"sources[6].spec.phases","a":"3","b":"(absent)"})x"},
      {"station state", {{"source:eco1/state", "1"}}, "object", R"({"path":"sources[7].state"})"},
      {"station capacity", {{"source:eco1/spec/capacityWh", "0"}}, "above", R"({"path":"sources[7].spec.capacityWh","min":0})"},
      {"generator phases", {{"source:gen1/phases", "2"}}, "either", R"({"path":"sources[1].phases","a":"1","b":"3"})"},
      {"generator running", {{"source:gen1/state/running", "0"}}, "either", R"({"path":"sources[1].state.running","a":"true","b":"false"})"},
      // busbars, wires, lines, fixtures, appliances
      {"busbars not a list", {{"/panel/busbars", "{}"}}, "missing", R"({"path":"panel.busbars"})"},
      {"busbar kind", {{"busbar:nbus/kind", "\"rail\""}}, "oneOf", R"({"path":"panel.busbars[0].kind","values":"comb, bus","got":"rail"})"},
      {"bus pins", {{"busbar:nbus/pins", "65"}}, "max", R"({"path":"panel.busbars[0].pins","max":64})"},
      {"comb terminal without colon", {{"busbar:comb1/terminals/0", "\"qf1\""}}, "terminal", R"({"path":"panel.busbars[2].terminals[0]"})"},
      {"comb terminal ends in colon", {{"busbar:comb1/terminals/1", "\"qfd1:\""}}, "terminal", R"({"path":"panel.busbars[2].terminals[1]"})"},
      {"comb group", {{"busbar:comb1/group", "\"\""}}, "nonEmptyString", R"({"path":"panel.busbars[2].group"})"},
      {"wires not a list", {{"/wires", "{}"}}, "missing", R"({"path":"wires"})"},
      {"wire and device share an id", {{"wire:w1/id", "\"qf1\""}}, "duplicateId", R"({"id":"qf1","prev":"device","what":"wire"})"},
      {"wire from", {{"wire:w1/from", "\":L\""}}, "terminal", R"({"path":"wires[0].from"})"},
      {"wire section", {{"wire:w1/crossSectionMm2", "0"}}, "above", R"({"path":"wires[0].crossSectionMm2","min":0})"},
      {"wire colour name", {{"wire:w1/color", "\"purple\""}}, "oneOf",
       kPurpleWire.c_str()},
      {"wire colour capitals", {{"wire:w1/color", "\"#ABCDEF\""}}, "oneOf",
       kCapitalWire.c_str()},
      {"wire colour empty", {{"wire:w1/color", "\"\""}}, "nonEmptyString", R"({"path":"wires[0].color"})"},
      {"line name", {{"line:l1/name", nullptr}}, "string", R"({"path":"lines[0].name"})"},
      {"line cable", {{"line:l1/cable", nullptr}}, "object", R"({"path":"lines[0].cable"})"},
      {"line cores", {{"line:l1/cable/cores", "6"}}, "max", R"({"path":"lines[0].cable.cores","max":5})"},
      {"line length", {{"line:l1/cable/lengthM", "-1"}}, "min", R"({"path":"lines[0].cable.lengthM","min":0})"},
      {"line feeds", {{"line:l3/feeds", "\"\""}}, "nonEmptyString", R"({"path":"lines[2].feeds"})"},
      {"fixture kind", {{"fixture:out1/kind", "\"lamp\""}}, "oneOf",
       R"({"path":"fixtures[0].kind","values":"outlet, switch, light","got":"lamp"})"},
      {"fixture line", {{"fixture:out1/lineId", nullptr}}, "nonEmptyString", R"({"path":"fixtures[0].lineId"})"},
      {"fixture phases", {{"fixture:out2/phases", "1"}}, "oneOf", R"({"path":"fixtures[1].phases","values":"3","got":"1"})"},
      {"fixture height", {{"fixture:out1/heightCm", "0"}}, "above", R"({"path":"fixtures[0].heightCm","min":0})"},
      {"switch controls", {{"fixture:sw2/controls/0", "5"}}, "id", R"({"path":"fixtures[3].controls[0]"})"},
      {"custom appliance without name", {{"appliance:custom-1/name", nullptr}}, "nonEmptyString", R"({"path":"appliances[4].name"})"},
      {"appliance name too long", {{"appliance:kettle-1/name", kName61.c_str()}}, "stringMax", R"({"path":"appliances[0].name","max":60})"},
      {"appliance icon too long", {{"appliance:custom-1/icon", kIcon33.c_str()}}, "stringMax", R"({"path":"appliances[4].icon","max":32})"},
      {"appliance power factor 0", {{"appliance:kettle-1/powerFactor", "0"}}, "above", R"({"path":"appliances[0].powerFactor","min":0})"},
      {"appliance power factor 1.5", {{"appliance:kettle-1/powerFactor", "1.5"}}, "max", R"({"path":"appliances[0].powerFactor","max":1})"},
      {"appliance inrush", {{"appliance:kettle-1/inrush", nullptr}}, "object", R"({"path":"appliances[0].inrush"})"},
      {"appliance inrush ms", {{"appliance:kettle-1/inrush/ms", "-1"}}, "min", R"({"path":"appliances[0].inrush.ms","min":0})"},
      {"appliance state", {{"appliance:kettle-1/state", "\"standby\""}}, "oneOf",
       R"({"path":"appliances[0].state","values":"on, off","got":"standby"})"},
      {"appliance phases", {{"appliance:heat-pump-1/phases", "2"}}, "oneOf", R"({"path":"appliances[3].phases","values":"3","got":"2"})"},
      {"heating role", {{"appliance:heat-pump-1/heating", "\"sauna\""}}, "oneOf",
       R"({"path":"appliances[3].heating","values":"electric_boiler, heat_pump, backup_heater, gas_boiler, solid_fuel_boiler, circulation_pump, floor_heating, convector","got":"sauna"})"},
      {"profile type", {{"appliance:fridge-1/profile/type", "\"burst\""}}, "oneOf",
       R"({"path":"appliances[1].profile.type","values":"constant, cycle, schedule, ramp","got":"burst"})"},
      {"cycle on time", {{"appliance:fridge-1/profile/onS", nullptr}}, "number", R"({"path":"appliances[1].profile.onS"})"},
      {"schedule windows", {{"appliance:heat-pump-1/profile/windows/1/toS", nullptr}}, "number",
       R"({"path":"appliances[3].profile.windows[1].toS"})"},
      {"ramp peak time", {{"appliance:custom-1/profile/peakS", "-2"}}, "min", R"({"path":"appliances[4].profile.peakS","min":0})"},
      // rooms, scenarios, variants, panels
      {"rooms not a list", {{"/rooms", "\"x\""}}, "missing", R"({"path":"rooms"})"},
      {"room not a record", {{"/rooms/0", "5"}}, "object", R"({"path":"rooms[0]"})"},
      {"room id", {{"room:room1/id", "\"\""}}, "nonEmptyString", R"({"path":"rooms[0].id"})"},
      {"scenarios not a list", {{"/scenarios", "{}"}}, "missing", R"({"path":"scenarios"})"},
      {"scenario name", {{"scenario:sc1/name", "1"}}, "string", R"({"path":"scenarios[0].name"})"},
      {"scenario seed", {{"scenario:sc1/seed", "\"x\""}}, "number", R"({"path":"scenarios[0].seed"})"},
      {"5001 events", {{"scenario:sc1/events", kEvents5001.c_str()}}, "events", R"({"path":"scenarios[0].events","max":5000})"},
      {"event time", {{"scenario:sc1/events/0/atS", "-1"}}, "min", R"({"path":"scenarios[0].events[0].atS","min":0})"},
      {"event target", {{"scenario:sc1/events/0/target", nullptr}}, "nonEmptyString", R"({"path":"scenarios[0].events[0].target"})"},
      {"outage off time", {{"scenario:sc1/events/0/offS", "0.5"}}, "min", R"({"path":"scenarios[0].events[0].offS","min":1})"},
      {"voltage value", {{"scenario:sc1/events/1/value", "\"high\""}}, "number", R"({"path":"scenarios[0].events[1].value"})"},
      {"voltage phase", {{"scenario:sc1/events/1/phase", "\"L4\""}}, "oneOf",
       R"({"path":"scenarios[0].events[1].phase","values":"L1, L2, L3","got":"L4"})"},
      {"clouds above 100", {{"scenario:sc1/events/3/value", "120"}}, "max", R"({"path":"scenarios[0].events[3].value","max":100})"},
      {"variants not a list", {{"/variants", "{}"}}, "missing", R"({"path":"variants"})"},
      {"51 variants", {{"/variants", kVariants51.c_str()}}, "variants", R"({"path":"variants","max":50})"},
      {"variant saved at", {{"variant:v1/savedAt", "0"}}, "string", R"({"path":"variants[0].savedAt"})"},
      {"variant document", {{"variant:v1/document", "[]"}}, "object", R"({"path":"variants[0].document"})"},
      {"panel kind", {{"panel:pn1/kind", "\"other\""}}, "oneOf", R"({"path":"panels[1].kind","values":"main, sub, facade","got":"other"})"},
      {"panel position", {{"panel:pn1/position/y", nullptr}}, "number", R"({"path":"panels[1].position.y"})"},
      {"panel ids repeat", {{"panel:pn1/id", "\"main\""}}, "duplicateId", R"({"id":"main","prev":"panel","what":"panel"})"},
  };
  // In either issues, b of (absent) means the only other accepted state is leaving the field out.
  // For example, a block's input is either true or absent, so false is refused.
  return rows;
}

// Every refusal and acceptance row starts from this fixture. Because it reads with no issue, a
// refusal can only come from the row's own edits.
TEST(ReadDocument, TheFixtureIsAccepted) {
  const auto r = readDocument(fixtureJson("board.tarvel.json"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.issue);
}

// The reader stops at the first problem, so each row's edit must be the first wrong thing it
// reaches. The rail row that also breaks a source entry shows rails being checked before the
// entries of sources.
TEST(ReadDocument, RefusesWithTheFirstProblemAndItsPath) {
  const Json base = fixtureJson("board.tarvel.json");
  for (const auto& row : refusals()) {
    SCOPED_TRACE(row.name);
    // Each row takes a fresh copy so that edits never carry over between rows.
    Json doc = base;
    for (const auto& e : row.edits) {
      if (e.value) {
        // The value text becomes a Json passed by pointer, and nullptr tells setAt to remove the
        // field instead.
        const Json v = Json::parse(e.value);
        setAt(doc, e.where, &v);
      } else {
        setAt(doc, e.where, nullptr);
      }
    }
    const auto r = readDocument(doc);
    ASSERT_FALSE(r.ok);
    // These ASSERTs end the whole test at the first row that reads successfully, and they guard
    // the dereference of r.issue below.
    ASSERT_TRUE(r.issue);
    EXPECT_EQ(r.issue->code, row.code);
    EXPECT_TRUE(sameParams(r.issue->params, row.params));
    // The text form reads the same: it goes through the parser instead of the value.
    const auto fromText = readDocument(writeJson(doc));
    ASSERT_TRUE(fromText.issue);
    EXPECT_EQ(*fromText.issue, *r.issue);
  }
}

struct Accepted {
  const char* name;
  std::vector<Edit> edits;
};

// Each row loosens something the reader does not check. Rails have an id space apart from devices,
// and room ids may repeat. The grid stores 1 phase although 2 is refused, and an empty
// micro-inverter fixtureId passes where a number does not. Unchecked event types, a variant's own
// variants and terminal targets are not looked at. Optional lists may be absent but not of the
// wrong type, unknown top-level keys pass, and a position need not be an integer, unlike rail
// modules.
TEST(ReadDocument, AcceptsWhatTheRulesAllow) {
  const std::vector<Accepted> rows = {
      {"a rail may share an id with a device", {{"rail:r1/id", "\"qf1\""}}},
      {"rooms may repeat ids", {{"/rooms/1", R"({"id":"room1"})"}}},
      {"a blank plate has no rating", {{"device:zg1/spec/ratedA", nullptr}}},
      {"40 Cyrillic letters fit a label", {{"device:qf1/label", kStringOf40Cyrillic.c_str()}}},
      {"an unplugged micro-inverter", {{"source:mi1/fixtureId", "\"\""}}},
      {"a stored single phase on the grid", {{"source:grid/phases", "1"}}},
      {"other event types are not checked", {{"scenario:sc1/events/2/value", R"({"any":"thing"})"}}},
      {"the inner document's variants are ignored", {{"variant:v1/document/variants", "\"garbage\""}}},
      {"terminal references are not resolved", {{"wire:w1/to", "\"nothing:here\""}}},
      {"optional lists may be absent",
       {{"/wires", nullptr}, {"/lines", nullptr}, {"/fixtures", nullptr}, {"/appliances", nullptr},
        {"/rooms", nullptr}, {"/scenarios", nullptr}, {"/panel/busbars", nullptr}}},
      {"an unknown top-level key", {{"/editorState", R"({"zoom":2})"}}},
      {"position may be fractional and negative", {{"device:qf1/position", "-2.5"}}},
  };
  const Json base = fixtureJson("board.tarvel.json");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Json doc = base;
    for (const auto& e : row.edits) {
      if (e.value) {
        const Json v = Json::parse(e.value);
        setAt(doc, e.where, &v);
      } else {
        setAt(doc, e.where, nullptr);
      }
    }
    const auto r = readDocument(doc);
    // EXPECT rather than ASSERT, so every row is tried even after one fails.
    EXPECT_TRUE(r.ok) << r.error;
  }
}

// Text that does not parse (including a trailing comma, NaN and 1e400, which is beyond a double)
// gives notJson. JSON that is not an object gives empty. An object without a version gives
// version.
TEST(ReadDocument, TextThatIsNotAProject) {
  struct Row {
    const char* text;
    const char* code;
  };
  const Row rows[] = {
      {"", "notJson"},          {"{", "notJson"},      {"{\"a\":1,}", "notJson"}, {"NaN", "notJson"},
      {"[]", "empty"},          {"null", "empty"},     {"5", "empty"},            {"\"text\"", "empty"},
      {"{}", "version"},        {"1e400", "notJson"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // The explicit string_view selects the text form of readDocument.
    const auto r = readDocument(std::string_view(row.text));
    ASSERT_TRUE(r.issue);
    EXPECT_EQ(r.issue->code, row.code);
  }
}

TEST(ReadDocument, NestingBeyondTheParserBoundIsInvalidNotACrash) {
  // 100000 levels is far past the parser's bound. It must come back as an invalid issue with the
  // Invalid file message.
  const std::string deepText = "{\"schemaVersion\":1,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const auto fromText = readDocument(deepText);
  ASSERT_TRUE(fromText.issue);
  EXPECT_EQ(fromText.issue->code, "invalid");
  EXPECT_EQ(fromText.error, "Invalid file");

  // A value built in memory can be deeper than any parser allows; it is refused the same way.
  Json deep = Json::array();
  // tip always points at the innermost array. Each pass pushes a new empty array into it and moves
  // down, leaving 300 nested levels. The outer arrays are not touched again, so tip stays valid.
  Json* tip = &deep;
  for (int i = 0; i < 300; ++i) {
    tip->push_back(Json::array());
    tip = &tip->back();
  }
  Json doc = fixtureJson("board.tarvel.json");
  // Placed inside a room, the depth is the 301 arrays here plus the levels of the document above
  // them.
  doc["rooms"][0]["polygon"] = deep;
  const auto fromValue = readDocument(doc);
  ASSERT_TRUE(fromValue.issue);
  EXPECT_EQ(fromValue.issue->code, "invalid");
}

TEST(ReadDocument, NestedVariantIssueCarriesTheInnerIssue) {
  Json inner = board("Inner").breaker(16).json();
  // Dropping ratedA from the inner breaker gives the same number issue as the rating absent row.
  // Without rail(), the breaker sits at rails[0].devices[0].
  inner["panel"]["rails"][0]["devices"][0]["spec"].erase("ratedA");
  Json doc = board("Outer").json();
  Json variant = Json::object();
  variant["id"] = "v1";
  variant["name"] = "Before";
  // savedAt must be text, as the variant saved at row requires.
  variant["savedAt"] = "2025-01-01T00:00:00.000Z";
  variant["document"] = inner;
  doc["variants"] = Json::array({variant});

  const auto r = readDocument(doc);
  ASSERT_TRUE(r.issue);
  EXPECT_EQ(r.issue->code, "nested");
  // The outer issue only points at the variant's document, and the inner issue is carried as
  // cause.
  EXPECT_TRUE(sameParams(r.issue->params, R"({"path":"variants[0].document"})"));
  ASSERT_TRUE(r.issue->cause);
  EXPECT_EQ(r.issue->cause->code, "number");
  EXPECT_TRUE(sameParams(r.issue->cause->params, R"({"path":"panel.rails[0].devices[0].spec.ratedA"})"));
  // The error text joins the outer path, the inner path (relative to the inner document) and the
  // cause's message.
  EXPECT_EQ(r.error, "variants[0].document: panel.rails[0].devices[0].spec.ratedA: a number expected");
}

TEST(ReadDocument, InnerDocumentsHaveIdSpacesOfTheirOwn) {
  // The variant repeats every id of the outer project: a snapshot, not a second set of elements.
  const auto r = readDocument(fixtureJson("board.tarvel.json"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.document.variants.size(), 1u);
  // The variant repeats qf1 and every other id of the outer project, yet no duplicateId is
  // reported, so ids are checked per document.
  EXPECT_EQ(r.document.variants[0].document->panel.rails[0].devices[0].id, "qf1");
}

// Several things are exercised here. Optional lists and busbars are removed, meta defaults are
// dropped, an unknown meta key and unknown panel and top-level keys are added, variants and panels
// are empty, and the plan holds partly unusable entries. The read result is then written back and
// checked.
TEST(ReadDocument, BuildsTheNormalisedResult) {
  Json doc = board().json();
  for (const char* key : {"wires", "lines", "fixtures", "appliances", "rooms", "scenarios"}) doc.erase(key);
  doc["panel"].erase("busbars");
  doc["panel"]["drawing"] = "dropped";  // the panel record keeps rails and busbars only
  doc["meta"].erase("phaseSystem");
  doc["meta"].erase("nominalVoltageV");
  doc["meta"]["author"] = "kept";
  doc["variants"] = Json::array();
  doc["panels"] = Json::array();
  doc["plan"] = Json::parse(R"({
    "boards": {"main": {"x": 1, "y": 2, "floor": 3, "rotation": 90}, "pn1": {"x": "1", "y": 2}},
    "floors": [{"id": "f1", "name": "Ground"}, {"id": "f1", "name": "Again"}, {"id": 2, "name": "x"}, "f3"],
    "ceilingCm": 150
  })");
  doc["editorState"] = "dropped";

  const auto r = readDocument(doc);
  ASSERT_TRUE(r.ok) << r.error;
  const Json out = Json::parse(writeDocument(r.document));
  // Empty variants and panels and the unknown editorState are absent from the written top level.
  // Comparing the keys as a list checks their order too.
  const Json expectedTop = Json::parse(R"(["schemaVersion","meta","sources","panel","wires","lines","fixtures","appliances","rooms","scenarios","plan"])");
  Json keys = Json::array();
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  EXPECT_EQ(keys, expectedTop);
  // The defaults 230 and single are filled in, and the unknown author key in meta is kept.
  EXPECT_EQ(out["meta"], Json::parse(R"({"name":"Test board","nominalVoltageV":230,"phaseSystem":"single","author":"kept"})"));
  EXPECT_EQ(out["panel"]["busbars"], Json::array());
  EXPECT_FALSE(out["panel"].contains("drawing"));
  // Lists that were absent come back as empty arrays, the same as busbars.
  for (const char* key : {"wires", "lines", "fixtures", "appliances", "rooms", "scenarios"}) EXPECT_EQ(out[key], Json::array()) << key;
  // Cleaning: a board whose coordinates are not numbers goes, a floor name that is not text is
  // left out, a storey listed twice keeps its first entry, a ceiling of 150 is not above 150.
  EXPECT_EQ(out["plan"], Json::parse(R"({"boards":{"main":{"x":1,"y":2}},"floors":[{"id":"f1","name":"Ground"}]})"));
}

TEST(ReadDocument, PlanWithNothingUsableIsDropped) {
  Json doc = board().json();
  // Empty boards, no floors and a ceiling not above 150 leave nothing to keep, so plan is absent.
  doc["plan"] = Json::parse(R"({"boards": {}, "floors": [], "ceilingCm": 120})");
  const auto r = readDocument(doc);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.document.plan);
  doc["plan"] = Json::parse(R"({"ceilingCm": 150.5})");
  // A ceiling just above 150 is enough by itself to keep the plan.
  EXPECT_EQ(readDocument(doc).document.plan->ceilingCm, 150.5);
}

TEST(ReadDocument, ServerAndFileWrappers) {
  const auto server = readServerDocument(std::string("[]"));
  // The server wrapper prefixes the issue's message and sets its own errorKey, and the issue
  // itself stays available.
  EXPECT_EQ(server.error, "The project document on the server is damaged: Empty or invalid file");
  EXPECT_EQ(server.errorKey, "app.server.brokenDocument");
  EXPECT_EQ(server.issue->code, "empty");

  const auto file = openDocumentFile("{\"schemaVersion\":2}", "Щит.tarvel.json");
  // The file wrapper puts the file name into the message and into errorParams, and the version
  // issue reports got 2 and expected 1.
  EXPECT_EQ(file.error, "Couldn’t open “Щит.tarvel.json”: Unsupported format version: 2 (expected 1)");
  EXPECT_EQ(file.errorKey, "projects.files.openFailed");
  EXPECT_EQ(file.errorParams["name"], "Щит.tarvel.json");

  MessageSource uk;
  uk.lang = "uk";
  // lang uk selects the Ukrainian wording, both for the wrapper and for the notJson message.
  EXPECT_EQ(openDocumentFile("{", "a.json", uk).error, "Не вдалося відкрити «a.json»: Файл не у форматі JSON");
}

TEST(ReadDocument, FileOfMoreThanFiveMegabytesIsRefusedUnread) {
  const std::string text = board().text();
  std::string big = text;
  // Trailing spaces keep the text valid JSON, so only the size can decide.
  big.resize(kMaxDocumentFileBytes + 1, ' ');  // trailing spaces: valid JSON at any size
  const auto refused = openDocumentFile(big, "big.tarvel.json");
  EXPECT_FALSE(refused.ok);
  // The oversize file is refused before it is parsed, which is why no issue is attached.
  EXPECT_FALSE(refused.issue);  // refused for its size, not for its content
  EXPECT_EQ(refused.error, "Couldn’t open “big.tarvel.json”: The file is larger than 5 MB");

  big.resize(kMaxDocumentFileBytes);
  // A file of exactly the limit opens, so the limit itself is allowed.
  EXPECT_TRUE(openDocumentFile(big, "big.tarvel.json").ok);
}

TEST(ReadDocument, FileBytesAreDecodedAsABrowserDoes) {
  const std::string text = board("Щит").text();
  // The file opens with the three-byte mark in front of the text, and the name reads unchanged.
  const auto withMark = openDocumentFile("\xEF\xBB\xBF" + text, "a.json");
  ASSERT_TRUE(withMark.ok) << withMark.error;
  EXPECT_EQ(withMark.document.meta.name, "Щит");

  Json doc = board().json();
  doc["meta"]["name"] = "ab";
  std::string bad = writeJson(doc);
  // find takes the first occurrence of ab in the written text, and the test relies on that being
  // the name.
  bad.replace(bad.find("ab"), 2, "a\xFF" "b");
  const auto replaced = openDocumentFile(bad, "a.json");
  ASSERT_TRUE(replaced.ok) << replaced.error;
  // Instead of being refused, the stray byte becomes the Unicode replacement character U+FFFD,
  // written as these three bytes.
  EXPECT_EQ(replaced.document.meta.name, "a\xEF\xBF\xBD" "b");
}

TEST(IssueMessages, EnglishAndUkrainianWording) {
  struct Row {
    const char* code;
    const char* params;
    const char* en;
    const char* uk;
  };
  // The rows show parameters filled into each message. In duplicateId, prev and what become entity
  // names, so line reads as circuit and fixture as point in English.
  const Row rows[] = {
      {"invalid", "{}", "Invalid file", "Недійсний файл"},
      {"version", R"({"got":"undefined","expected":1})", "Unsupported format version: undefined (expected 1)",
       "Непідтримувана версія формату: undefined (потрібна 1)"},
      {"missing", R"({"path":"meta.name"})", "No meta.name", "Немає meta.name"},
      {"oneOf", R"({"path":"p","values":"a, b","got":"c"})", "p: one of a, b expected, got c",
       "p: має бути одне з a, b, а є c"},
      {"above", R"({"path":"p","min":0})", "p: must be > 0", "p: має бути > 0"},
      {"min", R"({"path":"p","min":0.3})", "p: must be ≥ 0.3", "p: має бути ≥ 0.3"},
      {"terminal", R"({"path":"wires[0].from"})", "wires[0].from: a terminal as \"device:terminal\" expected",
       "wires[0].from: має бути клема у вигляді «пристрій:клема»"},
      {"reservedId", R"({"id":"constructor","what":"device"})", "Invalid id \"constructor\" (device)",
       "Неприпустимий ідентифікатор «constructor» (апарат)"},
      {"duplicateId", R"({"id":"l1","prev":"line","what":"fixture"})", "Duplicate id \"l1\" (circuit and point)",
       "Ідентифікатор «l1» повторюється (лінія і точка)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const Issue issue{row.code, Json::parse(row.params), nullptr};
    EXPECT_EQ(issueMessage(issue, "en"), row.en);
    EXPECT_EQ(issueMessage(issue, "uk"), row.uk);
    // The catalogue key of each code is projects.parse followed by the code.
    EXPECT_EQ(issueMessageKey(row.code), std::string("projects.parse.") + row.code);
  }
}

TEST(IssueMessages, ACatalogueReplacesTextsKeyByKey) {
  MessageSource de;
  de.lang = "de";
  // The lookup returns text for the keys it knows and nullopt for the rest. params reach it with
  // prev already replaced by the looked-up entity name.
  de.lookup = [](std::string_view key, const Json& params) -> std::optional<std::string> {
    if (key == "projects.parse.duplicateId") {
      return "Doppelte ID " + params["id"].get<std::string>() + " (" + params["prev"].get<std::string>() + ", " +
             params["what"].get<std::string>() + ")";
    }
    if (key == "projects.parse.entities.device") return "Gerät";
    return std::nullopt;  // everything else: the built-in English
  };
  const Issue issue{"duplicateId", Json::parse(R"({"id":"qf1","prev":"device","what":"wire"})"), nullptr};
  // The catalogue gives device an entity name but not wire, and wire appears unchanged.
  EXPECT_EQ(issueMessage(issue, de), "Doppelte ID qf1 (Gerät, wire)");

  const Issue nested{"nested", Json::parse(R"({"path":"variants[0].document"})"),
                     std::make_shared<const Issue>(issue)};
  // A nested issue's message is its path followed by the cause's message, and issueMessageParams
  // exposes that inner text under cause.
  EXPECT_EQ(issueMessage(nested, de), "variants[0].document: Doppelte ID qf1 (Gerät, wire)");
  EXPECT_EQ(issueMessageParams(nested, de)["cause"], "Doppelte ID qf1 (Gerät, wire)");
}

}  // namespace
}  // namespace tarvel
