// The connection graph of the single-line diagram: sources, switching and protective devices and
// cable lines as nodes, joined where an output of one shares an electrical net with an input of
// another. Only phase conductors and DC+ take part; N and PE are left out of the diagram.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace tarvel::outputs {

struct SingleLineNode {
  std::string id;     // source, device or line id
  std::string kind;   // source | device | line
  std::string type;   // the source type or the device kind; "line" for a line
  int phases = 1;     // 3 when the node's terminals carry three distinct AC phase conductors

  bool operator==(const SingleLineNode&) const = default;
};

struct SingleLineEdge {
  std::string from;
  std::string to;
  std::optional<std::string> fromPort;  // the named output or input the connection uses
  std::optional<std::string> toPort;

  bool operator==(const SingleLineEdge&) const = default;
};

struct SingleLineGraph {
  std::vector<SingleLineNode> nodes;  // sources, then devices rail by rail by position, then lines
  std::vector<SingleLineEdge> edges;
};

// Kinds of rail devices that never become nodes: they switch or carry nothing of the main circuit.
bool isSingleLineNodeDevice(const Device& device);

SingleLineGraph singleLineGraph(const Document& document);

}  // namespace tarvel::outputs
