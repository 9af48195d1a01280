#include "platform/views/solver/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/views/solver/tableau.h"

namespace views::solver {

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

// Whether raising `s` lowers the objective: its first non-zero coefficient, from the highest
// level down, is negative.
bool Solver::Impl::improves(SymbolId s) const {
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
SymbolId Solver::Impl::mainEnteringSymbol() {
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
SymbolId Solver::Impl::artificialEnteringSymbol() const {
  for (const Cell& cell : artificial->cells) {
    if (cell.coefficient < -kEpsilon && kind[cell.symbol] != Kind::dummy) return cell.symbol;
  }
  return kNoSymbol;
}

std::int32_t Solver::Impl::leavingRow(SymbolId entering) const {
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

// Primal simplex over the artificial objective while it exists, else over the levels.
bool Solver::Impl::optimize() {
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
bool Solver::Impl::dualBetter(const Cell& a, const Cell& b) const {
  for (const Level& level : levels) {
    double ra = level.row.coefficientFor(a.symbol) / a.coefficient;
    double rb = level.row.coefficientFor(b.symbol) / b.coefficient;
    if (ra < rb - kEpsilon) return true;
    if (ra > rb + kEpsilon) return false;
  }
  return false;
}

bool Solver::Impl::dualOptimize() {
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

SymbolId Solver::Impl::symbolFor(const Variable& v, std::vector<SymbolId>& fresh) {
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
Row Solver::Impl::createRow(const Constraint& c, Tag& tag, std::vector<SymbolId>& fresh,
                            double& magnitude) {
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
SymbolId Solver::Impl::chooseSubject(const Row& row, const Tag& tag) const {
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

bool Solver::Impl::allDummies(const Row& row) const {
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [&](const Cell& c) { return kind[c.symbol] == Kind::dummy; });
}

// Phase one: an artificial symbol holds the row's value while the simplex drives it to zero.
// If it cannot, the constraint contradicts the required ones and the tableau is restored.
bool Solver::Impl::addWithArtificialVariable(Row&& row, double magnitude) {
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

void Solver::Impl::discard(const Tag& tag, const std::vector<SymbolId>& fresh) {
  releaseSymbol(tag.marker);
  releaseSymbol(tag.other);
  for (SymbolId s : fresh) releaseSymbol(s);
}

Status Solver::Impl::add(const Constraint& c, Tag* tagOut) {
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
std::int32_t Solver::Impl::markerLeavingRow(SymbolId marker) const {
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

void Solver::Impl::releaseVariable(const Variable& v) {
  SymbolId s;
  if (!VariableAccess::symbolIn(v, this, s) || --external[s].uses > 0) return;
  eliminate(s);
  releaseSymbol(s);
}

Status Solver::Impl::remove(const Constraint& c) {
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

Status Solver::Impl::suggest(const Variable& v, double value) {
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
