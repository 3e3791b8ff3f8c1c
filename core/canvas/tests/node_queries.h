// Looking into a drawn tree from tests: every node, nodes by class or text, numbers of attributes.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/scene.h"

namespace tarvel::canvas::testing {

inline void visit(const Node& node, const std::function<void(const Node&)>& f) {
  f(node);
  for (const Node& c : node.children) visit(c, f);
}

inline std::vector<const Node*> findAll(const Node& root, const std::function<bool(const Node&)>& match) {
  std::vector<const Node*> out;
  visit(root, [&](const Node& n) {
    if (match(n)) out.push_back(&n);
  });
  return out;
}

inline std::vector<const Node*> findAll(const Group& g, const std::function<bool(const Node&)>& match) {
  std::vector<const Node*> out;
  for (const Node& n : g.nodes) {
    for (const Node* hit : findAll(n, match)) out.push_back(hit);
  }
  return out;
}

// Whether the class list holds `cls` as a whole word.
inline bool hasClass(const Node& n, std::string_view cls) {
  const std::string* c = n.attr("class");
  if (!c) return false;
  const std::string padded = " " + *c + " ";
  return padded.find(" " + std::string(cls) + " ") != std::string::npos;
}

inline std::vector<const Node*> withClass(const Node& root, std::string_view cls) {
  return findAll(root, [&](const Node& n) { return hasClass(n, cls); });
}

inline std::vector<std::string> texts(const Node& root) {
  std::vector<std::string> out;
  for (const Node* n : findAll(root, [](const Node& n) { return n.tag == "text"; })) out.push_back(n->text);
  return out;
}

inline std::vector<std::string> texts(const Group& g) {
  std::vector<std::string> out;
  for (const Node* n : findAll(g, [](const Node& n) { return n.tag == "text"; })) out.push_back(n->text);
  return out;
}

// An attribute as a number; NaN when the node has no such attribute.
inline double num(const Node& n, std::string_view attr) {
  const std::string* v = n.attr(attr);
  return v ? std::stod(*v) : std::nan("");
}

}  // namespace tarvel::canvas::testing
