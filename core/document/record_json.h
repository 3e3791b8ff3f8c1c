// Conversion of single records (a device, a source, a wire…) to and from JSON values, for commands,
// the clipboard and the WebAssembly facade. Whole documents go through readDocument/writeDocument.
#pragma once

#include <optional>

#include "document/document.h"
#include "json/json.h"

namespace tarvel {

// The record held by `value`, or none when `value` is not an object with the record's required
// fields. Unknown fields, and known fields with an unexpected type, land in the record's `extra`.
template <class R>
std::optional<R> recordFromJson(const Json& value);

// The record as JSON: its known fields in order, then its extra fields.
template <class R>
Json recordToJson(const R& record);

#define TARVEL_RECORD_JSON(R)                              \
  extern template std::optional<R> recordFromJson<R>(const Json&); \
  extern template Json recordToJson<R>(const R&);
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
