#include "platform/views/solver/tableau.h"

namespace views::solver {

SymbolId Solver::Impl::newSymbol(Kind k) {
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

void Solver::Impl::releaseSymbol(SymbolId id) {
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

std::int32_t Solver::Impl::insertRow(Row&& row) {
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

void Solver::Impl::eraseRow(std::int32_t slot) {
  journalRow(slot);
  Row& r = rows[slot];
  for (const Cell& c : r.cells) columnDrop(c.symbol, slot);
  basicSlot[r.basic] = -1;
  r.basic = kNoSymbol;
  r.constant = 0.0;
  r.cells.clear();
  freeSlots.push_back(slot);
}

void Solver::Impl::journalLevel(std::size_t i) {
  if (!journal.active) return;
  if (i >= journal.levelTouched.size()) journal.levelTouched.resize(i + 1, 0);
  if (journal.levelTouched[i]) return;
  journal.levelTouched[i] = 1;
  journal.savedLevels.emplace_back(i, levels[i].row);
}

bool Solver::Impl::substituteObjective(Row& objective, SymbolId symbol, const Row& row) {
  double c = objective.remove(symbol);
  if (c == 0.0) return false;
  objective.addScaled(row, c, scratch, kIgnore, kIgnore);
  return true;
}

bool Solver::Impl::substituteLevel(std::size_t i, SymbolId symbol, const Row& row) {
  auto it = levels[i].row.find(symbol);
  if (it == levels[i].row.cells.end() || it->symbol != symbol) return false;
  journalLevel(i);
  return substituteObjective(levels[i].row, symbol, row);
}

// Replaces `symbol`, now basic in `slot`, by its row everywhere else.
void Solver::Impl::substitute(SymbolId symbol, std::int32_t slot) {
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
void Solver::Impl::pivot(std::int32_t slot, SymbolId entering) {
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
void Solver::Impl::eliminate(SymbolId s) {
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

std::size_t Solver::Impl::levelIndex(double priority) const {
  auto it = std::lower_bound(levels.begin(), levels.end(), priority,
                             [](const Level& l, double p) { return l.priority > p; });
  return static_cast<std::size_t>(it - levels.begin());
}

Level& Solver::Impl::levelFor(double priority) {
  std::size_t i = levelIndex(priority);
  if (i == levels.size() || levels[i].priority != priority) {
    levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(i), Level{priority, Row{}, 0});
  }
  return levels[i];
}

// Takes back what an error symbol put into its level's objective.
void Solver::Impl::removeErrorEffects(SymbolId error, Level& level) {
  if (error == kNoSymbol || kind[error] != Kind::error) return;
  if (std::int32_t slot = basicSlot[error]; slot >= 0) {
    level.row.addScaled(rows[slot], -1.0, scratch, kIgnore, kIgnore);
    markDirty(rows[slot]);
  } else {
    level.row.insert(error, -1.0, kIgnore, kIgnore);
    markDirty(error);
  }
}

void Solver::Impl::beginJournal() {
  journal.active = true;
  journal.rowCount = rows.size();
  journal.freeSlots = freeSlots;
}

void Solver::Impl::endJournal() {
  journal.active = false;
  for (const auto& saved : journal.saved)
    journal.touched[static_cast<std::size_t>(saved.first)] = 0;
  for (const auto& saved : journal.savedLevels) journal.levelTouched[saved.first] = 0;
  journal.saved.clear();
  journal.savedLevels.clear();
}

void Solver::Impl::rollback() {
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

}  // namespace views::solver
