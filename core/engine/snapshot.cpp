// Writing a snapshot as JSON text, straight into one string: a snapshot of a large board is
// written every 50 ms in live mode, so it skips building a JSON tree, and the parts that only
// change with the network are written once and shared.
#include "engine/snapshot.h"

namespace tarvel::engine {
namespace {

// Ids and terminal references need no escaping as a rule; text that does goes the long way.
void quoted(std::string& out, std::string_view s) {
  // Only a control byte below 0x20, a double quote or a backslash sends the whole string to
  // appendQuoted; anything else is copied byte for byte between plain quotes. For example, "L1.N"
  // is written as is, while a string containing a quote goes the long way.
  for (unsigned char c : s) {
    if (c < 0x20 || c == '"' || c == '\\') {
      appendQuoted(out, s);
      return;
    }
  }
  out += '"';
  out.append(s.data(), s.size());
  out += '"';
}

// The flag is shared by every member of one object: it suppresses the comma before the first
// member and is cleared here, so each object needs its own flag that starts true.
void key(std::string& out, bool& first, std::string_view k) {
  if (!first) out += ',';
  first = false;
  quoted(out, k);
  out += ':';
}

// Number formatting is left entirely to appendNumber.
void num(std::string& out, bool& first, std::string_view k, double v) {
  key(out, first, k);
  appendNumber(out, v);
}

void boolean(std::string& out, bool& first, std::string_view k, bool v) {
  key(out, first, k);
  out += v ? "true" : "false";
}

// Writes an empty list as [] and separates the items with commas only between them.
void strings(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    quoted(out, list[i]);
  }
  out += ']';
}

// Appends the members of a JSON object (without braces) after what is already written.
void members(std::string& out, bool& first, const Json& object) {
  // A non-object value, such as a null `extra`, adds nothing and leaves the flag untouched, so no
  // stray comma appears.
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    key(out, first, it.key());
    appendJson(out, it.value());
  }
}

// Shared by device snapshots and the meters section so both carry the same members, with exportWh
// only when it is set.
void deviceMeter(std::string& out, bool& f, const DeviceMeter& m) {
  num(out, f, "wh", m.wh);
  num(out, f, "peakW", m.peakW);
  if (m.exportWh) num(out, f, "exportWh", *m.exportWh);
}

// Writes {"id":{...},...}: the outer flag separates entries, while each entry gets a fresh inner
// flag for the members the callback appends. An empty list gives {}, order follows the vector, and
// a repeated id is written again.
template <class T, class Write>
void object(std::string& out, const Entries<T>& entries, Write write) {
  out += '{';
  bool first = true;
  for (const auto& [id, value] : entries) {
    key(out, first, id);
    bool f = true;
    out += '{';
    write(f, value);
    out += '}';
  }
  out += '}';
}

}  // namespace

std::string writeTerminals(const Entries<std::string>& terminals) {
  std::string out;
  // The size hint only reserves capacity; the string still grows past it.
  out.reserve(terminals.size() * 32);
  out += '{';
  bool first = true;
  for (const auto& [ref, net] : terminals) {
    key(out, first, ref);
    quoted(out, net);
  }
  out += '}';
  return out;
}

std::string writeNets(const Entries<NetSnapshot>& nets) {
  std::string out;
  out.reserve(nets.size() * 64);
  // Each net's optional members are written only when present, so a net that is not an earth has
  // no `earth` member.
  object(out, nets, [&](bool& f, const NetSnapshot& n) {
    key(out, f, "energizedBy");
    strings(out, n.energizedBy);
    key(out, f, "neutralOf");
    strings(out, n.neutralOf);
    num(out, f, "voltageV", n.voltageV);
    if (n.earthV) num(out, f, "earthV", *n.earthV);
    if (n.earth) boolean(out, f, "earth", true);
  });
  return out;
}

std::string writeDiagnostics(const std::vector<Diagnostic>& diagnostics) {
  std::string out = "[";
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i) out += ',';
    // Each diagnostic is converted to a Json value first, then appended as text.
    appendJson(out, diagnosticJson(diagnostics[i]));
  }
  out += ']';
  return out;
}

void appendMeters(std::string& out, const MetersSnapshot& meters) {
  // This flag belongs to the meters object itself, separate from the flags of the nested objects.
  bool m = true;
  out += '{';
  key(out, m, "sources");
  object(out, meters.sources, [&](bool& f, const SourceMeter& sm) {
    num(out, f, "wh", sm.wh);
    num(out, f, "peakW", sm.peakW);
    if (sm.exportWh) num(out, f, "exportWh", *sm.exportWh);
    if (sm.pvWh) num(out, f, "pvWh", *sm.pvWh);
    if (sm.fuelUsedL) num(out, f, "fuelUsedL", *sm.fuelUsedL);
    if (sm.inputWh) num(out, f, "inputWh", *sm.inputWh);
  });
  key(out, m, "appliances");
  object(out, meters.appliances, [&](bool& f, const ApplianceMeter& am) {
    num(out, f, "wh", am.wh);
    num(out, f, "peakW", am.peakW);
    num(out, f, "unpoweredS", am.unpoweredS);
  });
  key(out, m, "devices");
  object(out, meters.devices, [&](bool& f, const DeviceMeter& dm) { deviceMeter(out, f, dm); });
  out += '}';
}

void appendSnapshot(std::string& out, const Snapshot& s) {
  bool top = true;
  out += '{';
  num(out, top, "timeS", s.timeS);

  key(out, top, "terminals");
  // Cached text is spliced in verbatim, so it must already be a complete JSON object. Without it
  // the entries are written now, and with neither the value is {}.
  if (s.terminalsJson) out += *s.terminalsJson;
  else out += s.terminals ? writeTerminals(*s.terminals) : "{}";

  key(out, top, "nets");
  if (s.netsJson) out += *s.netsJson;
  else out += s.nets ? writeNets(*s.nets) : "{}";

  key(out, top, "devices");
  object(out, s.devices, [&](bool& f, const DeviceSnapshot& d) {
    key(out, f, "state");
    quoted(out, d.state);
    num(out, f, "currentA", d.currentA);
    num(out, f, "thermal", d.thermal);
    num(out, f, "powerW", d.powerW);
    num(out, f, "voltageV", d.voltageV);
    // Meter members join the device's own object, not a nested one.
    if (d.meter) deviceMeter(out, f, *d.meter);
    if (d.lit) boolean(out, f, "lit", *d.lit);
    if (d.lamps) {
      key(out, f, "lamps");
      out += '[';
      // Writes exactly three booleans from the fixed-size array, for example [true,false,true].
      for (int i = 0; i < 3; ++i) out += (i ? "," : "") + std::string((*d.lamps)[i] ? "true" : "false");
      out += ']';
    }
    if (d.residualMa) num(out, f, "residualMa", *d.residualMa);
    // Extra members are appended after the fixed ones through the same flag, so commas stay
    // correct; a key equal to a fixed one is written twice.
    members(out, f, d.extra);
  });

  key(out, top, "lines");
  object(out, s.lines, [&](bool& f, const LineSnapshot& l) {
    num(out, f, "currentA", l.currentA);
    num(out, f, "voltageDropV", l.voltageDropV);
    num(out, f, "powerW", l.powerW);
    // `shorted` and `arc` appear only when true.
    if (l.shorted) boolean(out, f, "shorted", true);
    if (l.arc) boolean(out, f, "arc", true);
  });

  key(out, top, "sources");
  out += '{';
  {
    // Source records are already Json, so they are appended directly; this block's own flag keeps
    // them apart from the top level.
    bool first = true;
    for (const auto& [id, record] : s.sources) {
      key(out, first, id);
      appendJson(out, record);
    }
  }
  out += '}';

  key(out, top, "appliances");
  object(out, s.appliances, [&](bool& f, const ApplianceSnapshot& a) {
    boolean(out, f, "on", a.on);
    boolean(out, f, "running", a.running);
    boolean(out, f, "powered", a.powered);
    num(out, f, "currentA", a.currentA);
    num(out, f, "voltageV", a.voltageV);
    num(out, f, "powerW", a.powerW);
    if (a.leakageMa) num(out, f, "leakageMa", *a.leakageMa);
  });

  key(out, top, "diagnostics");
  // Cached diagnostics text is preferred, and the list is written only when that text is absent.
  if (s.diagnosticsJson) out += *s.diagnosticsJson;
  else out += writeDiagnostics(s.diagnostics);

  key(out, top, "events");
  out += '[';
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    if (i) out += ',';
    appendJson(out, s.events[i]);
  }
  out += ']';

  key(out, top, "meters");
  appendMeters(out, s.meters);

  key(out, top, "switches");
  out += '{';
  {
    bool first = true;
    // Each switch becomes an id: boolean member.
    for (const auto& [id, on] : s.switches) boolean(out, first, id, on);
  }
  out += '}';
  // Closes the top-level object opened at the start.
  out += '}';
}

std::string writeSnapshot(const Snapshot& snapshot) {
  std::string out;
  // The estimate is 4096 plus the cached text sizes, 96 per device and 160 per appliance. For 100
  // devices and 20 appliances with no cached text, that is 4096 + 9600 + 3200 = 16896 bytes.
  // Terminals and nets written without a cache are not counted.
  out.reserve(4096 + (snapshot.terminalsJson ? snapshot.terminalsJson->size() : 0) +
              (snapshot.netsJson ? snapshot.netsJson->size() : 0) + snapshot.devices.size() * 96 +
              snapshot.appliances.size() * 160);
  appendSnapshot(out, snapshot);
  return out;
}

}  // namespace tarvel::engine
