/*
 * Writes run in one transaction: save() checks, numbers and inserts a batch, while
 * removeSelected() has its callers pick row ids and passes them to bury(). Both store the sequence
 * if it moved on, commit, and then call notify(). Reads turn rows into objects through RowReader
 * and ObjectReader, which share repeated sources, devices and units; SQL narrows what is read and
 * the predicate decides. samplesOn() answers a window over dates, while anchored() merges objects
 * and tombstones by sequence number so a caller can carry on from its last anchor. Both leave
 * their cost in costs() for lastQueryCost().
 */
#include "platform/healthstore/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/never_destroyed.h"
#include "platform/healthstore/sqlite.h"
#include "platform/healthstore/testing.h"

// The objects and their tombstones: saves, deletions and the sample, anchored and tool queries.

namespace healthstore {

namespace {

// The order must match Column below, since RowReader reads by position. A column added here needs
// its enumerator in the same place.
constexpr const char* kObjectColumns =
    "id, uuid, type, parent, start, end, value, unit, source_name, bundle, source_version, "
    "product_type, device_name, device_manufacturer, device_model, metadata, seq";

enum Column {
  cId,
  cUuid,
  cType,
  cParent,
  cStart,
  cEnd,
  cValue,
  cUnit,
  cSourceName,
  cBundle,
  cSourceVersion,
  cProductType,
  cDeviceName,
  cDeviceManufacturer,
  cDeviceModel,
  cMetadata,
  cSeq,
};

// Empty metadata is stored as null rather than as an empty JSON object, and parseMetadata() turns
// null back into empty.
std::optional<std::string> metadataText(const Metadata& metadata) {
  if (metadata.empty()) return std::nullopt;
  return core::dumpJson(metadataToValue(metadata));
}

Metadata parseMetadata(const std::optional<std::string_view>& text) {
  if (!text) return {};
  auto value = core::parseJson(*text);
  return value ? metadataFromValue(*value) : Metadata{};
}

// What the latest queries cost, for tests of what they read.
struct Costs {
  std::mutex mutex;
  testing::QueryCost samples;
  testing::QueryCost anchored;
};

Costs& costs() {
  static core::NeverDestroyed<Costs> c;
  return *c;
}

// SQLite's count of pages read from the file on `db` since the last call.
std::int64_t pagesReadSince(sqlite3* db) {
  int current = 0;
  int highwater = 0;
  // The final 1 resets the counter, which makes each call count from the one before. Queries call
  // this once at the start and drop the result to begin at zero.
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &current, &highwater, 1);
  return current;
}

double nowSeconds() {
  return core::Date::now().secondsSince1970;
}

// One row of the objects table, before it becomes an object.
struct Row {
  std::int64_t id = 0;
  ObjectFactory::SharedFields fields;
  SampleType type;
  std::optional<double> value;
  std::optional<Unit> unit;  // none: no unit, or one this build does not know
  std::int64_t seq = 0;
};

// Absent equals absent, but absent and empty text differ, so a source without a version is not
// merged with one whose version is empty.
bool sameText(const std::optional<std::string>& kept, const std::optional<std::string_view>& read) {
  return kept ? read && *kept == *read : !read;
}

std::optional<std::string> ownText(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Reads the rows of one statement (or a few) into rows, sharing what repeats across them: their
// source, their device and their unit.
class RowReader {
 public:
  // `known`: the type every row of the statement has, which spares looking it up row by row.
  std::optional<Row> read(const sql::Statement& s, const SampleType* known = nullptr) {
    std::optional<SampleType> type;
    if (known) {
      type = *known;
    } else {
      type = SampleType::withIdentifier(s.textView(cType));
      if (!type) return std::nullopt;  // a type this build does not know, or one withheld
    }
    Row row{s.integer(cId), {}, *type, s.optionalReal(cValue), unit(s), s.integer(cSeq)};
    // Copied, because SQLite's column text does not outlast the next step or reset of the
    // statement.
    row.fields.uuid = std::string(s.textView(cUuid));
    row.fields.start = core::Date{s.real(cStart)};
    row.fields.end = core::Date{s.real(cEnd)};
    row.fields.sourceRevision = source(s);
    row.fields.device = device(s);
    row.fields.metadata = parseMetadata(s.optionalTextView(cMetadata));
    return row;
  }

 private:
  // A query seldom sees more than a few sources and devices; past this many, a new one is not
  // kept for the rows after it.
  static constexpr std::size_t kKept = 16;

  std::optional<Unit> unit(const sql::Statement& s) {
    const auto text = s.optionalTextView(cUnit);
    if (!text) return std::nullopt;
    // One unit is remembered, which suits runs of rows in the same unit. A text that gives no unit
    // is remembered too, so it is parsed once per run.
    if (!unitText_ || *unitText_ != *text) {
      unitText_ = std::string(*text);
      unit_ = Unit::fromString(*text);
    }
    return unit_;
  }

  std::shared_ptr<const SourceRevision> source(const sql::Statement& s) {
    const std::string_view name = s.textView(cSourceName);
    const std::string_view bundle = s.textView(cBundle);
    const auto version = s.optionalTextView(cSourceVersion);
    const auto productType = s.optionalTextView(cProductType);
    for (const auto& kept : sources_) {
      if (kept->source.name == name && kept->source.bundleIdentifier == bundle &&
          sameText(kept->version, version) && sameText(kept->productType, productType)) {
        return kept;
      }
    }
    auto made = std::make_shared<const SourceRevision>(SourceRevision{
        Source{std::string(name), std::string(bundle)}, ownText(version), ownText(productType)});
    if (sources_.size() < kKept) sources_.push_back(made);
    return made;
  }

  std::shared_ptr<const std::optional<Device>> device(const sql::Statement& s) {
    const auto name = s.optionalTextView(cDeviceName);
    const auto manufacturer = s.optionalTextView(cDeviceManufacturer);
    const auto model = s.optionalTextView(cDeviceModel);
    if (!name && !manufacturer && !model) return ObjectFactory::noDevice();
    for (const auto& kept : devices_) {
      if (sameText((*kept)->name, name) && sameText((*kept)->manufacturer, manufacturer) &&
          sameText((*kept)->model, model)) {
        return kept;
      }
    }
    auto made = std::make_shared<const std::optional<Device>>(
        Device{ownText(name), ownText(manufacturer), ownText(model)});
    if (devices_.size() < kKept) devices_.push_back(made);
    return made;
  }

  std::optional<std::string> unitText_;
  std::optional<Unit> unit_;
  std::vector<std::shared_ptr<const SourceRevision>> sources_;
  std::vector<std::shared_ptr<const std::optional<Device>>> devices_;
};

std::shared_ptr<const QuantitySample> quantityFromRow(Row row) {
  // A row lacking its value or a known unit yields null, and callers leave it out of their answer.
  if (!row.value || !row.unit) return nullptr;
  return ObjectFactory::quantitySample(std::move(row.fields), row.type,
                                       Quantity(std::move(*row.unit), *row.value));
}

// Date bounds the index can narrow the scan with; the predicate itself decides afterwards.
struct Bounds {
  std::optional<double> startFrom;    // start >= x
  std::optional<double> startBefore;  // start < x
  // end >= x: no index has it, but a row it leaves out is never read into an object.
  std::optional<double> endFrom;
};

// Several ranges narrow together: the smallest end and the largest start win. Ranges 100 to 200
// and 150 to 300 without options give startBefore 200 and endFrom 150; if both have the strict
// start option, startFrom is 150 and endFrom stays unset. Clauses of other kinds add no bound, as
// matches() checks them later.
Bounds boundsOf(const std::optional<Predicate>& predicate) {
  Bounds b;
  if (!predicate) return b;
  for (const auto& clause : predicate->clauses()) {
    const auto* range = std::get_if<Predicate::DateRange>(&clause);
    if (!range) continue;
    const bool strictStart = range->options & kQueryOptionStrictStartDate;
    // A sample never ends before it starts, so start < range end holds for every option.
    if (range->end) {
      b.startBefore = b.startBefore ? std::min(*b.startBefore, range->end->secondsSince1970)
                                    : range->end->secondsSince1970;
    }
    if (strictStart && range->start) {
      b.startFrom = b.startFrom ? std::max(*b.startFrom, range->start->secondsSince1970)
                                : range->start->secondsSince1970;
    }
    // Without options a sample matches when it ends at or after the range start; with the
    // strict end option its end lies in the range.
    if (!strictStart && range->start) {
      b.endFrom = b.endFrom ? std::max(*b.endFrom, range->start->secondsSince1970)
                            : range->start->secondsSince1970;
    }
  }
  return b;
}

bool matches(const std::optional<Predicate>& predicate, const Row& row) {
  if (!predicate) return true;
  return predicate->matches({row.fields.uuid, row.fields.start, row.fields.end, row.fields.metadata,
                             row.fields.sourceRevision->source.bundleIdentifier});
}

}  // namespace

namespace detail {

// Saves the whole batch or nothing: an invalid object, a repeated uuid or a failed statement rolls
// back what went before. An object no newer than its stored sync version is not an error; it is
// listed in ignored and the rest go on.
std::variant<Database::SaveResult, Error> Database::save(
    const Client& client, const std::vector<std::shared_ptr<const Sample>>& objects) {
  if (!db_ || !begin()) return Error::make(ErrorCode::databaseInaccessible);
  auto fail = [&](Error error) -> std::variant<SaveResult, Error> {
    rollback();
    return error;
  };
  auto storedSequence = sequence();
  if (!storedSequence) return fail(Error::make(ErrorCode::databaseInaccessible));
  // Read inside the transaction, so the numbers given out follow the last committed one. With 40
  // stored, firstSequence is 41.
  sequence_ = *storedSequence;
  const std::int64_t firstSequence = sequence_ + 1;

  SaveResult result;
  ChangeSet changes;
  const double now = nowSeconds();
  const SourceRevision revision = client.application.sourceRevision();
  // Catches repeats the table cannot show: a uuid twice within one correlation, or that of an
  // object this batch skipped for its sync version.
  std::set<std::string> uuids;

  auto insert = [&](const Sample& sample, std::optional<std::int64_t> parent) -> bool {
    sql::Statement s(db_,
                     "INSERT INTO objects(uuid, type, parent, start, end, value, unit, "
                     "source_name, bundle, source_version, product_type, device_name, "
                     "device_manufacturer, device_model, metadata, sync_id, sync_version, seq, "
                     "added) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, sample.uuid()).bind(2, sample.sampleType().identifier());
    if (parent) {
      s.bind(3, *parent);
    } else {
      s.bindNull(3);
    }
    s.bind(4, sample.startDate().secondsSince1970).bind(5, sample.endDate().secondsSince1970);
    // What is stored depends on the kind: a quantity's value in its own unit with the unit's text,
    // a category's number without a unit, and neither for a correlation. ObjectReader::build()
    // reads them back by the same split.
    if (const auto* q = dynamic_cast<const QuantitySample*>(&sample)) {
      s.bind(6, q->quantity().doubleValue(q->quantity().unit()));
      s.bind(7, q->quantity().unit().unitString());
    } else if (const auto* c = dynamic_cast<const CategorySample*>(&sample)) {
      s.bind(6, static_cast<double>(c->value())).bindNull(7);
    } else {
      s.bindNull(6).bindNull(7);
    }
    s.bind(8, revision.source.name).bind(9, revision.source.bundleIdentifier);
    s.bind(10, revision.version).bind(11, revision.productType);
    const auto& device = sample.device();
    s.bind(12, device ? device->name : std::nullopt);
    s.bind(13, device ? device->manufacturer : std::nullopt);
    s.bind(14, device ? device->model : std::nullopt);
    s.bind(15, metadataText(sample.metadata()));
    // Members are stored without a sync identifier, even if they carry one: versions are compared
    // for top-level objects alone.
    const auto syncId = parent ? std::nullopt : sample.syncIdentifier();
    s.bind(16, syncId);
    if (syncId) {
      s.bind(17, *sample.syncVersion());
    } else {
      s.bindNull(17);
    }
    // Members are inserted after their correlation and take later numbers in the order given,
    // which is what lets ObjectReader order them by seq.
    s.bind(18, *nextSequence()).bind(19, now);
    if (!s.run()) return false;
    changes.emplace(sample.sampleType().identifier(), revision.source.bundleIdentifier);
    return true;
  };

  for (const auto& object : objects) {
    if (!object) return fail(Error::invalidArgument("no object"));
    std::vector<const Sample*> parts{object.get()};
    const auto* correlation = dynamic_cast<const Correlation*>(object.get());
    if (correlation) {
      for (const auto& member : correlation->objects()) parts.push_back(member.get());
    }
    for (const Sample* part : parts) {
      sql::Statement exists(db_, "SELECT 1 FROM objects WHERE uuid = ?");
      exists.bind(1, part->uuid());
      if (exists.step() || !uuids.insert(part->uuid()).second) {
        return fail(Error::invalidArgument("object " + part->uuid() + " is already saved"));
      }
      // A false step can mean an error as well as no row, so this has to be asked before the uuid
      // counts as free.
      if (exists.failed()) return fail(Error::make(ErrorCode::databaseInaccessible));
    }
    const auto& metadata = object->metadata();
    std::optional<std::string> syncId;
    // A key that is present but unusable is refused, rather than saved as if the object had no
    // sync identifier.
    if (metadata.count(kMetadataKeySyncIdentifier)) {
      syncId = object->syncIdentifier();
      if (!syncId || !object->syncVersion()) {
        return fail(Error::invalidArgument(std::string(kMetadataKeySyncIdentifier) +
                                           " needs a text and a whole " + kMetadataKeySyncVersion));
      }
    }
    if (syncId) {
      sql::Statement same(db_,
                          "SELECT id, sync_version FROM objects WHERE bundle = ? AND sync_id = ? "
                          "AND type = ? AND parent IS NULL");
      same.bind(1, revision.source.bundleIdentifier).bind(2, *syncId);
      same.bind(3, object->sampleType().identifier());
      std::vector<std::int64_t> older;
      bool newerKept = false;
      while (same.step()) {
        // An equal version counts as newer: with 3 stored, an incoming 3 is ignored and an
        // incoming 4 has the stored row buried. Ids are gathered first and buried after the walk,
        // so the table does not change under the select.
        if (same.integer(1) >= *object->syncVersion()) {
          newerKept = true;
        } else {
          older.push_back(same.integer(0));
        }
      }
      if (same.failed()) return fail(Error::make(ErrorCode::databaseInaccessible));
      if (newerKept) {
        result.ignored.push_back(object->uuid());
        continue;
      }
      for (std::int64_t id : older) {
        if (!bury(id, now, changes)) return fail(Error::make(ErrorCode::databaseInaccessible));
      }
    }
    if (!insert(*object, std::nullopt)) return fail(Error::make(ErrorCode::databaseInaccessible));
    if (correlation) {
      // Has to be read before the members go in, since each insert replaces the last row id.
      const std::int64_t parent = sqlite3_last_insert_rowid(db_);
      for (const auto& member : correlation->objects()) {
        if (!insert(*member, parent)) return fail(Error::make(ErrorCode::databaseInaccessible));
      }
    }
    result.stored.push_back(object->uuid());
  }
  // With every object ignored no number was taken, and the stored counter is left alone.
  if (sequence_ >= firstSequence && !writeSequence()) {
    return fail(Error::make(ErrorCode::databaseInaccessible));
  }
  if (!commit()) return Error::make(ErrorCode::databaseInaccessible);
  // seenSequence_ moves on only if it stood right before this batch. If it was at 38 while 40 was
  // stored, it stays at 38, so changes 39 and 40 are not passed over as seen.
  if (seenSequence_ == firstSequence - 1) seenSequence_ = sequence_;
  notify(changes);
  return result;
}

// The select callback runs inside the transaction and fills victims; false from it abandons the
// write. Burying starts when the list is complete, so rows are not changed while a select still
// walks them. With no victims the counter is not written, and the result is 0.
std::variant<std::size_t, Error> Database::removeSelected(
    const std::function<bool(std::vector<std::int64_t>& victims)>& select) {
  if (!db_ || !begin()) return Error::make(ErrorCode::databaseInaccessible);
  // The user is told when a deletion failed for want of space.
  auto fail = [&]() -> std::variant<std::size_t, Error> { return abandonWrite(); };
  auto storedSequence = sequence();
  if (!storedSequence) return fail();
  sequence_ = *storedSequence;
  const std::int64_t firstSequence = sequence_ + 1;

  std::vector<std::int64_t> victims;
  if (!select(victims)) return fail();
  ChangeSet changes;
  const double now = nowSeconds();
  for (std::int64_t id : victims) {
    if (!bury(id, now, changes)) return fail();
  }
  if (!victims.empty() && !writeSequence()) return fail();
  if (!commit()) return writeFailure(commitWantedSpace_);
  if (seenSequence_ == firstSequence - 1) seenSequence_ = sequence_;
  notify(changes);
  return victims.size();
}

std::variant<std::size_t, Error> Database::remove(const Client& client, const SampleType& type,
                                                  const std::optional<Predicate>& predicate) {
  // A client that is not the tool can remove just what its own bundle saved. Members are not
  // picked by themselves, since the select takes rows without a parent. Whole rows are read
  // because the predicate may ask about metadata and dates.
  return removeSelected([&](std::vector<std::int64_t>& victims) {
    std::string text =
        std::string("SELECT ") + kObjectColumns + " FROM objects WHERE type = ? AND parent IS NULL";
    if (!client.isTool) text += " AND bundle = ?";
    sql::Statement s(db_, text);
    s.bind(1, type.identifier());
    if (!client.isTool) s.bind(2, client.application.bundleIdentifier);
    RowReader rows;
    while (s.step()) {
      auto row = rows.read(s, &type);
      if (row && matches(predicate, *row)) victims.push_back(row->id);
    }
    return !s.failed();
  });
}

namespace {

// Builds the objects of the rows a statement yields, correlations with their members.
class ObjectReader {
 public:
  explicit ObjectReader(sqlite3* db)
      : members_(db, std::string("SELECT ") + kObjectColumns +
                         " FROM objects WHERE parent = ? ORDER BY seq") {}

  std::int64_t vmSteps() const { return members_.vmSteps(); }

  // The rows of the statement the objects are built from: they share this reader's sources,
  // devices and units with the members.
  std::optional<Row> read(const sql::Statement& s, const SampleType* known = nullptr) {
    return rows_.read(s, known);
  }

  // Null when the row lacks what its kind needs, a value or a unit. A correlation needs neither,
  // and leaves out members that cannot be built, so it can come back with fewer.
  std::shared_ptr<const Sample> build(Row row) {
    switch (row.type.kind()) {
      case TypeKind::quantity:
        return quantityFromRow(std::move(row));
      case TypeKind::category:
        if (!row.value) return nullptr;
        return ObjectFactory::categorySample(std::move(row.fields), row.type,
                                             static_cast<int>(*row.value));
      case TypeKind::correlation: {
        std::vector<std::shared_ptr<const QuantitySample>> objects;
        // SQLite refuses to bind a statement that has been stepped and not reset, so the reset
        // comes first.
        members_.reset();
        members_.bind(1, row.id);
        while (members_.step()) {
          // No known type is passed: members have types of their own, not the correlation's.
          auto member = rows_.read(members_);
          if (!member) continue;
          if (auto q = quantityFromRow(std::move(*member))) {
            objects.push_back(std::move(q));
          }
        }
        return ObjectFactory::correlation(std::move(row.fields), row.type, std::move(objects));
      }
    }
    return nullptr;
  }

 private:
  sql::Statement members_;
  RowReader rows_;
};

}  // namespace

namespace {

// Where the index walk of a window over the samples that end at or after `endFrom` may start: a
// sample that ends at or after it started at most `longest` before it. The margin (a second, and
// far more than the rounding of the subtractions) keeps every such start inside.
std::optional<double> startFromSpans(double endFrom, double longest) {
  // With endFrom 1000 and longest 600 the margin is just over 1 and the walk starts near 399, so a
  // sample from 400 to 1000 is inside.
  const double margin = std::ldexp(std::fabs(endFrom) + longest, -40) + 1;
  const double from = endFrom - longest - margin;
  // An infinite or NaN result is no usable bound, so none is given and the walk is not narrowed.
  if (!std::isfinite(from)) return std::nullopt;
  return from;
}

}  // namespace

std::variant<SampleList, Error> Database::samples(const Client& client, bool readable,
                                                  const SampleType& type,
                                                  const std::optional<Predicate>& predicate,
                                                  const std::vector<SortDescriptor>& sort,
                                                  std::size_t limit) {
  return samplesOn(db_, client, readable, type, predicate, sort, limit);
}

std::variant<SampleList, Error> Database::samplesOn(sqlite3* db, const Client& client,
                                                    bool readable, const SampleType& type,
                                                    const std::optional<Predicate>& predicate,
                                                    const std::vector<SortDescriptor>& sort,
                                                    std::size_t limit) {
  // One read transaction: the spans that bound the walk are those of the rows it walks.
  if (!db || !sql::exec(db, "BEGIN")) return Error::make(ErrorCode::databaseInaccessible);
  pagesReadSince(db);
  // Ends the read transaction on each way out. It is declared before the statements, so they are
  // destroyed first and the commit comes when they are finished.
  struct ReadEnd {
    sqlite3* db;
    ~ReadEnd() {
      if (!sql::exec(db, "COMMIT")) sql::exec(db, "ROLLBACK");
    }
  } readEnd{db};
  std::int64_t steps = 0;
  const Bounds bounds = boundsOf(predicate);
  // Where the spans start the walk of the date index, and the rows they cannot place.
  struct {
    bool applies = false;
    double startFrom = 0;
    const std::vector<std::int64_t>* odd = nullptr;
  } span;
  // A start bound at or after the end bound leaves nothing for the spans to narrow.
  std::optional<Spans> found;
  if (bounds.endFrom && !(bounds.startFrom && *bounds.startFrom >= *bounds.endFrom)) {
    found = spans(db, type, steps);
  }
  if (found) {
    const auto from = startFromSpans(*bounds.endFrom, found->longest);
    // The span bound is used when it is tighter than the predicate's own. With endFrom 1000 and
    // longest 600 it is about 399, so a second, strict range that starts at 500 makes it useless.
    if (from && !(bounds.startFrom && *bounds.startFrom >= *from)) {
      span.applies = true;
      span.startFrom = *from;
      if (!found->odd.empty()) span.odd = &found->odd;
    }
  }
  // Parameters have fixed numbers so that the second half of the union can repeat this text and
  // share the values bound once. There is no parent condition, so members of a correlation are
  // found under their own type.
  std::string where = " WHERE type = ?1";
  if (!readable) where += " AND bundle = ?2";
  if (bounds.startFrom) where += " AND start >= ?3";
  if (bounds.startBefore) where += " AND start < ?4";
  // A row whose end is not a number is left to the predicate.
  if (bounds.endFrom) where += " AND (end >= ?5 OR typeof(end) <> 'real')";
  std::string text = std::string("SELECT ") + kObjectColumns + " FROM objects" + where;
  if (span.applies) text += " AND start >= ?6";
  if (span.odd) {
    // A start that is a text or a blob sorts after every number and is walked already; the rest
    // are picked by id (and never by the type's index, which a sort would have SQLite walk).
    text += std::string(" UNION ALL SELECT ") + kObjectColumns + " FROM objects NOT INDEXED" +
            where + " AND (start >= ?6) IS NOT TRUE AND id IN (";
    // Ids take the numbers from 7 on: three of them give ?7, ?8, ?9, the same numbers the binding
    // loop below uses.
    for (std::size_t i = 0; i < span.odd->size(); ++i) {
      text += (i == 0 ? "?" : ", ?") + std::to_string(7 + i);
    }
    text += ")";
  }
  // Without sort or limit the answer is in store order, put back here: SQLite's sorter would copy
  // every row of a large answer once more.
  const bool inStoreOrder = sort.empty() && limit == kObjectQueryNoLimit;
  if (!inStoreOrder) {
    text += " ORDER BY ";
    // Sorting by end date descending gives ORDER BY end DESC, id DESC; a limit without a sort
    // gives ORDER BY id. A union can order by its result columns, and start, end and id are among
    // kObjectColumns.
    for (const auto& d : sort) {
      text += d.key == SortKey::startDate ? "start" : "end";
      text += d.ascending ? " ASC, " : " DESC, ";
    }
    // Ties go in store order along the first key's direction, so that the (type, start) index
    // yields the rows already sorted.
    text += sort.empty() || sort.front().ascending ? "id" : "id DESC";
  }
  sql::Statement s(db, text);
  s.bind(1, type.identifier());
  if (!readable) s.bind(2, client.application.bundleIdentifier);
  if (bounds.startFrom) s.bind(3, *bounds.startFrom);
  if (bounds.startBefore) s.bind(4, *bounds.startBefore);
  if (bounds.endFrom) s.bind(5, *bounds.endFrom);
  if (span.applies) s.bind(6, span.startFrom);
  if (span.odd) {
    for (std::size_t i = 0; i < span.odd->size(); ++i) {
      s.bind(static_cast<int>(7 + i), (*span.odd)[i]);
    }
  }
  SampleList out;
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  ObjectReader reader(db);
  // The limit is counted here and not in SQL, as rows the predicate refuses or that build no
  // object must not use it up. It is tested before the step, so no row is read past it.
  while ((limit == kObjectQueryNoLimit || out.size() < limit) && s.step()) {
    auto row = reader.read(s, &type);
    if (!row || !matches(predicate, *row)) continue;
    const std::int64_t id = row->id;
    if (auto object = reader.build(std::move(*row))) {
      if (inStoreOrder) order.emplace_back(id, out.size());
      out.push_back(std::move(object));
    }
  }
  {
    std::lock_guard lock(costs().mutex);
    costs().samples = {steps + s.vmSteps() + reader.vmSteps(), pagesReadSince(db)};
  }
  if (s.failed()) return Error::make(ErrorCode::databaseInaccessible);
  // Pairs of id and position: ids 7, 3, 5 sort to (3, 1), (5, 2), (7, 0), and the objects are
  // moved out in that order. A walk that already came in id order skips the work.
  if (inStoreOrder && !std::is_sorted(order.begin(), order.end())) {
    std::sort(order.begin(), order.end());
    SampleList sorted;
    sorted.reserve(out.size());
    for (const auto& entry : order) sorted.push_back(std::move(out[entry.second]));
    out = std::move(sorted);
  }
  return out;
}

// Hands out what was saved or deleted after the anchor, lowest number first, with an anchor for
// the next call. With objects at 5 and 9, a deletion at 7 and a limit of 2, it returns the changes
// at 5 and 7 and an anchor at 7; the next call starts with 9.
std::variant<Database::AnchoredResult, Error> Database::anchored(
    const Client& client, bool readable, const SampleType& type,
    const std::optional<Predicate>& predicate, const std::optional<QueryAnchor>& anchor,
    std::size_t limit) {
  if (!db_ || !sql::exec(db_, "BEGIN")) return Error::make(ErrorCode::databaseInaccessible);
  pagesReadSince(db_);
  auto fail = [&]() -> std::variant<AnchoredResult, Error> {
    rollback();
    return Error::make(ErrorCode::databaseInaccessible);
  };
  const auto current = sequence();
  if (!current) return fail();
  // An anchor of another store (or from a future this file never had) counts as none.
  const bool continues =
      anchor && anchor->storeIdentifier() == storeIdentifier_ && anchor->sequence() <= *current;
  const std::int64_t after = continues ? anchor->sequence() : 0;

  std::string objectsText =
      std::string("SELECT ") + kObjectColumns + " FROM objects WHERE type = ?1 AND seq > ?2";
  if (!readable) objectsText += " AND bundle = ?3";
  objectsText += " ORDER BY seq";
  sql::Statement objects(db_, objectsText);
  objects.bind(1, type.identifier()).bind(2, after);
  if (!readable) objects.bind(3, client.application.bundleIdentifier);

  std::string stonesText =
      "SELECT uuid, start, end, bundle, metadata, seq FROM tombstones WHERE type = ?1 AND seq > ?2";
  if (!readable) stonesText += " AND bundle = ?3";
  stonesText += " ORDER BY seq";
  sql::Statement stones(db_, stonesText);
  stones.bind(1, type.identifier()).bind(2, after);
  if (!readable) stones.bind(3, client.application.bundleIdentifier);

  AnchoredResult result{{}, {}, QueryAnchor(storeIdentifier_, *current)};
  ObjectReader reader(db_);
  // The two lists are merged by sequence, so that a limit cuts both at one point.
  std::optional<Row> nextObject;
  bool objectsDone = false;
  // Keeps one matching object waiting and does nothing while it waits. Rows the predicate refuses
  // are passed over and do not count towards the limit.
  auto pullObject = [&] {
    while (!nextObject && !objectsDone) {
      if (!objects.step()) {
        objectsDone = true;
        break;
      }
      auto row = reader.read(objects, &type);
      if (row && matches(predicate, *row)) nextObject = std::move(row);
    }
  };
  struct Stone {
    DeletedObject object;
    std::int64_t seq;
  };
  std::optional<Stone> nextStone;
  // Without a usable anchor the caller starts from nothing and has no earlier objects to drop, so
  // tombstones are left out.
  bool stonesDone = !continues;
  auto pullStone = [&] {
    while (!nextStone && !stonesDone) {
      if (!stones.step()) {
        stonesDone = true;
        break;
      }
      const std::string uuid = stones.text(0);
      const std::string bundle = stones.text(3);
      Metadata metadata = parseMetadata(stones.optionalTextView(4));
      const Predicate::Candidate candidate{uuid, core::Date{stones.real(1)},
                                           core::Date{stones.real(2)}, metadata, bundle};
      if (predicate && !predicate->matches(candidate)) continue;
      nextStone = Stone{DeletedObject{uuid, std::move(metadata)}, stones.integer(5)};
    }
  };
  std::size_t taken = 0;
  for (;;) {
    // Both sides are filled before the limit is tested, so that after the loop an empty pair means
    // that nothing was left over.
    pullObject();
    pullStone();
    if (!nextObject && !nextStone) break;
    if (limit != kObjectQueryNoLimit && taken == limit) {
      // Cut short: continue after the last item handed out.
      break;
    }
    std::int64_t seq;
    if (nextObject && (!nextStone || nextObject->seq < nextStone->seq)) {
      seq = nextObject->seq;
      // A row that builds no object adds nothing, but it still counts towards the limit and moves
      // the anchor, so the next call does not meet it again.
      if (auto object = reader.build(std::move(*nextObject)))
        result.samples.push_back(std::move(object));
      nextObject.reset();
    } else {
      seq = nextStone->seq;
      result.deleted.push_back(std::move(nextStone->object));
      nextStone.reset();
    }
    ++taken;
    if (limit != kObjectQueryNoLimit && taken == limit)
      result.anchor = QueryAnchor(storeIdentifier_, seq);
  }
  if (limit != kObjectQueryNoLimit && taken == limit && !nextObject && !nextStone) {
    // Exactly `limit` items were left: nothing more follows them.
    result.anchor = QueryAnchor(storeIdentifier_, *current);
  }
  {
    std::lock_guard lock(costs().mutex);
    costs().anchored = {objects.vmSteps() + stones.vmSteps() + reader.vmSteps(),
                        pagesReadSince(db_)};
  }
  // A failed step also ends its list, so the merge may have finished on partial lists; this keeps
  // such an answer from being returned.
  if (objects.failed() || stones.failed()) return fail();
  sql::exec(db_, "COMMIT");
  return result;
}

namespace {

// The WHERE clause of a filter, its values bound in order from 1.
struct Where {
  std::string text;
  std::vector<std::variant<std::string, double>> values;

  // Placeholders carry no numbers, so clauses and their values have to be added in the same order.
  void add(const std::string& clause) { text += (text.empty() ? " WHERE " : " AND ") + clause; }
  void anyOf(const char* column, const std::vector<std::string>& options) {
    // An empty list sets no condition, rather than matching nothing. Two types give type IN (?, ?)
    // with two values.
    if (options.empty()) return;
    std::string clause = std::string(column) + " IN (";
    for (std::size_t i = 0; i < options.size(); ++i) {
      clause += i == 0 ? "?" : ", ?";
      values.emplace_back(options[i]);
    }
    add(clause + ")");
  }
  void equals(const char* column, const std::optional<std::string>& value) {
    if (!value) return;
    add(std::string(column) + " = ?");
    values.emplace_back(*value);
  }
  void bindTo(sql::Statement& s) const {
    int index = 1;
    for (const auto& v : values) {
      if (const auto* text = std::get_if<std::string>(&v)) {
        s.bind(index++, *text);
      } else {
        s.bind(index++, std::get<double>(v));
      }
    }
  }
};

// The objects flag says which table the text is for: parent and sync_id are mentioned for objects
// alone, so a sync identifier does not narrow tombstones. An empty filter gives parent IS NULL for
// objects and no clause for tombstones.
Where whereOf(const ObjectFilter& filter, bool objects) {
  Where w;
  if (objects) w.add("parent IS NULL");
  w.anyOf("type", filter.types);
  w.anyOf("uuid", filter.uuids);
  if (filter.startFrom) {
    w.add("start >= ?");
    w.values.emplace_back(*filter.startFrom);
  }
  if (filter.startBefore) {
    w.add("start < ?");
    w.values.emplace_back(*filter.startBefore);
  }
  w.equals("source_name", filter.sourceName);
  w.equals("bundle", filter.bundle);
  if (objects) w.equals("sync_id", filter.syncIdentifier);
  return w;
}

}  // namespace

// Nullopt means the read failed, an empty list that nothing fits. Ties on start are broken by
// uuid, so the order is the same from one call to the next. Rows of an unknown type are left out.
std::optional<SampleList> Database::objects(const ObjectFilter& filter) {
  if (!db_) return std::nullopt;
  const Where where = whereOf(filter, true);
  sql::Statement s(db_, std::string("SELECT ") + kObjectColumns + " FROM objects" + where.text +
                            " ORDER BY start, uuid");
  where.bindTo(s);
  SampleList out;
  ObjectReader reader(db_);
  while (s.step()) {
    auto row = reader.read(s);
    if (!row) continue;
    if (auto object = reader.build(std::move(*row))) out.push_back(std::move(object));
  }
  if (s.failed()) return std::nullopt;
  return out;
}

std::optional<std::vector<Tombstone>> Database::tombstones(const ObjectFilter& filter) {
  if (!db_) return std::nullopt;
  const Where where = whereOf(filter, false);
  sql::Statement s(db_,
                   "SELECT uuid, type, start, end, deleted, source_name, bundle, metadata FROM "
                   "tombstones" +
                       where.text + " ORDER BY start, uuid, seq");
  where.bindTo(s);
  std::vector<Tombstone> out;
  while (s.step()) {
    // The type stays text and is not looked up, so tombstones of a type this build does not know
    // are listed, unlike objects.
    out.push_back(Tombstone{s.text(0), s.text(1), core::Date{s.real(2)}, core::Date{s.real(3)},
                            core::Date{s.real(4)}, s.text(5), s.text(6),
                            parseMetadata(s.optionalTextView(7))});
  }
  if (s.failed()) return std::nullopt;
  return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> Database::counts() {
  if (!db_) return std::nullopt;
  // One statement, so both counts come from the same state of the file. Members are not counted
  // apart from their correlation.
  sql::Statement s(db_,
                   "SELECT (SELECT count(*) FROM objects WHERE parent IS NULL), "
                   "(SELECT count(*) FROM tombstones)");
  if (!s.step()) return std::nullopt;
  return std::pair{s.integer(0), s.integer(1)};
}

// Unlike remove(), this asks for no client and keeps to no bundle unless the filter names one; an
// empty filter selects every top-level object. The conditions are complete in SQL, so ids are
// enough.
std::variant<std::size_t, Error> Database::removeWhere(const ObjectFilter& filter) {
  return removeSelected([&](std::vector<std::int64_t>& victims) {
    const Where where = whereOf(filter, true);
    sql::Statement s(db_, "SELECT id FROM objects" + where.text);
    where.bindTo(s);
    while (s.step()) victims.push_back(s.integer(0));
    return !s.failed();
  });
}

}  // namespace detail

namespace testing {

QueryCost lastQueryCost(Operation operation) {
  std::lock_guard lock(costs().mutex);
  // Any operation other than anchored gets the figures of the latest sample query.
  return operation == Operation::anchored ? costs().anchored : costs().samples;
}

}  // namespace testing
}  // namespace healthstore
