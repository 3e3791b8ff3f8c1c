// Terminal lists per kind and the wiring rules (see terminals.h).
#include "catalog/terminals.h"

#include <algorithm>
#include <cmath>

#include "catalog/device_kinds.h"
#include "document/read_issue.h"

namespace tarvel {
namespace {

// The side values written into every descriptor; mayBeFedFromEitherEdge compares against these
// same constants, so they are the only two sides the wiring rules recognise.
constexpr const char* kTop = "top";
constexpr const char* kBottom = "bottom";
// A phase's position here is its index into a phase order: L1 is 0, so the order {L2, L3, L1}
// relabels L1 as L2.
constexpr std::string_view kPhases[] = {"L1", "L2", "L3"};

// A count stored as a number, bounded to what the document allows so that a damaged value cannot
// produce an endless list.
int boundedCount(const std::optional<double>& v, int max) {
  // Missing, NaN, infinite and negative values all give 0. Any other value is floored and then
  // clamped to max, so 3.7 gives 3, and 100 with max 32 gives 32.
  if (!v || !std::isfinite(*v) || *v < 0) return 0;
  return static_cast<int>(std::min(std::floor(*v), static_cast<double>(max)));
}

// One terminal position: the slot in modules from the device's left edge, and compact when each
// terminal has less than one module of room.
struct Slot {
  double slot;
  bool compact;
};

// `count` terminals spread across `width` modules: one per module when they match, otherwise
// evenly with each terminal in the middle of its share.
std::vector<Slot> spread(int count, double width) {
  std::vector<Slot> out;
  // A zero or negative count gives no slots.
  if (count <= 0) return out;
  // When the count equals the width, terminal i sits exactly at slot i and is not compact.
  if (width == count) {
    for (int i = 0; i < count; ++i) out.push_back({static_cast<double>(i), false});
    return out;
  }
  // Each terminal gets a share s = width / count and sits at the centre of that share, less half a
  // module. Two terminals on width 1 give s 0.5 and slots -0.25 and 0.25, both compact; two on
  // width 4 give 0.5 and 2.5.
  const double s = width / count;
  for (int i = 0; i < count; ++i) out.push_back({i * s + (s - 1) / 2, s < 1});
  return out;
}

// A row of n terminals from the left edge to the right one.
std::vector<Slot> row(int n, double width) {
  // The first terminal sits at slot 0 and the last at width − 1. Using max(1, n − 1) keeps a
  // single terminal or an empty row from dividing by zero. For example, 3 terminals on width 2
  // give step 0.5 and slots 0, 0.5 and 1, all compact.
  const double step = (width - 1) / std::max(1, n - 1);
  std::vector<Slot> out;
  for (int i = 0; i < n; ++i) out.push_back({i * step, step < 1});
  return out;
}

// Collects the descriptors of one device and builds each reference from the device id. It holds a
// reference to the id string, so that string must outlive the list; listTerminals passes the
// device's own id and takes the result before it returns.
class TerminalList {
 public:
  explicit TerminalList(const std::string& deviceId) : id_(deviceId) {}

  void add(std::string key, std::string conductor, const char* side, double slot, bool compact = false,
           std::optional<std::string> label = std::nullopt) {
    TerminalDescriptor t;
    // The reference is built before key is moved into the descriptor; swapping these two lines
    // would build it from a moved-from string.
    t.ref = terminalRef(id_, key);
    t.key = std::move(key);
    t.conductor = std::move(conductor);
    t.side = side;
    t.slot = slot;
    t.compact = compact;
    t.label = std::move(label);
    out_.push_back(std::move(t));
  }
  // Same as add, with the key itself as the printed label.
  void labelled(const std::string& key, std::string conductor, const char* side, double slot, bool compact = false) {
    add(key, std::move(conductor), side, slot, compact, key);
  }
  // A row at the top of (key, conductor) pairs.
  void topRow(const std::vector<std::pair<std::string, std::string>>& members, double width) {
    // Slots come from row, so the members run left to right across the full width in the order
    // given.
    const auto slots = row(static_cast<int>(members.size()), width);
    for (std::size_t i = 0; i < members.size(); ++i) add(members[i].first, members[i].second, kTop, slots[i].slot, slots[i].compact);
  }
  // A changeover signal contact: common p1, normally closed p2, normally open p4.
  void signalGroup(const std::string& p, double width, double base) {
    const std::string common = p + "1", closed = p + "2", open = p + "4";
    // Devices of 3 modules or more put common, closed and open at the left, middle and right. Two
    // modules put the common at the left and the pair 0.27 either side of the last module: base 0,
    // width 2 gives 0, 0.73 and 1.27. Narrower devices move the common to the top and set the pair
    // at base ± 0.27 below it.
    if (width >= 3) {
      labelled(common, "L", kBottom, base);
      labelled(closed, "L", kBottom, base + (width - 1) / 2);
      labelled(open, "L", kBottom, base + (width - 1));
    } else if (width >= 2) {
      labelled(common, "L", kBottom, base);
      labelled(closed, "L", kBottom, base + width - 1 - 0.27, true);
      labelled(open, "L", kBottom, base + width - 1 + 0.27, true);
    } else {
      labelled(common, "L", kTop, base);
      labelled(closed, "L", kBottom, base - 0.27, true);
      labelled(open, "L", kBottom, base + 0.27, true);
    }
  }

  // Moves the collected list out; listTerminals calls it once, as its last step.
  std::vector<TerminalDescriptor> take() { return std::move(out_); }

 private:
  const std::string& id_;
  std::vector<TerminalDescriptor> out_;
};

// Each conductor becomes its own key, for rows whose terminals are named after what they carry.
std::vector<std::pair<std::string, std::string>> keyedByConductor(const std::vector<std::string>& conductors) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& c : conductors) out.emplace_back(c, c);
  return out;
}

void voltageRelay(TerminalList& t, const DeviceSpec& s, double w) {
  // phases is a number, so only exactly 3 counts as three-phase; any other value takes the
  // single-phase layouts.
  const bool three = s.phases == 3.0;
  // A contact-output relay has its supply terminals in a top row and one changeover contact keyed
  // 11, 12 and 14.
  if (s.output == "contact") {
    t.topRow(keyedByConductor(three ? std::vector<std::string>{"L1", "L2", "L3", "N"} : std::vector<std::string>{"L", "N"}), w);
    t.signalGroup("1", w, 0);
  } else if (three) {
    t.topRow({{"L1.in", "L1"}, {"L2.in", "L2"}, {"L3.in", "L3"}, {"N", "N"}}, w);
    t.add("L1.out", "L1", kBottom, 0);
    t.add("L2.out", "L2", kBottom, (w - 1) / 2);
    t.add("L3.out", "L3", kBottom, w - 1);
  } else if (s.neutral == "through") {
    t.add("N.in", "N", kTop, 0);
    t.add("L.in", "L", kTop, w - 1);
    t.add("N.out", "N", kBottom, 0);
    t.add("L.out", "L", kBottom, w - 1);
  } else {
    t.add("N", "N", kBottom, 0);
    t.add("L.in", "L", kBottom, 1);
    t.add("L.out", "L", kBottom, 2);
  }
}

void changeover(TerminalList& t, const DeviceSpec& s, double w) {
  const auto poles = poleConductors(s);
  const int n = static_cast<int>(poles.size());
  if (s.layout == "common-top") {
    const double step = w / n;
    for (int i = 0; i < n; ++i) {
      const std::string& c = poles[static_cast<std::size_t>(i)];
      const double out = i * step + (step - 1) / 2;
      t.add("out." + c, c, kTop, out);
      const bool roomy = step >= 2;
      const double offset = roomy ? 0.5 : 0.27;
      t.add("I." + c, c, kBottom, out - offset, !roomy);
      t.add("II." + c, c, kBottom, out + offset, !roomy);
    }
    return;
  }
  if (n == 2) {
    const std::string &c0 = poles[0], &c1 = poles[1];
    t.add("I." + c0, c0, kTop, 0);
    t.add("I." + c1, c1, kTop, 0.65);
    t.add("II." + c0, c0, kTop, 1.35);
    t.add("II." + c1, c1, kTop, 2);
    t.add("out." + c0, c0, kBottom, 0.65);
    t.add("out." + c1, c1, kBottom, 1.35);
    return;
  }
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const auto& c : poles) inputs.emplace_back("I." + c, c);
  for (const auto& c : poles) inputs.emplace_back("II." + c, c);
  t.topRow(inputs, w);
  // The outputs spread from slot 0 to w − 1, as in row, with the same guard for a single pole.
  const double step = (w - 1) / std::max(1, n - 1);
  for (int i = 0; i < n; ++i) {
    const std::string& c = poles[static_cast<std::size_t>(i)];
    t.add("out." + c, c, kBottom, i * step);
  }
}

void plc(TerminalList& t, const DeviceSpec& s, double w) {
  struct Entry {
    std::string key, conductor;
    std::optional<std::string> label;
  };
  std::vector<Entry> top = {{"L", "L", std::nullopt}, {"N", "N", std::nullopt}, {"PE", "PE", std::nullopt}};
  // At most 32 outputs are listed here and at most 64 inputs below, whatever the spec holds.
  const int outputs = boundedCount(s.outputs, 32);
  for (int e = 0; e < outputs; ++e) {
    // Outputs come in groups of four relays sharing one common.
    if (e % 4 == 0) {
      const std::string group = std::to_string(e / 4 + 1);
      top.push_back({"C" + group, "L", group + "L"});
    }
    top.push_back({"Q" + std::to_string(e + 1), "L", "Q" + std::to_string(e / 8) + "." + std::to_string(e % 8)});
  }
  // The DC supply and the input common sit at the bottom. Input i gets key I(i+1) and a label in
  // the same byte.bit form, so I9 is labelled I1.0.
  std::vector<Entry> bottom = {{"V+", "DC+", "L+"}, {"V-", "DC-", "M"}, {"M1", "DC-", "1M"}};
  const int inputs = boundedCount(s.inputs, 64);
  for (int i = 0; i < inputs; ++i) {
    bottom.push_back({"I" + std::to_string(i + 1), "DC+", "I" + std::to_string(i / 8) + "." + std::to_string(i % 8)});
  }
  // Each list is laid out as its own row across the full width, with every terminal compact; the
  // top and bottom rows may have different steps.
  for (const auto* list : {&top, &bottom}) {
    const auto slots = row(static_cast<int>(list->size()), w);
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Entry& e = (*list)[i];
      t.add(e.key, e.conductor, list == &top ? kTop : kBottom, slots[i].slot, true, e.label);
    }
  }
}

void meter(TerminalList& t, const DeviceSpec& s, double w) {
  const bool three = s.phases == 3.0;
  // With current transformers, voltage taps U1 to U3 sit at slots 0 to 2 and N at 3. Below them is
  // one S1/S2 pair per phase; the pairs are 1.25 apart and 0.55 wide, so phase 3 sits at 2.5 and
  // 3.05. These keys read I1.S1 and so on, and all carry L.
  if (three && s.ct.value_or(false)) {
    for (int k = 1; k <= 3; ++k) t.labelled("U" + std::to_string(k), "L" + std::to_string(k), kTop, k - 1);
    t.add("N", "N", kTop, 3);
    for (int k = 1; k <= 3; ++k) {
      const std::string prefix = "I" + std::to_string(k) + ".";
      t.add(prefix + "S1", "L", kBottom, (k - 1) * 1.25, true, std::string("S1"));
      t.add(prefix + "S2", "L", kBottom, (k - 1) * 1.25 + 0.55, true, std::string("S2"));
    }
  } else if (three) {
    const char* conductors[] = {"L1", "L2", "L3", "N"};
    for (int i = 0; i < 4; ++i) {
      const std::string c = conductors[i];
      t.add(c + ".in", c, kTop, i);
      t.add(c + ".out", c, kBottom, i);
    }
  } else if (w < 2) {
    const auto slots = spread(2, w);
    t.add("L.in", "L", kTop, slots[0].slot, true);
    t.add("N.in", "N", kTop, slots[1].slot, true);
    t.add("L.out", "L", kBottom, slots[0].slot, true);
    t.add("N.out", "N", kBottom, slots[1].slot, true);
  } else {
    t.add("L.in", "L", kTop, 0);
    t.add("N.in", "N", kTop, w - 1);
    t.add("L.out", "L", kBottom, 0);
    t.add("N.out", "N", kBottom, w - 1);
  }
}

void terminalBlock(TerminalList& t, const DeviceSpec& s, double w) {
  // A missing conductor list is treated as empty.
  const std::vector<std::string> conductors = s.conductors.value_or(std::vector<std::string>{});
  // Any outputs value, even 0, makes this a distribution block: two inputs and up to 16 outputs,
  // all on the first listed conductor, or on L when none is listed. passThroughGroups repeats this
  // choice and the 16 and 12 caps, so the two must change together.
  if (s.outputs) {
    const std::string c = conductors.empty() ? "L" : conductors.front();
    const auto in = spread(2, w);
    t.add("X1.in", c, kTop, in[0].slot, in[0].compact);
    t.add("X1.in2", c, kTop, in[1].slot, in[1].compact);
    const int outputs = boundedCount(s.outputs, 16);
    const auto out = spread(outputs, w);
    for (int i = 0; i < outputs; ++i) {
      t.add("X1.o" + std::to_string(i + 1), c, kBottom, out[static_cast<std::size_t>(i)].slot,
            out[static_cast<std::size_t>(i)].compact);
    }
    return;
  }
  // A feed-through block has one in/out pair per conductor, at most 12; conductors past the
  // twelfth get no terminals.
  const int n = static_cast<int>(std::min<std::size_t>(conductors.size(), 12));
  const auto slots = spread(n, w);
  for (int i = 0; i < n; ++i) {
    const std::string x = "X" + std::to_string(i + 1);
    const auto& c = conductors[static_cast<std::size_t>(i)];
    const auto& sl = slots[static_cast<std::size_t>(i)];
    t.add(x + ".in", c, kTop, sl.slot, sl.compact);
    t.add(x + ".out", c, kBottom, sl.slot, sl.compact);
  }
}

// Dispatches on kind. A blank gives no terminals, and any kind not named here takes the
// pole-per-slot layout at the end. w is the device width from moduleWidth.
std::vector<TerminalDescriptor> listTerminals(const Device& device) {
  const DeviceSpec& s = device.spec;
  const std::string& k = s.kind;
  const double w = moduleWidth(s);
  TerminalList t(device.id);
  if (k == "blank") {
  } else if (k == "terminal_block") {
    terminalBlock(t, s, w);
  } else if (k == "voltage_relay") {
    voltageRelay(t, s, w);
  } else if (k == "phase_relay" || k == "phase_selector") {
    const char* conductors[] = {"L1", "L2", "L3", "N"};
    // The four inputs spread evenly from 0 to w − 1, so width 4 gives 0, 1, 2 and 3. The relay
    // then adds contact 11/12/14; the selector adds a single L output in the middle.
    for (int i = 0; i < 4; ++i) t.add(conductors[i], conductors[i], kTop, i * (w - 1) / 3);
    if (k == "phase_relay") t.signalGroup("1", w, 0);
    else t.add("L.out", "L", kBottom, (w - 1) / 2);
  } else if (k == "intermediate_relay") {
    t.labelled("A1", "L", kTop, 0);
    t.labelled("A2", "N", kBottom, 0);
    const int contacts = boundedCount(s.contacts, 4);
    // Each contact c uses width 1 at base c, so the coil keeps slot 0. Contact 1 has its common,
    // 11, on top at slot 1, with 12 and 14 at 0.73 and 1.27 below.
    for (int c = 1; c <= contacts; ++c) t.signalGroup(std::to_string(c), 1, c);
  } else if (k == "changeover") {
    changeover(t, s, w);
  } else if (k == "current_relay") {
    t.add("L.in", "L", kTop, 0);
    t.add("C.in", "L", kTop, 1);
    t.add("L.out", "L", kBottom, 0);
    t.add("C.out", "L", kBottom, 1);
  } else if (k == "time_relay") {
    t.add("L.in", "L", kTop, 0);
    t.add("L.out", "L", kBottom, 0);
  } else if (k == "contactor") {
    t.labelled("A1", "L", kTop, 0);
    t.labelled("A2", "N", kBottom, 0);
    const auto poles = poleConductors(s);
    for (std::size_t i = 0; i < poles.size(); ++i) {
      // The coil takes slot 0, so pole i sits at slot i + 1.
      t.add(poles[i] + ".in", poles[i], kTop, static_cast<double>(i + 1));
      t.add(poles[i] + ".out", poles[i], kBottom, static_cast<double>(i + 1));
    }
  } else if (k == "plc") {
    plc(t, s, w);
  } else if (k == "power_supply") {
    t.add("L", "L", kTop, 0);
    t.add("N", "N", kTop, 1);
    t.add("PE", "PE", kTop, w - 1, false, std::string("⏚"));
    t.add("V+", "DC+", kBottom, 0, false, std::string("+V"));
    t.add("V-", "DC-", kBottom, w - 1, false, std::string("−V"));
  } else if (k == "thermal_relay") {
    // These slots are fixed and do not depend on width: the three poles are packed 0.55 apart at
    // the left, and the auxiliary pairs sit at 1.73 and 2.27.
    const double slots[] = {0, 0.55, 1.1};
    for (int i = 0; i < 3; ++i) {
      const std::string c = "L" + std::to_string(i + 1);
      t.add(c + ".in", c, kTop, slots[i], true);
      t.add(c + ".out", c, kBottom, slots[i], true);
    }
    // Auxiliary contacts: 95-96 opens and 97-98 closes when the relay trips.
    t.labelled("95", "L", kTop, 1.73, true);
    t.labelled("97", "L", kTop, 2.27, true);
    t.labelled("96", "L", kBottom, 1.73, true);
    t.labelled("98", "L", kBottom, 2.27, true);
  } else if (k == "socket") {
    t.add("L", "L", kTop, 0);
    t.add("N", "N", kTop, w - 1);
    t.add("PE", "PE", kBottom, (w - 1) / 2);
  } else if (k == "indicator") {
    if (s.phases == 3.0) {
      // spread(3, 2) gives slots of about -0.17, 0.5 and 1.17 for the three phases, with N below
      // the middle one.
      const auto slots = spread(3, 2);
      for (int i = 0; i < 3; ++i) {
        const std::string c = "L" + std::to_string(i + 1);
        t.add(c, c, kTop, slots[static_cast<std::size_t>(i)].slot, true);
      }
      t.add("N", "N", kBottom, 0.5);
    } else {
      t.add("L", "L", kTop, 0);
      t.add("N", "N", kBottom, 0);
    }
  } else if (k == "meter") {
    meter(t, s, w);
  } else if (k == "current_transformer") {
    t.labelled("P1", "L", kTop, 0);
    t.labelled("S1", "L", kTop, 1);
    t.labelled("P2", "L", kBottom, 0);
    t.labelled("S2", "L", kBottom, 1);
  } else if (k == "spd") {
    // One top terminal per pole, named after its conductor, and a single PE in the middle of the
    // bottom.
    t.topRow(keyedByConductor(poleConductors(s)), w);
    t.add("PE", "PE", kBottom, (w - 1) / 2);
  } else {
    // Breakers, fuses, isolators, RCDs, RCBOs, AFDDs and any kind not listed: a pole each, in at
    // the top and out at the bottom.
    const auto poles = poleConductors(s);
    // Each pole's slot is used for both its in and its out terminal, so the two line up
    // vertically.
    const auto slots = spread(static_cast<int>(poles.size()), w);
    for (std::size_t i = 0; i < poles.size(); ++i) {
      t.add(poles[i] + ".in", poles[i], kTop, slots[i].slot, slots[i].compact);
      t.add(poles[i] + ".out", poles[i], kBottom, slots[i].slot, slots[i].compact);
    }
  }
  return t.take();
}

// Returns 0, 1 or 2 for L1, L2 and L3, and -1 for anything else, including L and N.
int phaseIndex(std::string_view c) {
  for (int i = 0; i < 3; ++i) {
    if (kPhases[i] == c) return i;
  }
  return -1;
}

// Splits at every dot and keeps empty parts: "I.L1" gives {I, L1}, "a..b" gives {a, "", b}, and a
// key without dots is one part. The views point into key, so the characters behind it must outlive
// the result.
std::vector<std::string_view> keyParts(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    parts.push_back(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Searches every rail in turn and returns nullptr when no device has the id.
const Device* deviceById(const Document& d, std::string_view id) {
  for (const auto& rail : d.panel.rails) {
    for (const auto& device : rail.devices) {
      if (device.id == id) return &device;
    }
  }
  return nullptr;
}

template <class T>
const T* byId(const std::vector<T>& records, std::string_view id) {
  for (const auto& r : records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// A failed check: text is the English template with its {name} placeholders filled from params,
// and params is kept alongside for translation.
WiringCheck refusal(std::string key, const char* english, Json params = Json::object()) {
  WiringCheck c;
  c.ok = false;
  c.key = std::move(key);
  c.text = fillPlaceholders(english, params);
  c.params = std::move(params);
  return c;
}

}  // namespace

// Without a colon, the whole string is the owner and the key is empty, so "qf1" gives {qf1, ""}.
TerminalRef parseTerminalRef(std::string_view ref) {
  const std::size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return {std::string(ref), std::string()};
  return {std::string(ref.substr(0, colon)), std::string(ref.substr(colon + 1))};
}

// Joins owner and key with one colon; parseTerminalRef undoes it for owner ids that contain no
// colon.
std::string terminalRef(std::string_view ownerId, std::string_view key) {
  std::string ref;
  ref.reserve(ownerId.size() + key.size() + 1);
  ref.append(ownerId).push_back(':');
  ref.append(key);
  return ref;
}

// The test is symmetric. Apart from L, a conductor matches only itself, so N joins only N and PE
// only PE unless one of checkConnect's exceptions applies.
bool conductorsCompatible(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return (a == "L" && isPhaseConductor(b)) || (b == "L" && isPhaseConductor(a));
}

bool isValidPhaseOrder(const std::optional<std::vector<std::string>>& order) {
  // Requires exactly three entries with each of L1, L2 and L3 once, so {L1, L1, L2} and {L1, L2,
  // N} are rejected; a missing order is invalid too.
  if (!order || order->size() != 3) return false;
  for (auto p : kPhases) {
    if (std::count(order->begin(), order->end(), p) != 1) return false;
  }
  return true;
}

std::vector<TerminalDescriptor> deviceTerminalsWithoutPhaseOrder(const Device& device) { return listTerminals(device); }

std::vector<TerminalDescriptor> deviceTerminals(const Device& device) {
  auto terminals = listTerminals(device);
  if (!isValidPhaseOrder(device.phaseOrder)) return terminals;
  // Each terminal carrying a phase takes the order's entry at that phase's index and keeps its
  // original conductor in pole. The order {L3, L1, L2} makes the L1 terminal carry L3 with pole
  // L1. L, N, PE and DC terminals are left as they are.
  for (auto& t : terminals) {
    const int k = phaseIndex(t.conductor);
    if (k < 0) continue;
    t.pole = t.conductor;
    t.conductor = (*device.phaseOrder)[static_cast<std::size_t>(k)];
  }
  return terminals;
}

bool offersPhaseOrder(const Device& device) {
  // Uses the list without phase order, so the offer does not depend on an order already set.
  // Terminal blocks are excluded even when they carry all three phases.
  if (device.spec.kind == "terminal_block") return false;
  const auto terminals = deviceTerminalsWithoutPhaseOrder(device);
  for (auto p : kPhases) {
    if (std::none_of(terminals.begin(), terminals.end(), [&](const auto& t) { return t.conductor == p; })) return false;
  }
  return true;
}

std::optional<std::string> terminalPhase(const Device& device, std::string_view key) {
  // Works from the key, not the conductor. "I.L2" yields L2, mapped through a valid order, while
  // "A1" yields none even though its conductor is L.
  for (auto part : keyParts(key)) {
    const int k = phaseIndex(part);
    if (k < 0) continue;
    if (isValidPhaseOrder(device.phaseOrder)) return (*device.phaseOrder)[static_cast<std::size_t>(k)];
    return std::string(part);
  }
  return std::nullopt;
}

bool mayBeFedFromEitherEdge(const Device& device) {
  bool anyIn = false, anyOut = false;
  // Keys ending in neither .in nor .out, such as A1 or 95, are ignored. A single .in at the bottom
  // or .out at the top rules the device out, and the device needs at least one of each.
  for (const auto& t : deviceTerminalsWithoutPhaseOrder(device)) {
    if (endsWith(t.key, ".in")) {
      anyIn = true;
      if (t.side != kTop) return false;
    } else if (endsWith(t.key, ".out")) {
      anyOut = true;
      if (t.side != kBottom) return false;
    }
  }
  return anyIn && anyOut;
}

std::optional<bool> isSupplySide(const Device& device, std::string_view key) {
  const bool in = endsWith(key, ".in");
  const bool out = endsWith(key, ".out");
  if (!in && !out) return std::nullopt;
  // feed "bottom" counts only for devices that may be fed from either edge; for any other device,
  // .in stays the supply side.
  const bool fedFromBottom = device.feed == "bottom" && mayBeFedFromEitherEdge(device);
  return in ? !fedFromBottom : fedFromBottom;
}

std::vector<std::vector<std::string>> passThroughGroups(const Device& device) {
  std::vector<std::vector<std::string>> groups;
  if (device.spec.kind != "terminal_block") return groups;
  if (device.spec.outputs) {
    std::vector<std::string> group = {"X1.in", "X1.in2"};
    const int outputs = boundedCount(device.spec.outputs, 16);
    for (int i = 1; i <= outputs; ++i) group.push_back("X1.o" + std::to_string(i));
    groups.push_back(std::move(group));
    return groups;
  }
  // Conductors past the twelfth form no group, matching terminalBlock.
  const std::size_t n = std::min<std::size_t>(device.spec.conductors ? device.spec.conductors->size() : 0, 12);
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string x = "X" + std::to_string(i);
    groups.push_back({x + ".in", x + ".out"});
  }
  return groups;
}

std::vector<OwnedTerminal> sourceTerminals(const Source& source) {
  std::vector<OwnedTerminal> out;
  const auto phases = sourcePhases(source);
  // Phase conductors, then N and PE, each under a prefix.
  auto ac = [&](const std::string& prefix) {
    for (const auto& p : phases) out.push_back({prefix + p, p});
    out.push_back({prefix + "N", "N"});
    out.push_back({prefix + "PE", "PE"});
  };
  const std::string& type = source.type;
  // Assignment replaces out with the fixed list; a type not named here returns no terminals.
  if (type == "battery" || type == "solar") {
    out = {{"DC+", "DC+"}, {"DC-", "DC-"}};
  } else if (type == "pv_inverter") {
    out = {{"pv.DC+", "DC+"}, {"pv.DC-", "DC-"}, {"ac.L", "L"}, {"ac.N", "N"}, {"ac.PE", "PE"}};
  } else if (type == "grid" || type == "generator") {
    ac("");
  } else if (type == "power_station" || type == "stabilizer" || type == "inverter") {
    ac("ac_in.");
    ac("ac_out.");
    if (type == "inverter") {
      out.push_back({"dc.DC+", "DC+"});
      out.push_back({"dc.DC-", "DC-"});
      const SourceSpec* spec = source.spec ? &*source.spec : nullptr;
      // A PV input is added only when pvMaxW is set and non-zero, and a generator input only when
      // generatorInput is true; both need a spec.
      if (spec && spec->pvMaxW && *spec->pvMaxW != 0) {
        out.push_back({"pv.DC+", "DC+"});
        out.push_back({"pv.DC-", "DC-"});
      }
      if (spec && spec->generatorInput.value_or(false)) ac("gen.");
    }
  }
  return out;
}

std::vector<OwnedTerminal> busbarTerminals(const Busbar& busbar) {
  std::vector<OwnedTerminal> out;
  // Only bars of kind bus have pins. Pins are numbered from 1, so conductor N with 3 pins gives
  // N.1, N.2 and N.3.
  if (busbar.kind != "bus") return out;
  const int pins = boundedCount(busbar.pins, 64);
  for (int i = 1; i <= pins; ++i) out.push_back({busbar.conductor + "." + std::to_string(i), busbar.conductor});
  return out;
}

std::vector<std::string> lineConductors(double cores) {
  // 4 cores give L N PE, and 2.5 cores give L N.
  if (cores >= 5) return {"L1", "L2", "L3", "N", "PE"};
  if (cores >= 3) return {"L", "N", "PE"};
  return {"L", "N"};
}

std::vector<std::string> linePhaseCores(double cores) {
  std::vector<std::string> out;
  for (auto& c : lineConductors(cores)) {
    // Keeps only the entries isPhaseConductor accepts, in the same order.
    if (isPhaseConductor(c)) out.push_back(std::move(c));
  }
  return out;
}

std::vector<OwnedTerminal> lineTerminals(const Line& line) {
  std::vector<OwnedTerminal> out;
  // Two terminals per conductor, start then end, both carrying that conductor.
  for (const auto& c : lineConductors(line.cable.cores)) {
    out.push_back({c + ".start", c});
    out.push_back({c + ".end", c});
  }
  return out;
}

const RegisteredTerminal* TerminalRegistry::find(std::string_view ref) const {
  // Copies the view into a std::string for the lookup. The returned pointer points into
  // terminals_, so a later add that grows the vector invalidates it.
  auto it = index_.find(std::string(ref));
  return it == index_.end() ? nullptr : &terminals_[it->second];
}

void TerminalRegistry::add(RegisteredTerminal terminal) {
  // A reference already present is dropped, so the first add wins. The index stores the position
  // the terminal is about to take.
  if (index_.count(terminal.ref)) return;
  index_.emplace(terminal.ref, terminals_.size());
  terminals_.push_back(std::move(terminal));
}

TerminalRegistry terminalRegistry(const Document& d) {
  TerminalRegistry registry;
  for (const auto& s : d.sources) {
    // The order (sources, rail devices, bars, then lines) decides which owner keeps a reference
    // that two of them produce. The wire limits are 4 per source terminal, 2 per device terminal,
    // and 1 per bar pin and line end.
    for (const auto& t : sourceTerminals(s)) registry.add({terminalRef(s.id, t.key), s.id, t.conductor, 4, std::nullopt});
  }
  for (const auto& rail : d.panel.rails) {
    for (const auto& device : rail.devices) {
      // A terminal block is rated by its cross-section, not by a protective rating.
      const std::optional<double> rated =
          device.spec.kind == "terminal_block" ? std::nullopt : device.spec.ratedA;
      // Device terminals are moved out of the freshly built list, which is discarded afterwards.
      for (auto& t : deviceTerminals(device)) registry.add({std::move(t.ref), device.id, std::move(t.conductor), 2, rated});
    }
  }
  for (const auto& b : d.panel.busbars) {
    for (const auto& t : busbarTerminals(b)) registry.add({terminalRef(b.id, t.key), b.id, t.conductor, 1, std::nullopt});
  }
  for (const auto& l : d.lines) {
    for (const auto& t : lineTerminals(l)) registry.add({terminalRef(l.id, t.key), l.id, t.conductor, 1, std::nullopt});
  }
  return registry;
}

int wireCount(const Document& d, std::string_view ref) {
  int n = 0;
  // A wire counts once even when both of its ends are the same reference.
  for (const auto& w : d.wires) n += (w.from == ref || w.to == ref) ? 1 : 0;
  return n;
}

WiringCheck checkConnect(const Document& d, const TerminalRegistry& registry, std::string_view a, std::string_view b) {
  // The rules run in a fixed order and the first failure is returned: same reference, unknown
  // terminal, same owner, incompatible conductors, duplicate wire, full terminal.
  if (a == b) return refusal("commands.wire.sameTerminal", "A wire cannot loop back to the same terminal");
  const RegisteredTerminal* ta = registry.find(a);
  const RegisteredTerminal* tb = registry.find(b);
  if (!ta || !tb) return refusal("commands.notFound.terminal", "Terminal not found");

  const TerminalRef ra = parseTerminalRef(a), rb = parseTerminalRef(b);
  const auto pa = keyParts(ra.key), pb = keyParts(rb.key);

  // Joining the phases of one changeover input feeds a single-phase backup into all three.
  bool phaseBridge = false;
  if (ra.ownerId == rb.ownerId && pa.size() >= 2 && pb.size() >= 2 && pa[0] == pb[0] && (pa[0] == "I" || pa[0] == "II") &&
      phaseIndex(pa[1]) >= 0 && phaseIndex(pb[1]) >= 0) {
    const Device* device = deviceById(d, ra.ownerId);
    phaseBridge = device && device->spec.kind == "changeover";
  }
  // The PEN split of a TN-C-S supply joins the N bar to the PE bar.
  auto busConductor = [&](const std::string& owner) -> std::string_view {
    const Busbar* bar = byId(d.panel.busbars, owner);
    // An owner that is not a bus bar gives an empty view, which equals neither N nor PE.
    return bar && bar->kind == "bus" ? std::string_view(bar->conductor) : std::string_view();
  };
  const auto ca = busConductor(ra.ownerId), cb = busConductor(rb.ownerId);
  const bool neutralToEarth = (ca == "N" && cb == "PE") || (ca == "PE" && cb == "N");
  // Batteries in series: plus of one to minus of the next.
  auto hasPart = [](const std::vector<std::string_view>& parts, std::string_view p) {
    return std::find(parts.begin(), parts.end(), p) != parts.end();
  };
  auto isBattery = [&](const std::string& owner) {
    const Source* s = byId(d.sources, owner);
    return s && s->type == "battery";
  };
  // Matches on key parts, so "bat1:DC+" to "bat2:DC-" qualifies, and so does a battery joined to
  // another owner's dc.DC- terminal. One battery end is enough.
  const bool seriesLink = ((hasPart(pa, "DC+") && hasPart(pb, "DC-")) || (hasPart(pa, "DC-") && hasPart(pb, "DC+"))) &&
                          (isBattery(ra.ownerId) || isBattery(rb.ownerId));

  // This check uses the registered owner, and neither the series exception nor the N–PE exception
  // lifts it, so a battery's own DC+ and DC- still cannot be joined.
  if (ta->ownerId == tb->ownerId && !phaseBridge) {
    return refusal("commands.wire.sameDevice", "Terminals of one device are joined by its contacts, not by a wire");
  }
  // Each exception skips only this conductor check; the duplicate and capacity rules below still
  // apply.
  if (!phaseBridge && !conductorsCompatible(ta->conductor, tb->conductor) && !neutralToEarth && !seriesLink) {
    Json params = Json::object();
    params["a"] = ta->conductor;
    params["b"] = tb->conductor;
    return refusal("commands.wire.incompatible", "Incompatible conductors: {a} and {b}", std::move(params));
  }
  for (const auto& w : d.wires) {
    // Wires are treated as undirected: an existing wire in either direction counts as the same
    // connection.
    if ((w.from == a && w.to == b) || (w.from == b && w.to == a)) {
      return refusal("commands.wire.alreadyConnected", "These terminals are already connected");
    }
  }
  for (const RegisteredTerminal* t : {ta, tb}) {
    // A terminal is full once it already has maxWires wires, so a device terminal with 2 wires
    // refuses a third.
    if (wireCount(d, t->ref) >= t->maxWires) {
      Json params = Json::object();
      params["ref"] = t->ref;
      params["max"] = t->maxWires;
      return refusal("commands.wire.terminalFull", "Terminal {ref} is full (max. {max})", std::move(params));
    }
  }
  return WiringCheck{};
}

WiringCheck checkConnect(const Document& d, std::string_view a, std::string_view b) {
  // Builds a fresh registry on every call; a caller checking many pairs can build one registry
  // with terminalRegistry and pass it to the other overload.
  return checkConnect(d, terminalRegistry(d), a, b);
}

WiringCheck checkFitsOnRail(const Rail& rail, double width, double position, std::string_view movingId) {
  // Device edges are sums of module widths such as 1.5 and 2.5; the tolerance keeps touching
  // devices touching.
  constexpr double kTolerance = 1e-9;
  // Non-finite input fails at once. The position must be a whole, non-negative module number, and
  // the device may end at most the tolerance past the rail.
  bool fits = std::isfinite(position) && std::isfinite(width) && position == std::floor(position) && position >= 0 &&
              position + width <= rail.modules + kTolerance;
  for (const auto& other : rail.devices) {
    if (!fits) break;
    // An empty movingId skips nothing; otherwise the device being moved does not block its own new
    // position.
    if (!movingId.empty() && other.id == movingId) continue;
    const double start = other.position, end = other.position + moduleWidth(other.spec);
    // Two devices do not overlap when the other one ends at or before this start, or begins at or
    // after this end. A device at 2 of width 1 ends at 3, so a device at 3 fits. The loop stops at
    // the first failure.
    fits = end <= position + kTolerance || start >= position + width - kTolerance;
  }
  if (fits) return WiringCheck{};
  return refusal("commands.noRoomOnRail", "No room: the device overlaps another or goes past the end of the rail");
}

bool fitsOnRail(const Rail& rail, double width, double position, std::string_view movingId) {
  return checkFitsOnRail(rail, width, position, movingId).ok;
}

std::optional<double> firstFreePosition(const Rail& rail, double width, std::string_view movingId) {
  // !(width > 0) also rejects NaN. A non-finite rail length is refused so that the loop below
  // ends.
  if (!(width > 0) || !std::isfinite(width) || !std::isfinite(rail.modules)) return std::nullopt;
  // Tries whole positions 0, 1, 2, … while the device still ends within the rail, and returns the
  // first one fitsOnRail accepts.
  for (double p = 0; p + width <= rail.modules; p += 1) {
    if (fitsOnRail(rail, width, p, movingId)) return p;
  }
  return std::nullopt;
}

// Divides by 10, rounds and multiplies back: 220 V gives 381.05, then 38.105 rounds to 38, so the
// result is 380 V.
double lineToLineVoltage(double phaseVoltage) { return std::round(phaseVoltage * std::sqrt(3.0) / 10) * 10; }

}  // namespace tarvel
