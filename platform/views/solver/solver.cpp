#include "platform/views/solver/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/views/solver/row.h"
#include "platform/views/solver/variable_access.h"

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

namespace views::solver {

using detail::Cell;
using detail::kEpsilon;
using detail::kIgnore;
using detail::kNoSymbol;
using detail::nearZero;
using detail::Row;
using detail::SymbolId;

namespace {

// Layout values in points; anything beyond this is a mistake upstream, and refusing it keeps
// every product in the tableau far from overflow.
constexpr double kMaxMagnitude = 1e9;

// Whether a constant built from constants as large as `magnitude` is zero: the absolute
// threshold, widened for large coordinates by what a few thousand roundings of the magnitude
// can add up to.
constexpr double kRelativeEpsilon = 1e-12;

bool zeroAtMagnitude(double v, double magnitude) {
  return std::fabs(v) < std::max(kEpsilon, kRelativeEpsilon * magnitude);
}

bool usable(double v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude;
}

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

}  // namespace

std::string_view describe(Status status) {
  switch (status) {
    case Status::ok:
      return "ok";
    case Status::duplicate:
      return "the constraint is already in the solver";
    case Status::unknown:
      return "the constraint is not in the solver";
    case Status::unsatisfiable:
      return "the required constraint contradicts the required ones";
    case Status::badPriority:
      return "the priority is out of range";
    case Status::invalidNumber:
      return "a number is not finite or too large";
    case Status::internal:
      return "the solver met a numerical breakdown";
  }
  return "unknown status";
}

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

  SymbolId newSymbol(Kind k) {
    if (!freeSymbols.empty()) {
      SymbolId id = freeSymbols.back();
      freeSymbols.pop_back();
      kind[id] = k;
      return id;
    }
    auto id = static_cast<SymbolId>(kind.size());
    kind.push_back(k);
    basicSlot.push_back(-1);
    column.emplace_back();
    external.emplace_back();
    isDirty.push_back(0);
    return id;
  }

  void releaseSymbol(SymbolId id) {
    if (id == kNoSymbol) return;
    if (External& e = external[id]; e.variable) {
      VariableAccess::forget(*e.variable, this);
      e.variable.reset();
      e.uses = 0;
    }
    kind[id] = Kind::unused;
    column[id].clear();
    basicSlot[id] = -1;
    freeSymbols.push_back(id);
  }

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

  std::int32_t insertRow(Row&& row) {
    std::int32_t slot;
    if (!freeSlots.empty()) {
      slot = freeSlots.back();
      freeSlots.pop_back();
    } else {
      slot = static_cast<std::int32_t>(rows.size());
      rows.emplace_back();
    }
    journalRow(slot);
    Row& r = rows[slot];
    r = std::move(row);
    for (const Cell& c : r.cells) columnAdd(c.symbol, slot);
    basicSlot[r.basic] = slot;
    return slot;
  }

  void eraseRow(std::int32_t slot) {
    journalRow(slot);
    Row& r = rows[slot];
    for (const Cell& c : r.cells) columnDrop(c.symbol, slot);
    basicSlot[r.basic] = -1;
    r.basic = kNoSymbol;
    r.constant = 0.0;
    r.cells.clear();
    freeSlots.push_back(slot);
  }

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

  void journalLevel(std::size_t i) {
    if (!journal.active) return;
    if (i >= journal.levelTouched.size()) journal.levelTouched.resize(i + 1, 0);
    if (journal.levelTouched[i]) return;
    journal.levelTouched[i] = 1;
    journal.savedLevels.emplace_back(i, levels[i].row);
  }

  bool substituteObjective(Row& objective, SymbolId symbol, const Row& row) {
    double c = objective.remove(symbol);
    if (c == 0.0) return false;
    objective.addScaled(row, c, scratch, kIgnore, kIgnore);
    return true;
  }

  bool substituteLevel(std::size_t i, SymbolId symbol, const Row& row) {
    auto it = levels[i].row.find(symbol);
    if (it == levels[i].row.cells.end() || it->symbol != symbol) return false;
    journalLevel(i);
    return substituteObjective(levels[i].row, symbol, row);
  }

  // Replaces `symbol`, now basic in `slot`, by its row everywhere else.
  void substitute(SymbolId symbol, std::int32_t slot) {
    std::vector<std::int32_t> users;
    users.swap(column[symbol]);
    const Row& row = rows[slot];
    for (std::int32_t s : users) {
      journalRow(s);
      Row& target = rows[s];
      double c = target.remove(symbol);
      if (c == 0.0) continue;
      target.addScaled(row, c, scratch, adder(s), dropper(s));
      if (restricted(target.basic) && target.constant < 0.0) infeasible.push_back(target.basic);
    }
    users.clear();
    column[symbol].swap(users);  // keeps the capacity; nothing was added meanwhile
    bool changed = false;
    for (std::size_t i = 0; i < levels.size(); ++i) changed |= substituteLevel(i, symbol, row);
    if (changed) markDirty(row);
    if (artificial) substituteObjective(*artificial, symbol, row);
  }

  // Makes `entering` basic in place of the basic symbol of `slot`.
  void pivot(std::int32_t slot, SymbolId entering) {
    journalRow(slot);
    Row& r = rows[slot];
    SymbolId leaving = r.basic;
    basicSlot[leaving] = -1;
    // leaving = c + a * entering + rest  gives  entering = (leaving - c - rest) / a
    double a = r.remove(entering);
    columnDrop(entering, slot);
    r.scale(-1.0 / a);
    r.insert(leaving, 1.0 / a, adder(slot), dropper(slot));
    r.basic = entering;
    basicSlot[entering] = slot;
    substitute(entering, slot);
  }

  // Sets a parametric symbol to zero for good, or drops its row while it is basic. Only for
  // symbols whose meaning is gone: their value no longer matters to any constraint held.
  void eliminate(SymbolId s) {
    if (basicSlot[s] >= 0) {
      eraseRow(basicSlot[s]);
      return;
    }
    std::vector<std::int32_t> users;
    users.swap(column[s]);
    for (std::int32_t slot : users) {
      journalRow(slot);
      rows[slot].remove(s);
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
      if (levels[i].row.coefficientFor(s) == 0.0) continue;
      journalLevel(i);
      levels[i].row.remove(s);
    }
    if (artificial) artificial->remove(s);
  }

  // --- objective ---------------------------------------------------------------------------

  std::size_t levelIndex(double priority) const {
    auto it = std::lower_bound(levels.begin(), levels.end(), priority,
                               [](const Level& l, double p) { return l.priority > p; });
    return static_cast<std::size_t>(it - levels.begin());
  }

  Level& levelFor(double priority) {
    std::size_t i = levelIndex(priority);
    if (i == levels.size() || levels[i].priority != priority) {
      levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(i), Level{priority, Row{}, 0});
    }
    return levels[i];
  }

  // Takes back what an error symbol put into its level's objective.
  void removeErrorEffects(SymbolId error, Level& level) {
    if (error == kNoSymbol || kind[error] != Kind::error) return;
    if (std::int32_t slot = basicSlot[error]; slot >= 0) {
      level.row.addScaled(rows[slot], -1.0, scratch, kIgnore, kIgnore);
      markDirty(rows[slot]);
    } else {
      level.row.insert(error, -1.0, kIgnore, kIgnore);
      markDirty(error);
    }
  }

  // --- simplex -----------------------------------------------------------------------------

  // Whether raising `s` lowers the objective: its first non-zero coefficient, from the highest
  // level down, is negative.
  bool improves(SymbolId s) const {
    if (kind[s] == Kind::dummy || kind[s] == Kind::unused) return false;
    for (const Level& level : levels) {
      double c = level.row.coefficientFor(s);
      if (c < -kEpsilon) return true;
      if (c > kEpsilon) return false;
    }
    return false;
  }

  // The lowest-numbered improving symbol (Bland's rule, so degenerate pivots cannot cycle).
  // Symbols found not improving leave the dirty list until their coefficients change again.
  SymbolId mainEnteringSymbol() {
    SymbolId best = kNoSymbol;
    std::size_t kept = 0;
    for (SymbolId s : dirty) {
      if (improves(s)) {
        dirty[kept++] = s;
        best = std::min(best, s);
      } else {
        isDirty[s] = 0;
      }
    }
    dirty.resize(kept);
    return best;
  }

  // The same over the artificial objective alone, scanned whole: it lives for one addition.
  SymbolId artificialEnteringSymbol() const {
    for (const Cell& cell : artificial->cells) {
      if (cell.coefficient < -kEpsilon && kind[cell.symbol] != Kind::dummy) return cell.symbol;
    }
    return kNoSymbol;
  }

  std::int32_t leavingRow(SymbolId entering) const {
    double best = std::numeric_limits<double>::infinity();
    std::int32_t bestSlot = -1;
    for (std::int32_t s : column[entering]) {
      const Row& r = rows[s];
      if (!restricted(r.basic)) continue;
      double c = r.coefficientFor(entering);
      if (c >= 0.0) continue;
      double ratio = -r.constant / c;
      if (bestSlot < 0 || ratio < best - kEpsilon ||
          (ratio <= best + kEpsilon && r.basic < rows[bestSlot].basic)) {
        best = std::min(best, ratio);
        bestSlot = s;
      }
    }
    return bestSlot;
  }

  std::size_t pivotLimit() const { return 1000 + 50 * (rows.size() + kind.size()); }

  // Primal simplex over the artificial objective while it exists, else over the levels.
  bool optimize() {
    for (std::size_t n = 0, limit = pivotLimit(); n < limit; ++n) {
      SymbolId entering = artificial ? artificialEnteringSymbol() : mainEnteringSymbol();
      if (entering == kNoSymbol) return true;
      std::int32_t slot = leavingRow(entering);
      if (slot < 0) return false;  // unbounded: impossible with a bounded objective
      pivot(slot, entering);
    }
    return false;
  }

  // Lexicographic comparison of reduced cost / coefficient, level by level.
  bool dualBetter(const Cell& a, const Cell& b) const {
    for (const Level& level : levels) {
      double ra = level.row.coefficientFor(a.symbol) / a.coefficient;
      double rb = level.row.coefficientFor(b.symbol) / b.coefficient;
      if (ra < rb - kEpsilon) return true;
      if (ra > rb + kEpsilon) return false;
    }
    return false;
  }

  bool dualOptimize() {
    std::size_t limit = pivotLimit();
    while (!infeasible.empty()) {
      SymbolId leaving = infeasible.back();
      infeasible.pop_back();
      std::int32_t slot = basicSlot[leaving];
      if (slot < 0 || rows[slot].constant >= -kEpsilon) continue;
      const Cell* best = nullptr;
      for (const Cell& cell : rows[slot].cells) {
        if (cell.coefficient <= 0.0 || kind[cell.symbol] == Kind::dummy) continue;
        if (!best || dualBetter(cell, *best)) best = &cell;
      }
      if (!best || limit-- == 0) {
        infeasible.clear();
        return false;
      }
      pivot(slot, best->symbol);
    }
    return true;
  }

  // --- journal -----------------------------------------------------------------------------

  void beginJournal() {
    journal.active = true;
    journal.rowCount = rows.size();
    journal.freeSlots = freeSlots;
  }

  void endJournal() {
    journal.active = false;
    for (const auto& saved : journal.saved)
      journal.touched[static_cast<std::size_t>(saved.first)] = 0;
    for (const auto& saved : journal.savedLevels) journal.levelTouched[saved.first] = 0;
    journal.saved.clear();
    journal.savedLevels.clear();
  }

  void rollback() {
    journal.active = false;
    for (auto& [slot, saved] : journal.saved) {
      Row& current = rows[slot];
      for (const Cell& c : current.cells) columnDrop(c.symbol, slot);
      if (current.basic != kNoSymbol) basicSlot[current.basic] = -1;
    }
    for (auto& [slot, saved] : journal.saved) {
      if (static_cast<std::size_t>(slot) >= journal.rowCount) continue;
      Row& r = rows[slot];
      r = std::move(saved);
      for (const Cell& c : r.cells) columnAdd(c.symbol, slot);
      if (r.basic != kNoSymbol) basicSlot[r.basic] = slot;
    }
    rows.resize(journal.rowCount);
    freeSlots = std::move(journal.freeSlots);
    for (auto& [i, row] : journal.savedLevels) levels[i].row = std::move(row);
    artificial.reset();
    infeasible.clear();
    endJournal();
  }

  // --- adding and removing -----------------------------------------------------------------

  SymbolId symbolFor(const Variable& v, std::vector<SymbolId>& fresh) {
    SymbolId s;
    if (VariableAccess::symbolIn(v, this, s)) return s;
    s = newSymbol(Kind::external);
    external[s].variable = v;
    VariableAccess::remember(v, this, s);
    fresh.push_back(s);
    return s;
  }

  // The constraint as a row over parametric symbols, its constant made non-negative.
  // `magnitude` is the largest constant that went into it: rounding in the row's constant grows
  // with it.
  Row createRow(const Constraint& c, Tag& tag, std::vector<SymbolId>& fresh, double& magnitude) {
    const Expression& e = c.expression();
    Row row;
    row.constant = e.constant;
    row.cells.reserve(e.terms.size() + 4);
    magnitude = std::fabs(e.constant);
    for (const Term& t : e.terms) {
      SymbolId s = symbolFor(t.variable, fresh);
      if (nearZero(t.coefficient)) continue;
      if (std::int32_t slot = basicSlot[s]; slot >= 0) {
        magnitude = std::max(magnitude, std::fabs(t.coefficient * rows[slot].constant));
        row.addScaled(rows[slot], t.coefficient, scratch, kIgnore, kIgnore);
      } else {
        row.insert(s, t.coefficient, kIgnore, kIgnore);
      }
    }
    bool required = c.isRequired();
    Level* level = required ? nullptr : &levelFor(c.priority());
    auto penalise = [&](SymbolId error) {
      level->row.insert(error, 1.0, kIgnore, kIgnore);
      markDirty(error);
    };
    if (c.relation() == Relation::equal) {
      if (required) {
        tag.marker = newSymbol(Kind::dummy);
        row.insert(tag.marker, 1.0, kIgnore, kIgnore);
      } else {
        tag.marker = newSymbol(Kind::error);
        tag.other = newSymbol(Kind::error);
        row.insert(tag.marker, -1.0, kIgnore, kIgnore);
        row.insert(tag.other, 1.0, kIgnore, kIgnore);
        penalise(tag.marker);
        penalise(tag.other);
      }
    } else {
      double k = c.relation() == Relation::lessOrEqual ? 1.0 : -1.0;
      tag.marker = newSymbol(Kind::slack);
      row.insert(tag.marker, k, kIgnore, kIgnore);
      if (!required) {
        tag.other = newSymbol(Kind::error);
        row.insert(tag.other, -k, kIgnore, kIgnore);
        penalise(tag.other);
      }
    }
    if (level) ++level->users;
    if (row.constant < 0.0) row.scale(-1.0);
    return row;
  }

  // A fresh external symbol needs no substitution at all, so it is preferred.
  SymbolId chooseSubject(const Row& row, const Tag& tag) const {
    SymbolId external = kNoSymbol;
    for (const Cell& c : row.cells) {
      if (kind[c.symbol] != Kind::external) continue;
      if (column[c.symbol].empty()) return c.symbol;
      if (external == kNoSymbol) external = c.symbol;
    }
    if (external != kNoSymbol) return external;
    if (pivotable(tag.marker) && row.coefficientFor(tag.marker) < 0.0) return tag.marker;
    if (tag.other != kNoSymbol && pivotable(tag.other) && row.coefficientFor(tag.other) < 0.0) {
      return tag.other;
    }
    return kNoSymbol;
  }

  bool allDummies(const Row& row) const {
    return std::all_of(row.cells.begin(), row.cells.end(),
                       [&](const Cell& c) { return kind[c.symbol] == Kind::dummy; });
  }

  // Phase one: an artificial symbol holds the row's value while the simplex drives it to zero.
  // If it cannot, the constraint contradicts the required ones and the tableau is restored.
  bool addWithArtificialVariable(Row&& row, double magnitude) {
    beginJournal();
    SymbolId art = newSymbol(Kind::slack);
    artificial = row;
    row.basic = art;
    insertRow(std::move(row));
    bool ok = optimize();
    for (const auto& saved : journal.saved) {
      magnitude = std::max(magnitude, std::fabs(saved.second.constant));
    }
    bool success = ok && zeroAtMagnitude(artificial->constant, magnitude);
    artificial.reset();
    if (!success) {
      rollback();
      releaseSymbol(art);
      return false;
    }
    if (std::int32_t slot = basicSlot[art]; slot >= 0) {
      SymbolId entering = kNoSymbol;
      for (const Cell& c : rows[slot].cells) {
        if (pivotable(c.symbol)) {
          entering = c.symbol;
          break;
        }
      }
      // With only dummies left the row pins nothing but the artificial symbol itself.
      if (entering == kNoSymbol) {
        eraseRow(slot);
      } else {
        pivot(slot, entering);
      }
    }
    eliminate(art);
    endJournal();
    releaseSymbol(art);
    return true;
  }

  void discard(const Tag& tag, const std::vector<SymbolId>& fresh) {
    releaseSymbol(tag.marker);
    releaseSymbol(tag.other);
    for (SymbolId s : fresh) releaseSymbol(s);
  }

  Status add(const Constraint& c, Tag* tagOut) {
    if (constraints.contains(c.id())) return Status::duplicate;
    double p = c.priority();
    if (!(p > 0.0 && p <= kRequired)) return Status::badPriority;
    const Expression& e = c.expression();
    if (!usable(e.constant)) return Status::invalidNumber;
    for (const Term& t : e.terms) {
      if (!usable(t.coefficient)) return Status::invalidNumber;
    }

    Tag tag;
    std::vector<SymbolId>& fresh = freshSymbols;
    fresh.clear();
    double magnitude = 0.0;
    Row row = createRow(c, tag, fresh, magnitude);
    SymbolId subject = chooseSubject(row, tag);
    if (subject == kNoSymbol && allDummies(row)) {
      if (!zeroAtMagnitude(row.constant, magnitude)) {
        discard(tag, fresh);
        return Status::unsatisfiable;
      }
      subject = tag.marker;
    }
    if (subject == kNoSymbol) {
      if (!addWithArtificialVariable(std::move(row), magnitude)) {
        discard(tag, fresh);
        return Status::unsatisfiable;
      }
    } else {
      double a = row.remove(subject);
      row.scale(-1.0 / a);
      row.basic = subject;
      std::int32_t slot = insertRow(std::move(row));
      substitute(subject, slot);
    }

    for (const Term& t : e.terms) {
      SymbolId s;
      if (VariableAccess::symbolIn(t.variable, this, s)) ++external[s].uses;
    }
    constraints.emplace(c.id(), ConstraintEntry{c, tag});
    if (tagOut) *tagOut = tag;
    bool ok = optimize();
    infeasible.clear();
    return ok ? Status::ok : Status::internal;
  }

  // Of the rows holding `marker`, the one to pivot it into: restricted rows first, by the
  // ratio that keeps the tableau feasible, an external one last.
  std::int32_t markerLeavingRow(SymbolId marker) const {
    double r1 = std::numeric_limits<double>::infinity();
    double r2 = r1;
    std::int32_t first = -1, second = -1, third = -1;
    for (std::int32_t s : column[marker]) {
      const Row& r = rows[s];
      double c = r.coefficientFor(marker);
      if (c == 0.0) continue;
      if (!restricted(r.basic)) {
        if (third < 0) third = s;
      } else if (c < 0.0) {
        double ratio = -r.constant / c;
        if (ratio < r1) r1 = ratio, first = s;
      } else {
        double ratio = r.constant / c;
        if (ratio < r2) r2 = ratio, second = s;
      }
    }
    return first >= 0 ? first : second >= 0 ? second : third;
  }

  void releaseVariable(const Variable& v) {
    SymbolId s;
    if (!VariableAccess::symbolIn(v, this, s) || --external[s].uses > 0) return;
    eliminate(s);
    releaseSymbol(s);
  }

  Status remove(const Constraint& c) {
    auto it = constraints.find(c.id());
    if (it == constraints.end()) return Status::unknown;
    Tag tag = it->second.tag;
    constraints.erase(it);

    std::size_t levelAt = levels.size();
    if (!c.isRequired()) {
      levelAt = levelIndex(c.priority());
      removeErrorEffects(tag.marker, levels[levelAt]);
      removeErrorEffects(tag.other, levels[levelAt]);
    }

    SymbolId marker = tag.marker;
    if (basicSlot[marker] < 0) {
      std::int32_t slot = markerLeavingRow(marker);
      if (slot >= 0) pivot(slot, marker);
    }
    eliminate(marker);
    releaseSymbol(marker);
    if (tag.other != kNoSymbol) {
      eliminate(tag.other);
      releaseSymbol(tag.other);
    }
    for (const Term& t : c.expression().terms) releaseVariable(t.variable);

    if (levelAt < levels.size() && --levels[levelAt].users == 0) {
      // What is left is rounding residue, but it may have been the one thing holding a symbol
      // back at lower levels.
      markDirty(levels[levelAt].row);
      levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(levelAt));
    }
    bool ok = optimize();
    infeasible.clear();
    return ok ? Status::ok : Status::internal;
  }

  Status suggest(const Variable& v, double value) {
    if (!std::isfinite(value) || std::fabs(value) > kMaxMagnitude) return Status::invalidNumber;
    auto it = edits.find(v.id());
    if (it == edits.end()) return Status::unknown;
    EditEntry& edit = it->second;
    double delta = value - edit.constant;
    edit.constant = value;
    SymbolId plus = edit.tag.marker, minus = edit.tag.other;
    // The edit row reads  v - value - plus + minus = 0, so moving the value moves `plus`.
    if (std::int32_t slot = basicSlot[plus]; slot >= 0) {
      rows[slot].constant -= delta;
      if (rows[slot].constant < 0.0) infeasible.push_back(plus);
    } else if (std::int32_t slot2 = basicSlot[minus]; slot2 >= 0) {
      rows[slot2].constant += delta;
      if (rows[slot2].constant < 0.0) infeasible.push_back(minus);
    } else {
      for (std::int32_t s : column[plus]) {
        Row& r = rows[s];
        r.constant += delta * r.coefficientFor(plus);
        if (restricted(r.basic) && r.constant < 0.0) infeasible.push_back(r.basic);
      }
    }
    return dualOptimize() ? Status::ok : Status::internal;
  }
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;

Status Solver::addConstraint(const Constraint& constraint) {
  return impl_->add(constraint, nullptr);
}

Status Solver::removeConstraint(const Constraint& constraint) {
  return impl_->remove(constraint);
}

bool Solver::hasConstraint(const Constraint& constraint) const {
  return impl_->constraints.contains(constraint.id());
}

Status Solver::addEditVariable(const Variable& variable, double priority) {
  if (impl_->edits.contains(variable.id())) return Status::duplicate;
  if (!(priority > 0.0 && priority < kRequired)) return Status::badPriority;
  double start = variable.value();
  Constraint c(Expression(variable) - start, Relation::equal, priority);
  Tag tag;
  Status s = impl_->add(c, &tag);
  if (s != Status::ok) return s;
  impl_->edits.emplace(variable.id(), EditEntry{c, tag, start});
  return Status::ok;
}

Status Solver::removeEditVariable(const Variable& variable) {
  auto it = impl_->edits.find(variable.id());
  if (it == impl_->edits.end()) return Status::unknown;
  Constraint c = it->second.constraint;
  impl_->edits.erase(it);
  return impl_->remove(c);
}

bool Solver::hasEditVariable(const Variable& variable) const {
  return impl_->edits.contains(variable.id());
}

Status Solver::suggestValue(const Variable& variable, double value) {
  return impl_->suggest(variable, value);
}

void Solver::updateVariables() {
  const Impl& m = *impl_;
  for (std::size_t s = 0; s < m.external.size(); ++s) {
    if (!m.external[s].variable) continue;
    std::int32_t slot = m.basicSlot[s];
    double v = slot >= 0 ? m.rows[static_cast<std::size_t>(slot)].constant : 0.0;
    VariableAccess::setValue(*m.external[s].variable, v + 0.0);  // never a negative zero
  }
}

void Solver::reset() {
  impl_ = std::make_unique<Impl>();
}

Placement addOrBreak(Solver& solver, const Constraint& constraint, const ConstraintReport& report) {
  Placement p;
  p.status = solver.addConstraint(constraint);
  if (p.status == Status::ok) {
    p.held = constraint;
    return p;
  }
  if (report) report(constraint, p.status);
  if (p.status == Status::duplicate) {
    p.held = constraint;
  } else if (p.status == Status::unsatisfiable) {
    Constraint lowered = constraint.withPriority(kLowestPriority);
    if (solver.addConstraint(lowered) == Status::ok) {
      p.held = lowered;
      p.broken = true;
    }
  }
  return p;
}

}  // namespace views::solver
