// tarvel terminals: every owner's terminals with their conductor and wire limits, and every wire
// end that does not resolve or breaks a wiring rule, with the reason.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "catalog/terminals.h"
#include "cli_io.h"
#include "cli_project.h"
#include "document/read_document.h"
#include "json/json.h"

namespace tarvel::cli {
namespace {

// A terminal owner as the report lists it. The kind names the collection the id was found in.
struct Owner {
  std::string id;
  std::string kind;  // source, device, busbar, line
};

// Order: sources, then devices rail by rail, then busbars whose kind is "bus", then lines. An
// owner with no registered terminals still appears, with an empty list.
std::vector<Owner> ownersOf(const Document& document) {
  std::vector<Owner> owners;
  for (const Source& s : document.sources) owners.push_back({s.id, "source"});
  for (const Rail& rail : document.panel.rails) {
    for (const Device& d : rail.devices) owners.push_back({d.id, "device"});
  }
  for (const Busbar& b : document.panel.busbars) {
    if (b.kind == "bus") owners.push_back({b.id, "busbar"});
  }
  for (const Line& l : document.lines) owners.push_back({l.id, "line"});
  return owners;
}

// The message key is prefixed with "editor.". "end" is set to "from" or "to" for an unresolved
// end, and left out for a wiring-rule failure.
Json problem(const WiringCheck& check, const char* end) {
  Json p = {{"key", "editor." + check.key}, {"params", check.params}, {"text", check.text}};
  if (end) p["end"] = end;
  return p;
}

// The wires are laid one after another, as the editor would have made them: each is checked
// against the wires before it, so the third wire on a two-wire terminal is the one reported and a
// repeated wire is "already connected" while the first of the pair is fine.
Json checkWires(const Document& document, const TerminalRegistry& registry) {
  Json wires = Json::array();
  // `laid` starts with no wires. Each wire is appended after its own check, even one that failed,
  // so it still counts against every later wire.
  Document laid = document;
  laid.wires.clear();
  for (const Wire& wire : document.wires) {
    Json problems = Json::array();
    const bool fromKnown = registry.find(wire.from) != nullptr;
    const bool toKnown = registry.find(wire.to) != nullptr;
    // A made-up "not found" result is reported once for each end that is missing; a wire with two
    // unknown ends gets two problems.
    WiringCheck missing;
    missing.ok = false;
    missing.key = "commands.notFound.terminal";
    missing.params = Json::object();
    missing.text = "Terminal not found";
    if (!fromKnown) problems.push_back(problem(missing, "from"));
    if (!toKnown) problems.push_back(problem(missing, "to"));
    // The wiring rules are checked only when both ends resolve, and only against the wires laid
    // before this one.
    if (fromKnown && toKnown) {
      const WiringCheck check = checkConnect(laid, registry, wire.from, wire.to);
      if (!check.ok) problems.push_back(problem(check, nullptr));
    }
    wires.push_back({{"id", wire.id}, {"from", wire.from}, {"to", wire.to}, {"ok", problems.empty()}, {"problems", problems}});
    laid.wires.push_back(wire);
  }
  return wires;
}

Json report(const Document& document) {
  const TerminalRegistry registry = terminalRegistry(document);
  // Wires per terminal ref. A wire from a to b counts once on each end; a wire from a to a counts
  // once on a, not twice.
  std::map<std::string, int, std::less<>> wiresOn;
  for (const Wire& w : document.wires) {
    ++wiresOn[w.from];
    if (w.to != w.from) ++wiresOn[w.to];
  }
  std::map<std::string, Json, std::less<>> byOwner;
  // Terminals are grouped by owner id. Within each owner they keep the order the registry lists
  // them in.
  for (const RegisteredTerminal& t : registry.all()) {
    Json entry = {{"key", parseTerminalRef(t.ref).key},
                  {"ref", t.ref},
                  {"conductor", t.conductor},
                  {"maxWires", t.maxWires},
                  {"wires", wiresOn.count(t.ref) ? wiresOn.find(t.ref)->second : 0}};
    if (t.ratedA) entry["ratedA"] = *t.ratedA;
    byOwner[t.ownerId].push_back(std::move(entry));
  }
  Json owners = Json::array();
  // Only owners from ownersOf are printed, so terminals whose owner id is not in that list are
  // left out of the report.
  for (const Owner& o : ownersOf(document)) {
    auto it = byOwner.find(o.id);
    owners.push_back({{"id", o.id}, {"kind", o.kind}, {"terminals", it == byOwner.end() ? Json::array() : it->second}});
  }
  Json wires = checkWires(document, registry);
  // The report is ok only when every wire is ok; an empty wire list counts as ok.
  bool ok = true;
  for (const auto& w : wires) ok = ok && w["ok"].get<bool>();
  return {{"ok", ok}, {"owners", std::move(owners)}, {"wires", std::move(wires)}};
}

// The text form of the report: owners with their terminals, then the wires with "ok" or each
// problem.
void printText(const Json& r, std::ostream& out) {
  for (const auto& owner : r["owners"]) {
    out << owner["id"].get<std::string>() << " (" << owner["kind"].get<std::string>() << ")\n";
    for (const auto& t : owner["terminals"]) {
      out << "  " << t["key"].get<std::string>() << "  " << t["conductor"].get<std::string>() << "  max "
          << formatNumber(t["maxWires"].get<double>()) << " wire" << (t["maxWires"].get<double>() == 1 ? "" : "s");
      if (t.contains("ratedA")) out << ", " << formatNumber(t["ratedA"].get<double>()) << " A";
      const double used = t["wires"].get<double>();
      if (used > 0) out << "  [" << formatNumber(used) << " wired]";
      out << '\n';
    }
  }
  // With no wires at all, the "wires" heading is not printed.
  if (r["wires"].empty()) return;
  out << "wires\n";
  for (const auto& w : r["wires"]) {
    out << "  " << w["id"].get<std::string>() << "  " << w["from"].get<std::string>() << " -> "
        << w["to"].get<std::string>();
    if (w["ok"].get<bool>()) {
      out << "  ok\n";
      continue;
    }
    // All of a wire's problems go on its one line, each prefixed with FAIL.
    for (const auto& p : w["problems"]) {
      out << "  FAIL";
      if (p.contains("end")) out << " (" << p["end"].get<std::string>() << ")";
      out << ": " << p["text"].get<std::string>();
    }
    out << '\n';
  }
}

}  // namespace

// Exit codes: 2 for bad arguments, and 1 for an unreadable file or any wire that fails. The report
// is printed in full before that exit.
int runTerminals(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const ArgsResult r = parseArgs(argv, {{"--json", false}});
  if (!r.ok) {
    err << r.error << '\n';
    return 2;
  }
  if (r.args.positional.size() != 1) {
    err << "Usage: tarvel terminals FILE [--json]\n";
    return 2;
  }
  Document document;
  if (!readProjectFile(r.args.positional[0], MessageSource{}, document, err)) return 1;
  const Json result = report(document);
  if (r.args.has("--json")) {
    out << writeJson(result, 2) << '\n';
  } else {
    printText(result, out);
  }
  return result["ok"].get<bool>() ? 0 : 1;
}

}  // namespace tarvel::cli
