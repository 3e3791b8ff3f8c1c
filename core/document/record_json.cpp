// Single-record conversion, instantiated once here for every record callers convert on their own.
#include "document/record_json.h"

#include "document/record_io.h"

namespace tarvel {

template <class R>
std::optional<R> recordFromJson(const Json& value) {
  std::optional<R> out;
  // Values of a project nest a few levels; anything deeper than the parser allows is not a record.
  if (nestsDeeperThan(value, kMaxJsonDepth)) return out;
  const JsonDom dom = jsonDomOf(value);
  if (!record_io::fitsRecord<R>(dom.root())) return out;
  out.emplace();
  record_io::readRecord(dom.root(), *out);
  return out;
}

template <class R>
Json recordToJson(const R& record) {
  return record_io::recordToJsonValue(record);
}

#define TARVEL_RECORD_JSON(R)                       \
  template std::optional<R> recordFromJson<R>(const Json&); \
  template Json recordToJson<R>(const R&);
TARVEL_RECORD_JSON(Point)
TARVEL_RECORD_JSON(Meta)
TARVEL_RECORD_JSON(DeviceSpec)
TARVEL_RECORD_JSON(Device)
TARVEL_RECORD_JSON(Rail)
TARVEL_RECORD_JSON(Busbar)
TARVEL_RECORD_JSON(SourceSpec)
TARVEL_RECORD_JSON(Source)
TARVEL_RECORD_JSON(Wire)
TARVEL_RECORD_JSON(Line)
TARVEL_RECORD_JSON(Fixture)
TARVEL_RECORD_JSON(Appliance)
TARVEL_RECORD_JSON(Room)
TARVEL_RECORD_JSON(Scenario)
TARVEL_RECORD_JSON(ScenarioEvent)
TARVEL_RECORD_JSON(Panel)
TARVEL_RECORD_JSON(Plan)
#undef TARVEL_RECORD_JSON

}  // namespace tarvel
