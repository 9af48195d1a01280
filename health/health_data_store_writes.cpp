// The local sample store's writes: batches of samples, removals and what they look up first; the
// connection and its transactions are in health_data_store.cpp.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "health/health_data_store_internal.h"
#include "health/start_order_walk.h"

namespace {

constexpr std::size_t kChunkSize = 500;
// From how many samples of one kind a batch looks for its stored rows in one pass over the kind's
// rows in its stretch of starts, instead of by uuid: a lookup walks the uuid index down to a leaf
// of its own for each, where a pass reads neighbouring rows (a month of a window's heart-rate
// variability is a few hundred samples).
constexpr std::size_t kScanFrom = 64;

std::string placeholders(std::size_t count) {
  std::string text;
  text.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}

}  // namespace

bool Tavrillon_HealthDataStore_QX::upsert(const Sample& sample) {
  return write([&](Writer& w) {
    auto fetch = w.prepare("SELECT rowid FROM TavrillonHealthSample WHERE " + inAnyWeek() +
                           " = ?1 ORDER BY rowid LIMIT 1");
    fetch.bind(1, sample.uuid);
    if (fetch.step()) return w.updateObject(fetch.integer(0), sample);
    // Nothing stored, or the fetch failed: a new object, as a store that lost its index would.
    return w.insertObject(sample, !fetch.failed());
  });
}

bool Tavrillon_HealthDataStore_QX::upsertSamples(const std::vector<Sample>& samples) {
  if (samples.empty()) return true;
  // The later sample of a uuid wins; first appearance keeps the order stable.
  std::vector<const Sample*> distinct;
  std::unordered_map<std::string_view, std::size_t> position;
  distinct.reserve(samples.size());
  position.reserve(samples.size());
  for (const auto& sample : samples) {
    auto [it, added] = position.emplace(sample.uuid, distinct.size());
    if (added) {
      distinct.push_back(&sample);
    } else {
      distinct[it->second] = &sample;
    }
  }
  std::lock_guard lock(mutex_);
  // A batch's pass reads months of rows, and a lookup in every week (a stray's, or any where two
  // rows share a uuid) pages of every week of the uuid index: read through the file's mapping,
  // they would stay in this process's memory, as much as the file grows to with the years. Each
  // page is read once; a cache of a few megabytes holds the few the batch writes.
  std::optional<healthstore::sql::UnmappedReads> unmapped;
  if (db_) unmapped.emplace(db_, 2 * 1024);
  return write([&](Writer& w) {
    // The row each sample lands in (the oldest of its uuid) and whether that row holds the
    // sample already, as the update would write it.
    struct Stored {
      std::int64_t rowid;
      bool same;
    };
    // A reconcile hands over its kind's whole window, nearly all of it stored as it is: one pass
    // over the kind's rows from the batch's earliest start on finds them, where a lookup per uuid
    // walks the index for each. A row found so is the only one of its uuid when no two rows of
    // the file share one; the samples it does not find are looked up by uuid.
    const bool oneKind = std::all_of(distinct.begin(), distinct.end(), [&](const Sample* x) {
      return x->dataType == distinct.front()->dataType;
    });
    std::optional<bool> uniqueKnown;
    auto unique = [&] {
      if (!uniqueKnown) uniqueKnown = uuidsAreUnique();
      return *uniqueKnown;
    };
    if (distinct.size() >= kScanFrom && oneKind && unique()) {
      // The batch in order of start, as the pass meets the rows: a row is looked for among the
      // samples that start with it, and by its uuid only where it starts elsewhere.
      std::vector<std::size_t> byStart(distinct.size());
      std::iota(byStart.begin(), byStart.end(), std::size_t{0});
      // A start that is no number goes last, where no row's start equals it.
      auto startOf = [&](std::size_t i) {
        const double start = distinct[i]->startDate.secondsSince1970;
        return std::isnan(start) ? kInfinity : start;
      };
      std::stable_sort(byStart.begin(), byStart.end(),
                       [&](std::size_t a, std::size_t b) { return startOf(a) < startOf(b); });
      double earliest = startOf(byStart.front());
      double latest = earliest;
      for (const Sample* x : distinct) {
        earliest = std::min(earliest, x->startDate.secondsSince1970);
        latest = std::max(latest, x->startDate.secondsSince1970);
      }
      static const std::string kScan = std::string("SELECT rowid, ") + kColumns +
                                       " FROM TavrillonHealthSample WHERE dataType = ?1 AND "
                                       "startDate >= ?2 AND startDate <= ?3 ORDER BY startDate";
      ++statistics_.statements;
      const Reused reused(cached(kScan));
      Statement& scan = *reused;
      scan.bind(1, rawValue(distinct.front()->dataType)).bind(2, earliest).bind(3, latest);
      std::vector<Stored> found(distinct.size(), Stored{-1, false});
      Tavrillon_HealthStartOrderWalk walk;
      while (nextRow(scan)) {
        const Cell uuid = scan.cell(cUuid + 1);
        if (uuid.type != SQLITE_TEXT) continue;
        std::optional<std::size_t> index = walk.find(
            scan.cell(cStartDate + 1).real, uuid.bytes, byStart.size(),
            [&](std::size_t k) { return startOf(byStart[k]); },
            [&](std::size_t k) { return std::string_view(distinct[byStart[k]]->uuid); });
        if (index) {
          index = byStart[*index];
        } else {
          const auto it = position.find(uuid.bytes);
          if (it == position.end()) continue;
          index = it->second;
        }
        found[*index] = Stored{scan.integer(0), holdsSample(scan, 1, *distinct[*index])};
      }
      // A failed pass answers for none of them.
      if (!scan.failed()) {
        for (std::size_t i = 0; i < distinct.size(); ++i) {
          if (found[i].rowid >= 0 && !found[i].same &&
              !w.updateObject(found[i].rowid, *distinct[i])) {
            return false;
          }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
          if (found[i].rowid < 0) distinct[kept++] = distinct[i];
        }
        distinct.resize(kept);
      }
    }
    // Where no two rows share a uuid, a sample's row is in the week it starts in, unless its uuid
    // is a stray: the others are found or added without a look in every week the file holds.
    if (!distinct.empty() && unique()) {
      static const std::string kInItsWeek = std::string("SELECT rowid, ") + kColumns +
                                            " FROM TavrillonHealthSample WHERE " + inItsWeek();
      static const std::string kStray = "SELECT 1 FROM TavrillonHealthStray WHERE uuid = ?1";
      statistics_.statements += 2;
      const Reused reusedFind(cached(kInItsWeek));
      const Reused reusedStray(cached(kStray));
      Statement& find = *reusedFind;
      Statement& stray = *reusedStray;
      std::size_t kept = 0;
      for (const Sample* sample : distinct) {
        find.reset();
        find.bind(1, sample->startDate.secondsSince1970).bind(2, sample->uuid);
        if (nextRow(find)) {
          const std::int64_t rowid = find.integer(0);
          const bool same = holdsSample(find, 1, *sample);
          find.reset();
          if (!same && !w.updateObject(rowid, *sample)) return false;
          continue;
        }
        const bool looked = !find.failed();
        stray.reset();
        stray.bind(1, sample->uuid);
        const bool elsewhere = stray.step() || stray.failed();
        stray.reset();
        // A stray, or a look that failed: looked for in every week below.
        if (!looked || elsewhere) {
          distinct[kept++] = sample;
        } else if (!w.insertObject(*sample, true)) {
          return false;
        }
      }
      distinct.resize(kept);
    }
    std::optional<Statement> fullChunk;
    for (std::size_t first = 0; first < distinct.size(); first += kChunkSize) {
      const std::size_t count = std::min(kChunkSize, distinct.size() - first);
      const std::string text = std::string("SELECT rowid, ") + kColumns +
                               " FROM TavrillonHealthSample WHERE " + inAnyWeek() + " IN (" +
                               placeholders(count) + ") ORDER BY rowid";
      std::optional<Statement> partial;
      Statement* fetch = nullptr;
      if (count == kChunkSize) {
        if (!fullChunk) w.emplace(fullChunk, text);
        fetch = &*fullChunk;
        fetch->reset();
      } else {
        w.emplace(partial, text);
        fetch = &*partial;
      }
      statistics_.chunkFetches.push_back(count);
      std::unordered_map<std::string_view, const Sample*> chunk;
      chunk.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        fetch->bind(static_cast<int>(i + 1), distinct[first + i]->uuid);
        chunk.emplace(distinct[first + i]->uuid, distinct[first + i]);
      }
      std::unordered_map<std::string, Stored> stored;
      std::vector<std::int64_t> duplicates;
      // A failed fetch leaves the map empty: the chunk is added as new.
      while (nextRow(*fetch)) {
        const Cell uuid = fetch->cell(cUuid + 1);
        if (uuid.type != SQLITE_TEXT) continue;
        const std::int64_t rowid = fetch->integer(0);
        if (stored.contains(std::string(uuid.bytes))) {
          duplicates.push_back(rowid);
          continue;
        }
        const auto sample = chunk.find(uuid.bytes);
        const bool same = sample != chunk.end() && holdsSample(*fetch, 1, *sample->second);
        stored.emplace(std::string(uuid.bytes), Stored{rowid, same});
      }
      const bool lookedFor = !fetch->failed();
      fetch->reset();
      for (const auto rowid : duplicates) {
        if (!w.deleteObject(rowid)) return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        const Sample& sample = *distinct[first + i];
        const auto it = stored.find(sample.uuid);
        // A row that holds the sample already is left alone: a reconcile hands over its whole
        // window every run, nearly all of it unchanged, and rewriting it would cost the disk
        // the window's size every time.
        if (it != stored.end() && it->second.same) continue;
        const bool ok =
            it != stored.end() ? w.updateObject(it->second.rowid, sample)
                               : w.insertObject(sample, lookedFor);
        if (!ok) return false;
      }
    }
    return true;
  });
}

bool Tavrillon_HealthDataStore_QX::nextRow(Statement& s) {
  if (!s.step()) return false;
  ++statistics_.rowsVisited;
  return true;
}

double Tavrillon_HealthDataStore_QX::longestSpan(Tavrillon_HealthDataType_QX type) {
  ++statistics_.statements;
  const Reused s(cached("SELECT longest FROM TavrillonHealthSpan WHERE dataType = ?1"));
  s->bind(1, rawValue(type));
  if (s->step()) {
    const Cell longest = s->cell(0);
    return numberOf(longest) ? std::max(0.0, longest.real) : kInfinity;
  }
  if (s->failed()) {
    noteFailure();
    return kInfinity;
  }
  // A kind without rows bounds nothing yet.
  return 0;
}

bool Tavrillon_HealthDataStore_QX::uuidsAreUnique() {
  ++statistics_.statements;
  // The file keeps each uuid that has had a second row: nearly always none, and then this looks
  // at no row at all.
  const Reused twins(
      cached("SELECT 1 FROM TavrillonHealthTwin AS twin WHERE (SELECT count(*) FROM "
             "TavrillonHealthSample WHERE " +
             inAnyWeek() + " = twin.uuid) > 1 LIMIT 1"));
  const bool found = twins->step();
  if (twins->failed()) {
    noteFailure();
    return false;
  }
  return !found;
}

bool Tavrillon_HealthDataStore_QX::deleteSample(const std::string& uuid) {
  return write([&](Writer& w) {
    auto s = w.prepare("DELETE FROM TavrillonHealthSample WHERE " + inAnyWeek() + " = ?1");
    s.bind(1, uuid);
    return s.run();
  });
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::deleteSamplesMissing(
    Tavrillon_HealthDataType_QX type, core::Date windowStart,
    const std::vector<std::string>& keptUUIDs) {
  const std::unordered_set<std::string_view> kept(keptUUIDs.begin(), keptUUIDs.end());
  return deleteSamplesNotKept(
      type, windowStart,
      [&kept](std::string_view uuid, core::Date, core::Date) { return kept.contains(uuid); });
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::deleteSamplesNotKept(
    Tavrillon_HealthDataType_QX type, core::Date windowStart, const KeptSample& kept) {
  // Held from the look to the removal, so that no write of this process comes between them.
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  std::vector<std::int64_t> victims;
  {
    const ReadSnapshot snapshot(db_);
    const double earliest = earliestStart(windowStart.secondsSince1970, longestSpan(type));
    ++statistics_.statements;
    // Nothing indexes the end: the indexed start bounds the walk to the rows that can reach
    // into the window.
    const Reused reused(
        cached("SELECT rowid, uuid, startDate, endDate FROM TavrillonHealthSample WHERE "
               "dataType = ?1 AND startDate >= ?3 AND endDate >= ?2 ORDER BY startDate"));
    Statement& select = *reused;
    select.bind(1, rawValue(type)).bind(2, windowStart.secondsSince1970).bind(3, earliest);
    while (nextRow(select)) {
      // A uuid that is not text cannot be one the platform returned.
      const Cell uuid = select.cell(1);
      const Cell start = select.cell(2);
      const Cell end = select.cell(3);
      if (uuid.type == SQLITE_TEXT &&
          kept(uuid.bytes, core::Date{start.real}, core::Date{end.real}))
        continue;
      victims.push_back(select.integer(0));
    }
    if (select.failed()) {
      noteFailure();
      return std::nullopt;
    }
  }
  return removeRows(victims);
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::removeRows(
    const std::vector<std::int64_t>& rowids) {
  // Nearly every run finds nothing to remove, and then writes nothing.
  if (rowids.empty()) return 0;
  const bool ok = write([&](Writer& w) {
    auto remove = w.prepare("DELETE FROM TavrillonHealthSample WHERE rowid = ?1");
    for (const auto rowid : rowids) {
      remove.reset();
      remove.bind(1, rowid);
      if (!remove.run()) return false;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return rowids.size();
}
