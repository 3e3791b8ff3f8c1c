// Helpers shared by the outputs tests: messages in a chosen language and devices from the built-in
// catalog.
#pragma once

#include <string>

#include "catalog/catalog.h"
#include "document/document.h"
#include "document/record_json.h"
#include "editing/tests/editing_fixtures.h"
#include "i18n/messages.h"

namespace tarvel::outputs::testing {

// The shipped catalogues with `locale` current (all four loaded).
inline const i18n::Messages& messagesIn(const std::string& locale) {
  static std::map<std::string, i18n::Messages> byLocale;
  auto it = byLocale.find(locale);
  if (it == byLocale.end()) {
    i18n::Messages m = editing::testing::englishMessages();
    m.setLocale(locale);
    it = byLocale.emplace(locale, std::move(m)).first;
  }
  return it->second;
}

// The settings of a built-in catalog entry as a device spec.
inline DeviceSpec builtinSpec(const std::string& slug) {
  const CatalogEntry* entry = builtinCatalog().find(slug);
  if (!entry) throw std::runtime_error("no catalog entry " + slug);
  return recordFromJson<DeviceSpec>(entry->spec).value();
}

// A device made from a built-in entry, as placing it would.
inline Device builtinDevice(const std::string& id, const std::string& slug, double position) {
  Device d;
  d.id = id;
  d.catalogRef = slug;
  d.spec = builtinSpec(slug);
  d.position = position;
  d.state = "on";
  return d;
}

// grid → rcd1 (rcd.40a.30ma at 0) → qf1 (C16 at 2), with qf2 (C10 at 3) and qf3 (C16 at 4) on qf1's
// input through a comb; qf1, qf2, qf3 feed the lines l1, l2, l3 (no points yet).
inline editing::testing::Board rcdGroupBoard(double railModules = 18) {
  editing::testing::Board b = editing::testing::board().rail("r1", railModules);
  b.mutableDoc().panel.rails[0].devices = {builtinDevice("rcd1", "rcd.40a.30ma", 0),
                                           builtinDevice("qf1", "breaker.c16.1p", 2),
                                           builtinDevice("qf2", "breaker.c10.1p", 3),
                                           builtinDevice("qf3", "breaker.c16.1p", 4)};
  b.wire("w1", "grid:L", "rcd1:L.in")
      .wire("w2", "grid:N", "rcd1:N.in")
      .wire("w3", "rcd1:L.out", "qf1:L.in")
      .comb("c1", {"qf1:L.in", "qf2:L.in", "qf3:L.in"})
      .line("l1")
      .line("l2")
      .line("l3")
      .wire("w4", "qf1:L.out", "l1:L.start")
      .wire("w5", "qf2:L.out", "l2:L.start")
      .wire("w6", "qf3:L.out", "l3:L.start");
  return b;
}

// A source made from a built-in entry with the given settings.
inline Source catalogSource(const std::string& id, const std::string& type, const std::string& slug, SourceSpec spec) {
  Source s;
  s.id = id;
  s.type = type;
  s.catalogRef = slug;
  s.spec = std::move(spec);
  return s;
}

}  // namespace tarvel::outputs::testing
