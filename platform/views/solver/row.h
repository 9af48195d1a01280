#pragma once

// Internal to the solver library: one sparse row of the simplex tableau.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace views::solver::detail {

// Below this a coefficient counts as zero, and so does a constant of ordinary size (the solver
// widens it for constants built from large coordinates). Layout coefficients sit near 1, so
// 1e-8 is far above rounding noise and far below any meaningful quantity.
inline constexpr double kEpsilon = 1e-8;
inline bool nearZero(double v) {
  return v < kEpsilon && -v < kEpsilon;
}

using SymbolId = std::uint32_t;
inline constexpr SymbolId kNoSymbol = std::numeric_limits<SymbolId>::max();

struct Cell {
  SymbolId symbol;
  double coefficient;
};

// Reads `basic = constant + sum(coefficient * symbol)`; `basic` is kNoSymbol for objective rows
// and free slots. Cells are sorted by symbol, so merging two rows is one linear pass.
struct Row {
  SymbolId basic = kNoSymbol;
  double constant = 0.0;
  std::vector<Cell> cells;

  double coefficientFor(SymbolId s) const {
    auto it = find(s);
    return it != cells.end() && it->symbol == s ? it->coefficient : 0.0;
  }

  std::vector<Cell>::const_iterator find(SymbolId s) const {
    return std::lower_bound(cells.begin(), cells.end(), s,
                            [](const Cell& c, SymbolId id) { return c.symbol < id; });
  }

  // Adds `coefficient * s`. Tells `onAdd(s)` / `onDrop(s)` when the cell appears or cancels.
  template <class OnAdd, class OnDrop>
  void insert(SymbolId s, double coefficient, OnAdd&& onAdd, OnDrop&& onDrop) {
    auto it = std::lower_bound(cells.begin(), cells.end(), s,
                               [](const Cell& c, SymbolId id) { return c.symbol < id; });
    if (it != cells.end() && it->symbol == s) {
      it->coefficient += coefficient;
      if (nearZero(it->coefficient)) {
        cells.erase(it);
        onDrop(s);
      }
    } else if (!nearZero(coefficient)) {
      cells.insert(it, Cell{s, coefficient});
      onAdd(s);
    }
  }

  // this += factor * other (constant included; other's basic ignored). `scratch` is reused
  // between calls so that merging allocates only while rows grow.
  template <class OnAdd, class OnDrop>
  void addScaled(const Row& other, double factor, std::vector<Cell>& scratch, OnAdd&& onAdd,
                 OnDrop&& onDrop) {
    constant += factor * other.constant;
    if (other.cells.empty()) return;
    scratch.clear();
    scratch.reserve(cells.size() + other.cells.size());
    auto a = cells.begin(), ae = cells.end();
    auto b = other.cells.begin(), be = other.cells.end();
    while (a != ae || b != be) {
      if (b == be || (a != ae && a->symbol < b->symbol)) {
        scratch.push_back(*a++);
      } else if (a == ae || b->symbol < a->symbol) {
        double v = factor * b->coefficient;
        if (!nearZero(v)) {
          scratch.push_back(Cell{b->symbol, v});
          onAdd(b->symbol);
        }
        ++b;
      } else {
        double v = a->coefficient + factor * b->coefficient;
        if (nearZero(v)) {
          onDrop(a->symbol);
        } else {
          scratch.push_back(Cell{a->symbol, v});
        }
        ++a;
        ++b;
      }
    }
    cells.swap(scratch);
  }

  // Removes the cell of `s` and returns its coefficient (0 when absent).
  double remove(SymbolId s) {
    auto it = std::lower_bound(cells.begin(), cells.end(), s,
                               [](const Cell& c, SymbolId id) { return c.symbol < id; });
    if (it == cells.end() || it->symbol != s) return 0.0;
    double c = it->coefficient;
    cells.erase(it);
    return c;
  }

  void scale(double k) {
    constant *= k;
    for (Cell& c : cells) c.coefficient *= k;
  }
};

inline constexpr auto kIgnore = [](SymbolId) {};

}  // namespace views::solver::detail
