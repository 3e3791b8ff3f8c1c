// Which parameters of a device, source, appliance or terminal bar the user may change, with their
// choices or ranges, and `SetProperties`, the one command that changes them. The inspector renders
// its fields from the same table, so a field it shows is always one the command accepts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_table.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

struct FieldOption {
  Json value;
  std::string label;
};

// One editable parameter. `path` is a dot path inside the element ("spec.ratedA", "inrush.ms",
// list elements by index: "spec.outputsOn.3").
struct FieldDescriptor {
  std::string path;
  std::string label;
  std::string unit;                  // localised, empty when the value has none
  std::string type;                  // choice | number
  std::vector<FieldOption> options;  // choice
  double min = 0;                    // number: inclusive bounds
  double max = 0;
  double step = 1;                   // a hint for the input only, never checked
  bool wholeNumber = false;          // number: fractions refused (a terminal count)
  std::string hint;                  // localised, empty when none
  Json absent;                       // the value the element means when the path is missing (null: none)
};

// The element kinds that have editable parameters.
bool hasEditableParameters(std::string_view kind);  // device | source | appliance | busbar

// The element as JSON (the stored record), or none when `kind` names no such element; for
// `busbar` only terminal bars (`bus`) count.
std::optional<Json> editableElement(const Document& document, std::string_view kind, std::string_view id);

// The fields of an element in the order the inspector shows them; none when it is not found.
std::optional<std::vector<FieldDescriptor>> editableFields(const Document& document, std::string_view kind,
                                                           std::string_view id, const CommandTexts& texts);

// The value at a dot path inside a JSON value, or null when any step is missing.
const Json* valueAtPath(const Json& value, std::string_view path);

// Whether two field values are the same: numbers by value, anything else exactly (a number is never
// equal to its text).
bool sameFieldValue(const Json& a, const Json& b);

// The element's value of a field: the value at its path, else what the element means by its absence.
Json currentFieldValue(const Json& element, const FieldDescriptor& field);

// The value of a field in the element's catalog entry, when the element has one and the entry has
// the field (appliances: the path inside the entry's settings; devices and sources: `spec.` paths
// only).
std::optional<Json> catalogFieldValue(std::string_view kind, const Json& element, const FieldDescriptor& field,
                                      const ItemLookup& findItem);

// The check of one value: success, or the localised refusal naming the field. A value equal to the
// element's catalog value always passes (several catalog devices are rated outside the offered
// choices, and their reset must still work).
CommandResult fieldValueProblem(const CommandTexts& texts, const FieldDescriptor& field, const Json& value,
                                const std::optional<Json>& catalogValue);

// The patch that writes every custom field back to its catalog value (empty when none differs).
Json catalogResetPatch(std::string_view kind, const Json& element, const std::vector<FieldDescriptor>& fields,
                       const ItemLookup& findItem);

// kind: device | source | appliance | busbar; patch: {path: value}. With `slugWithSpec`, a device's
// catalogRef follows to the entry whose settings equal its new spec (when there is one).
class SetProperties final : public Command {
 public:
  SetProperties(const CommandTexts& texts, std::string kind, std::string id, Json patch, ItemLookup findItem,
                SpecLookup slugWithSpec);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string kind_;
  std::string id_;
  Json patch_;
  ItemLookup findItem_;
  SpecLookup slugWithSpec_;
};

}  // namespace tarvel::editing
