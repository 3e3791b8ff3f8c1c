// Engine commands as plain records.
#include "engine/engine_command.h"

namespace tarvel::engine {

// Returns none when the record is not an object or lacks a string type; target and phase are kept
// only when they are strings, while value is copied whatever its JSON kind.
std::optional<EngineCommand> readEngineCommand(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  auto type = record.find("type");
  if (type == record.end() || !type->is_string()) return std::nullopt;
  EngineCommand c;
  c.type = type->get<std::string>();
  if (auto t = record.find("target"); t != record.end() && t->is_string()) c.target = t->get<std::string>();
  if (auto v = record.find("value"); v != record.end()) c.value = *v;
  if (auto p = record.find("phase"); p != record.end() && p->is_string()) c.phase = p->get<std::string>();
  return c;
}

Json engineCommandJson(const EngineCommand& c) {
  Json j = Json::object();
  j["type"] = c.type;
  // Target is always written, even when empty, but a null value and an absent phase are left out,
  // so reading the record back gives the same command.
  j["target"] = c.target;
  if (!c.value.is_null()) j["value"] = c.value;
  if (c.phase) j["phase"] = *c.phase;
  return j;
}

}  // namespace tarvel::engine
