#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/views/solver/row.h"
#include "platform/views/solver/solver.h"
#include "platform/views/solver/variable_access.h"

namespace views::solver {

// The solver's tableau, its elementary operations (tableau.cpp) and the simplex and the
// additions and removals built on them (solver.cpp). Internal to the solver.
//
// The tableau is kept in basic feasible solved form: every row says `basic = constant + sum`,
// the constants of rows whose basic symbol is restricted (slack, error, dummy) are never
// negative, and unrestricted (external) symbols never appear in restricted rows or in the
// objective. Every constraint adds one row; a required equality carries a dummy marker, an
// inequality a slack, a breakable constraint one or two error symbols that the objective
// penalises.
//
// Priorities are lexicographic: the objective is one row per distinct breakable priority, and
// the simplex compares reduced costs level by level from the highest priority down. A single
// weighted sum cannot keep 999 strictly above any number of 998s in doubles; separate rows can,
// and each keeps its coefficients near 1.

namespace detail {

enum class Kind : std::uint8_t { unused, external, slack, error, dummy };

struct Tag {
  SymbolId marker = kNoSymbol;
  SymbolId other = kNoSymbol;
};

// What an external symbol stands for, and how many held constraints mention it.
struct External {
  std::optional<Variable> variable;
  int uses = 0;
};

struct ConstraintEntry {
  Constraint constraint;
  Tag tag;
};

struct EditEntry {
  Constraint constraint;
  Tag tag;
  double constant;
};

struct Level {
  double priority;
  Row row;
  int users = 0;
};

}  // namespace detail

using detail::Cell;
using detail::ConstraintEntry;
using detail::EditEntry;
using detail::External;
using detail::kEpsilon;
using detail::kIgnore;
using detail::Kind;
using detail::kNoSymbol;
using detail::Level;
using detail::nearZero;
using detail::Row;
using detail::SymbolId;
using detail::Tag;

struct Solver::Impl {
  std::unordered_map<const void*, ConstraintEntry> constraints;
  std::unordered_map<const void*, EditEntry> edits;

  // Per symbol: its kind, the slot of its row while basic (-1 otherwise), and the slots of the
  // rows where it appears as a parameter, so that substitution visits only those rows.
  std::vector<Kind> kind;
  std::vector<std::int32_t> basicSlot;
  std::vector<std::vector<std::int32_t>> column;
  std::vector<External> external;
  std::vector<SymbolId> freeSymbols;

  std::vector<Row> rows;
  std::vector<std::int32_t> freeSlots;

  std::vector<Level> levels;  // highest priority first
  std::optional<Row> artificial;
  // Symbols whose objective coefficients changed since the objective was last optimal. Only
  // they can have become worth entering the basis, so the simplex looks at them alone and a
  // long objective costs nothing while it stays optimal.
  std::vector<SymbolId> dirty;
  std::vector<std::uint8_t> isDirty;

  std::vector<SymbolId> infeasible;
  std::vector<Cell> scratch;
  std::vector<SymbolId> freshSymbols;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    for (External& e : external) {
      if (e.variable) VariableAccess::forget(*e.variable, this);
    }
  }

  // While a required constraint is tried through an artificial variable, every row and
  // objective level is saved before its first change, so that a refusal puts the tableau back
  // exactly, basis included. Saving on first change keeps a try proportional to what it
  // touches, not to the size of the tableau.
  struct Journal {
    bool active = false;
    std::vector<std::pair<std::int32_t, Row>> saved;
    std::vector<std::uint8_t> touched;  // per slot; all clear outside a try
    std::size_t rowCount = 0;
    std::vector<std::int32_t> freeSlots;
    std::vector<std::pair<std::size_t, Row>> savedLevels;
    std::vector<std::uint8_t> levelTouched;
  } journal;

  // --- symbols -----------------------------------------------------------------------------

  SymbolId newSymbol(Kind k);
  void releaseSymbol(SymbolId id);

  bool restricted(SymbolId s) const { return kind[s] != Kind::external; }
  bool pivotable(SymbolId s) const { return kind[s] == Kind::slack || kind[s] == Kind::error; }

  void columnAdd(SymbolId s, std::int32_t slot) { column[s].push_back(slot); }

  void columnDrop(SymbolId s, std::int32_t slot) {
    auto& c = column[s];
    auto it = std::find(c.begin(), c.end(), slot);
    if (it != c.end()) {
      *it = c.back();
      c.pop_back();
    }
  }

  // --- rows --------------------------------------------------------------------------------

  void journalRow(std::int32_t slot) {
    if (!journal.active) return;
    auto i = static_cast<std::size_t>(slot);
    if (i >= journal.touched.size()) journal.touched.resize(i + 1, 0);
    if (journal.touched[i]) return;
    journal.touched[i] = 1;
    journal.saved.emplace_back(slot, rows[i]);
  }

  std::int32_t insertRow(Row&& row);
  void eraseRow(std::int32_t slot);

  auto adder(std::int32_t slot) {
    return [this, slot](SymbolId s) { columnAdd(s, slot); };
  }
  auto dropper(std::int32_t slot) {
    return [this, slot](SymbolId s) { columnDrop(s, slot); };
  }

  void markDirty(SymbolId s) {
    if (isDirty[s]) return;
    isDirty[s] = 1;
    dirty.push_back(s);
  }

  void markDirty(const Row& row) {
    for (const Cell& c : row.cells) markDirty(c.symbol);
  }

  void journalLevel(std::size_t i);
  bool substituteObjective(Row& objective, SymbolId symbol, const Row& row);
  bool substituteLevel(std::size_t i, SymbolId symbol, const Row& row);

  // Replaces `symbol`, now basic in `slot`, by its row everywhere else.
  void substitute(SymbolId symbol, std::int32_t slot);

  // Makes `entering` basic in place of the basic symbol of `slot`.
  void pivot(std::int32_t slot, SymbolId entering);

  // Sets a parametric symbol to zero for good, or drops its row while it is basic. Only for
  // symbols whose meaning is gone: their value no longer matters to any constraint held.
  void eliminate(SymbolId s);

  // --- objective ---------------------------------------------------------------------------

  std::size_t levelIndex(double priority) const;
  Level& levelFor(double priority);

  // Takes back what an error symbol put into its level's objective.
  void removeErrorEffects(SymbolId error, Level& level);

  // --- simplex -----------------------------------------------------------------------------

  // Whether raising `s` lowers the objective: its first non-zero coefficient, from the highest
  // level down, is negative.
  bool improves(SymbolId s) const;

  // The lowest-numbered improving symbol (Bland's rule, so degenerate pivots cannot cycle).
  // Symbols found not improving leave the dirty list until their coefficients change again.
  SymbolId mainEnteringSymbol();

  // The same over the artificial objective alone, scanned whole: it lives for one addition.
  SymbolId artificialEnteringSymbol() const;
  std::int32_t leavingRow(SymbolId entering) const;

  std::size_t pivotLimit() const { return 1000 + 50 * (rows.size() + kind.size()); }

  // Primal simplex over the artificial objective while it exists, else over the levels.
  bool optimize();

  // Lexicographic comparison of reduced cost / coefficient, level by level.
  bool dualBetter(const Cell& a, const Cell& b) const;
  bool dualOptimize();

  // --- journal -----------------------------------------------------------------------------

  void beginJournal();
  void endJournal();
  void rollback();

  // --- adding and removing -----------------------------------------------------------------

  SymbolId symbolFor(const Variable& v, std::vector<SymbolId>& fresh);

  // The constraint as a row over parametric symbols, its constant made non-negative.
  // `magnitude` is the largest constant that went into it: rounding in the row's constant grows
  // with it.
  Row createRow(const Constraint& c, Tag& tag, std::vector<SymbolId>& fresh, double& magnitude);

  // A fresh external symbol needs no substitution at all, so it is preferred.
  SymbolId chooseSubject(const Row& row, const Tag& tag) const;
  bool allDummies(const Row& row) const;

  // Phase one: an artificial symbol holds the row's value while the simplex drives it to zero.
  // If it cannot, the constraint contradicts the required ones and the tableau is restored.
  bool addWithArtificialVariable(Row&& row, double magnitude);
  void discard(const Tag& tag, const std::vector<SymbolId>& fresh);
  Status add(const Constraint& c, Tag* tagOut);

  // Of the rows holding `marker`, the one to pivot it into: restricted rows first, by the
  // ratio that keeps the tableau feasible, an external one last.
  std::int32_t markerLeavingRow(SymbolId marker) const;
  void releaseVariable(const Variable& v);
  Status remove(const Constraint& c);
  Status suggest(const Variable& v, double value);
};

}  // namespace views::solver
