// Disjoint sets over terminals numbered in registration order. The representative of a set is
// always its earliest-registered member, which is what makes a net's id stable: it does not
// depend on the order in which joins were made.
#pragma once

#include <numeric>
#include <vector>

namespace tarvel::engine {

class UnionFind {
 public:
  UnionFind() = default;
  explicit UnionFind(int n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }

  int add() {
    parent_.push_back(static_cast<int>(parent_.size()));
    return parent_.back();
  }
  int size() const { return static_cast<int>(parent_.size()); }

  int find(int x) {
    int root = x;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[x] != root) {  // path compression
      int next = parent_[x];
      parent_[x] = root;
      x = next;
    }
    return root;
  }

  void merge(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (a < b) parent_[b] = a;
    else parent_[a] = b;
  }

 private:
  std::vector<int> parent_;
};

}  // namespace tarvel::engine
