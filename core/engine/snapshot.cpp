// Writing a snapshot as JSON text, straight into one string: a snapshot of a large board is
// written every 50 ms in live mode, so it skips building a JSON tree.
#include "engine/snapshot.h"

namespace tarvel::engine {
namespace {

void key(std::string& out, bool& first, std::string_view k) {
  if (!first) out += ',';
  first = false;
  appendQuoted(out, k);
  out += ':';
}

void num(std::string& out, bool& first, std::string_view k, double v) {
  key(out, first, k);
  appendNumber(out, v);
}

void boolean(std::string& out, bool& first, std::string_view k, bool v) {
  key(out, first, k);
  out += v ? "true" : "false";
}

void strings(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    appendQuoted(out, list[i]);
  }
  out += ']';
}

// Appends the members of a JSON object (without braces) after what is already written.
void members(std::string& out, bool& first, const Json& object) {
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    key(out, first, it.key());
    appendJson(out, it.value());
  }
}

}  // namespace

void appendSnapshot(std::string& out, const Snapshot& s) {
  bool top = true;
  out += '{';
  num(out, top, "timeS", s.timeS);

  key(out, top, "terminals");
  out += '{';
  if (s.terminals) {
    bool first = true;
    for (const auto& [ref, net] : *s.terminals) {
      key(out, first, ref);
      appendQuoted(out, net);
    }
  }
  out += '}';

  key(out, top, "nets");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, n] : s.nets) {
      key(out, first, id);
      bool f = true;
      out += '{';
      key(out, f, "energizedBy");
      strings(out, n.energizedBy);
      key(out, f, "neutralOf");
      strings(out, n.neutralOf);
      num(out, f, "voltageV", n.voltageV);
      if (n.earthV) num(out, f, "earthV", *n.earthV);
      if (n.earth) boolean(out, f, "earth", true);
      out += '}';
    }
  }
  out += '}';

  key(out, top, "devices");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, d] : s.devices) {
      key(out, first, id);
      bool f = true;
      out += '{';
      key(out, f, "state");
      appendQuoted(out, d.state);
      num(out, f, "currentA", d.currentA);
      num(out, f, "thermal", d.thermal);
      num(out, f, "powerW", d.powerW);
      num(out, f, "voltageV", d.voltageV);
      members(out, f, d.extra);
      out += '}';
    }
  }
  out += '}';

  key(out, top, "lines");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, l] : s.lines) {
      key(out, first, id);
      bool f = true;
      out += '{';
      num(out, f, "currentA", l.currentA);
      num(out, f, "voltageDropV", l.voltageDropV);
      num(out, f, "powerW", l.powerW);
      if (l.shorted) boolean(out, f, "shorted", true);
      if (l.arc) boolean(out, f, "arc", true);
      out += '}';
    }
  }
  out += '}';

  key(out, top, "sources");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, record] : s.sources) {
      key(out, first, id);
      appendJson(out, record);
    }
  }
  out += '}';

  key(out, top, "appliances");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, a] : s.appliances) {
      key(out, first, id);
      bool f = true;
      out += '{';
      boolean(out, f, "on", a.on);
      boolean(out, f, "running", a.running);
      boolean(out, f, "powered", a.powered);
      num(out, f, "currentA", a.currentA);
      num(out, f, "voltageV", a.voltageV);
      num(out, f, "powerW", a.powerW);
      if (a.leakageMa) num(out, f, "leakageMa", *a.leakageMa);
      out += '}';
    }
  }
  out += '}';

  key(out, top, "diagnostics");
  out += '[';
  for (std::size_t i = 0; i < s.diagnostics.size(); ++i) {
    if (i) out += ',';
    appendJson(out, diagnosticJson(s.diagnostics[i]));
  }
  out += ']';

  key(out, top, "events");
  out += '[';
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    if (i) out += ',';
    appendJson(out, s.events[i]);
  }
  out += ']';

  key(out, top, "meters");
  appendJson(out, s.meters.is_null() ? Json::object() : s.meters);

  key(out, top, "switches");
  out += '{';
  {
    bool first = true;
    for (const auto& [id, on] : s.switches) boolean(out, first, id, on);
  }
  out += '}';
  out += '}';
}

std::string writeSnapshot(const Snapshot& snapshot) {
  std::string out;
  out.reserve(4096);
  appendSnapshot(out, snapshot);
  return out;
}

}  // namespace tarvel::engine
