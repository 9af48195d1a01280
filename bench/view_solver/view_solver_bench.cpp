// A layout pass of 200 views in a grid of 10 columns: each view is pinned leading to its left
// neighbour (or the parent), top to the view above (or the parent), and gets a width and a
// height, about four constraints per view. Alternate columns fight a required trailing margin
// with a breakable preferred width, alternate rows a low-priority preferred height with a
// required minimum, so the system exercises the error rows and not only substitution.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/views/solver/solver.h"

namespace {

using views::solver::Constraint;
using views::solver::Solver;
using views::solver::Status;
using views::solver::Variable;

constexpr int kColumns = 10;
constexpr int kViews = 200;

struct Box {
  Variable left, top, width, height;
};

struct Layout {
  Box parent;
  std::vector<Box> boxes;
  std::vector<Constraint> constraints;
  std::size_t spacingIndex = 0;  // a constraint whose constant the re-solve benchmark changes
};

Constraint leading(const Layout& l, int i, double spacing) {
  const Box& b = l.boxes[static_cast<std::size_t>(i)];
  if (i % kColumns == 0) return b.left == l.parent.left + spacing;
  const Box& prev = l.boxes[static_cast<std::size_t>(i - 1)];
  return b.left == prev.left + prev.width + spacing;
}

Layout build(int views = kViews) {
  Layout l;
  l.boxes.resize(static_cast<std::size_t>(views));
  auto& c = l.constraints;
  c.reserve(l.boxes.size() * 5 + 4);
  c.push_back(l.parent.left == 0);
  c.push_back(l.parent.top == 0);
  c.push_back(l.parent.width == 375);
  c.push_back(l.parent.height == 812);
  for (int i = 0; i < views; ++i) {
    const Box& b = l.boxes[static_cast<std::size_t>(i)];
    int col = i % kColumns, row = i / kColumns;
    if (i == views / 2 + kColumns / 2) l.spacingIndex = c.size();
    c.push_back(leading(l, i, 8));
    if (row == 0) {
      c.push_back(b.top == l.parent.top + 8);
    } else {
      const Box& above = l.boxes[static_cast<std::size_t>(i - kColumns)];
      c.push_back(b.top == above.top + above.height + 8);
    }
    c.push_back(col % 2 == 0 ? (b.width == 0.09 * l.parent.width) : ((b.width == 30) | 750.0));
    c.push_back(row % 2 == 0 ? (b.height >= 20) : ((b.height == 44) | 250.0));
    if (col == kColumns - 1) c.push_back(b.left + b.width <= l.parent.left + l.parent.width - 8);
  }
  return l;
}

void addAll(Solver& s, const Layout& l) {
  for (const Constraint& c : l.constraints) {
    if (s.addConstraint(c) != Status::ok) std::abort();
  }
}

void BM_BuildFromScratch(benchmark::State& state) {
  int views = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Layout l = build(views);
    Solver s;
    addAll(s, l);
    s.updateVariables();
    benchmark::DoNotOptimize(l.boxes.back().top.value());
  }
  state.counters["constraints"] = static_cast<double>(build(views).constraints.size());
}
// 200 views is the layout pass the view kit must manage in 2 ms; the larger sizes show how the
// cost grows.
BENCHMARK(BM_BuildFromScratch)->Arg(kViews)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The same pass with the constraint objects already made, to tell the solver's share apart.
void BM_SolvePrebuilt(benchmark::State& state) {
  Layout l = build();
  for (auto _ : state) {
    Solver s;
    addAll(s, l);
    s.updateVariables();
    benchmark::DoNotOptimize(l.boxes.back().top.value());
  }
}
BENCHMARK(BM_SolvePrebuilt)->Unit(benchmark::kMicrosecond);

void BM_ChangeOneConstant(benchmark::State& state) {
  Layout l = build();
  Solver s;
  addAll(s, l);
  int box = kViews / 2 + kColumns / 2;
  Constraint current = l.constraints[l.spacingIndex];
  double spacing = 8;
  for (auto _ : state) {
    spacing = spacing == 8 ? 12 : 8;
    Constraint next = leading(l, box, spacing);
    if (s.removeConstraint(current) != Status::ok || s.addConstraint(next) != Status::ok) {
      std::abort();
    }
    current = next;
    s.updateVariables();
    benchmark::DoNotOptimize(l.boxes.back().left.value());
  }
}
BENCHMARK(BM_ChangeOneConstant)->Unit(benchmark::kMicrosecond);

// Resizing the parent through an edit variable, as a live window resize would.
void BM_SuggestParentWidth(benchmark::State& state) {
  Layout l = build();
  l.constraints[2] = l.parent.width >= 0;
  Solver s;
  addAll(s, l);
  if (s.addEditVariable(l.parent.width, 999) != Status::ok) std::abort();
  double width = 375;
  for (auto _ : state) {
    width = width == 375 ? 414 : 375;
    if (s.suggestValue(l.parent.width, width) != Status::ok) std::abort();
    s.updateVariables();
    benchmark::DoNotOptimize(l.boxes.back().width.value());
  }
}
BENCHMARK(BM_SuggestParentWidth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
