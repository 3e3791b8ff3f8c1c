// Test helpers for the editing commands: the English catalogue, catalog items, and a builder of
// typed boards so that a case states only what it is about.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"
#include "i18n/messages.h"

namespace tarvel::editing::testing {

// The shipped English and Ukrainian catalogues, English current.
const i18n::Messages& englishMessages();
CommandTexts englishTexts();

// Catalog entries made up for a case (named by their slug), and entries of the built-in catalog.
CatalogEntry breakerItem(double ratedA = 16, const std::string& poles = "1P");  // 1 module for 1P, 2 otherwise
CatalogEntry itemOf(const std::string& slug, const std::string& kind, Json spec);
CatalogEntry builtinItem(const std::string& slug);
CatalogEntry blankItem();  // blank.1m

DeviceSpec breakerSpec(double ratedA = 16, const std::string& poles = "1P");
DeviceSpec widthSpec(double width);  // a breaker of any width

// board().rail("r1", 18).device("qf1", breakerSpec(), 0).wire("w1", "qf1:L.out", "qf2:L.in").doc()
class Board {
 public:
  Board();  // the empty project without its rail: one grid source, the N and PE bars

  Board& rail(const std::string& id, double modules = 18, std::optional<std::string> panelId = std::nullopt);
  // On the last rail added.
  Board& device(const std::string& id, const DeviceSpec& spec, double position, const std::string& state = "on");
  Board& wire(const std::string& id, const std::string& from, const std::string& to);
  Board& comb(const std::string& id, std::vector<std::string> terminals, std::optional<std::string> group = std::nullopt);
  Board& line(const std::string& id, std::optional<std::string> feeds = std::nullopt);
  Board& fixture(const std::string& id, const std::string& kind, const std::string& lineId);
  Board& appliance(const std::string& id, const std::string& fixtureId);
  Board& panel(const std::string& id, const std::string& name, const std::string& kind = "sub");

  const Document& doc() const { return doc_; }
  Document& mutableDoc() { return doc_; }

 private:
  Document doc_;
};

inline Board board() { return Board(); }

// The ids of a rail's devices in order.
std::vector<std::string> deviceIds(const Document& d, const std::string& railId);
std::vector<double> devicePositions(const Document& d, const std::string& railId);
std::vector<std::string> wireIds(const Document& d);
std::vector<std::string> busbarIds(const Document& d);

// Validates a command (failing the test with its reason when refused) and applies it.
Document applied(const Command& command, const Document& d);

}  // namespace tarvel::editing::testing
