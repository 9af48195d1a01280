/*
 * Reads and edits the four record lists, each held as one array value in the user defaults. Each
 * list operation first calls conform() on its key and then works inside one store callback,
 * readValue() to read or update() to change, so references to stored elements are used only there.
 * The getters walk the array backwards and map elements to records; forEachStored() walks forwards
 * and hands them out raw. readReadings() and take() both find an element through matches() and an
 * occurrence count, and have to keep counting alike, since callers name a stored record by that
 * pair.
 */
#include "records/record_cache.h"

#include <optional>
#include <utility>

#include "basics/key.h"
#include "basics/record_element.h"
#include "records/record_fields.h"

namespace records {

namespace {

const char* const kRecordIdKey = "qxs_record_id";
const char* const kTimeKey = "qxs_time";

// The list a history of this kind shows; none for the stress and HRV views.
const std::string* keyForType(Tavrillon_HealthResultType type) {
  // Heart age has no list of its own and shares the heart list. With no default label, a compiler
  // can warn about an enumerator without a case; the return after the switch covers a value
  // outside the enumerators.
  switch (type) {
    case Tavrillon_HealthResultType::heart:
    case Tavrillon_HealthResultType::heartAge:
      return &RecordCache::heartKey();
    case Tavrillon_HealthResultType::pressure:
      return &RecordCache::pressureKey();
    case Tavrillon_HealthResultType::sugar:
      return &RecordCache::sugarKey();
    case Tavrillon_HealthResultType::bmi:
      return &RecordCache::bmiKey();
    case Tavrillon_HealthResultType::stress:
    case Tavrillon_HealthResultType::hrv:
      return nullptr;
  }
  return nullptr;
}

// The id decides alone when the record has one: an element with a different id or none fails even
// if the times agree. Without an id, the comparison falls to the time in whole seconds.
bool matches(const core::Value& element, const Tavrillon_MyModelProtocol& record) {
  if (!element.is_object() || element.empty()) return false;
  if (!record.qxs_record_id.empty()) {
    const auto it = element.find(kRecordIdKey);
    return it != element.end() && it->is_string() &&
           it->get_ref<const std::string&>() == record.qxs_record_id;
  }
  // A record without an id stands for an element read without one: an element of the same
  // second that carries an id is another record.
  if (const auto id = element.find(kRecordIdKey);
      id != element.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
    return false;
  }
  const auto it = element.find(kTimeKey);
  if (it == element.end()) return false;
  // An integer time is compared exactly; a real one loses its fraction first, so a stored 1000.7
  // matches a record whose qxs_time is 1000. A real that is not finite or does not fit in 64 bits
  // matches nothing.
  if (const auto whole = integerValue(*it)) return *whole == record.qxs_time;
  if (const auto real = doubleValue(*it)) {
    const auto truncated = truncatedInteger<std::int64_t>(*real);
    return truncated && *truncated == record.qxs_time;
  }
  return false;
}

template <typename Model>
std::shared_ptr<Model> mapped(const core::Value& element) {
  return Model::fromDictionary(element);
}

// Every stored record's members lie in allocations of their own, apart from its neighbours', so a
// walk over thousands of them waits on memory for each record in turn. Asking for the records a
// few places ahead first (the member list, then its members) lets those waits overlap.
constexpr std::size_t kObjectAhead = 16;
constexpr std::size_t kMembersAhead = 8;
constexpr std::size_t kCacheLine = 64;
// Caps the prefetching for one record at 1024 / 64 = 16 cache lines, however many members it has.
constexpr std::size_t kMembersFetched = 1024;

void prefetchObject(const core::Value& element) {
  if (element.is_object()) __builtin_prefetch(&element.get_ref<const core::Value::object_t&>());
}

// Reads the member list itself to find where the members start, so it gains most when
// prefetchObject() has already asked for that list. Prefetches are only hints: dropping them
// changes the speed of the walk, not its result.
void prefetchMembers(const core::Value& element) {
  if (!element.is_object()) return;
  const auto& members = element.get_ref<const core::Value::object_t&>();
  if (members.empty()) return;
  const char* first = reinterpret_cast<const char*>(&*members.begin());
  const std::size_t bytes = std::min(members.size() * sizeof(*members.begin()), kMembersFetched);
  for (std::size_t offset = 0; offset < bytes; offset += kCacheLine)
    __builtin_prefetch(first + offset);
}

}  // namespace

RecordCache::RecordCache(std::shared_ptr<core::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

void RecordCache::conform(const std::string& key) const {
  defaults_->conform(key, recordListShape());
}

RecordCache RecordCache::standard() {
  return RecordCache(core::UserDefaults::standard());
}

// The string is built on the first call and lives until the process ends, which is why
// keyForType() can hand out its address. The other three keys work the same way.
const std::string& RecordCache::heartKey() {
  static const std::string key(Tavrillon_Key_QX::heartCacheKey.name());
  return key;
}
const std::string& RecordCache::pressureKey() {
  static const std::string key(Tavrillon_Key_QX::pressureCacheKey.name());
  return key;
}
const std::string& RecordCache::sugarKey() {
  static const std::string key(Tavrillon_Key_QX::sugarCacheKey.name());
  return key;
}
const std::string& RecordCache::bmiKey() {
  static const std::string key(Tavrillon_Key_QX::bmiCacheKey.name());
  return key;
}

// The absent or wrong-typed case is handled inside the update, so creating the list and adding to
// it are one step and two first appends cannot each start a list.
void RecordCache::appendDictionary(const std::string& key, core::Value dictionary) {
  conform(key);
  defaults_->update(key, [&](std::optional<core::Value>& stored) {
    // A value that is no list holds no record a reader could show; the new list replaces it.
    if (!stored || !stored->is_array()) stored = core::Value::array();
    stored->push_back(std::move(dictionary));
  });
}

void RecordCache::append(const Tavrillon_HeartModel_QX& record) {
  appendDictionary(heartKey(), record.toDictionary());
}
void RecordCache::append(const Tavrillon_PressureModel_QX& record) {
  appendDictionary(pressureKey(), record.toDictionary());
}
void RecordCache::append(const Tavrillon_SugarModel_QX& record) {
  appendDictionary(sugarKey(), record.toDictionary());
}
void RecordCache::append(const Tavrillon_BMIModel_QX& record) {
  appendDictionary(bmiKey(), record.toDictionary());
}

// `map` turns one element into a record and is the only thing that differs between full and
// partial reads. It runs inside the store's callback, so it must build a record that owns its data
// and not keep a reference to the element.
template <typename Model, typename Map>
std::vector<std::shared_ptr<Model>> RecordCache::read(const std::string& key, Map map) const {
  conform(key);
  std::vector<std::shared_ptr<Model>> records;
  // Mapped where it is stored: a list of measurements with their readings is large, and a copy
  // of it would cost more than the mapping.
  defaults_->readValue(key, [&](const core::Value* stored) {
    if (!stored || !stored->is_array()) return;
    records.reserve(stored->size());
    // The test compares before it decrements, which lets an unsigned index count down to 0: a size
    // of 3 visits 2, 1, 0 and a size of 0 visits nothing. The index passed on is the element's
    // stored position, not its place in the result.
    for (std::size_t i = stored->size(); i-- > 0;) {
      const core::Value& element = (*stored)[i];
      if (isRecordElement(element, key, i)) records.push_back(map(element));
    }
  });
  return records;
}

std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> RecordCache::heartRecords() const {
  return read<Tavrillon_HeartModel_QX>(heartKey(), mapped<Tavrillon_HeartModel_QX>);
}
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> RecordCache::pressureRecords() const {
  return read<Tavrillon_PressureModel_QX>(pressureKey(), mapped<Tavrillon_PressureModel_QX>);
}
std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> RecordCache::sugarRecords() const {
  return read<Tavrillon_SugarModel_QX>(sugarKey(), mapped<Tavrillon_SugarModel_QX>);
}
std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> RecordCache::bmiRecords() const {
  return read<Tavrillon_BMIModel_QX>(bmiKey(), mapped<Tavrillon_BMIModel_QX>);
}

std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> RecordCache::heartRecordsWithoutReadings()
    const {
  return read<Tavrillon_HeartModel_QX>(heartKey(), [](const core::Value& element) {
    auto r = std::make_shared<Tavrillon_HeartModel_QX>();
    // Fields are chosen by their address in this very record, so the pointers must come from `r`.
    // Those not listed keep the values the constructor gave them.
    r->mappingFields(element, {&r->qxs_record_id, &r->qxs_age, &r->qxs_state, &r->qxs_time,
                               &r->qxs_heart_age, &r->qxs_hrv_value, &r->qxs_energy_value,
                               &r->qxs_stress_value, &r->qxs_rmssd_value, &r->qxs_sdnn_value,
                               &r->qxs_heart_value, &r->qxs_isScoreReading});
    return r;
  });
}

bool RecordCache::readReadings(Tavrillon_HeartModel_QX& record, std::size_t occurrence) const {
  conform(heartKey());
  bool found = false;
  defaults_->readValue(heartKey(), [&](const core::Value* stored) {
    if (!stored || !stored->is_array()) return;
    std::size_t passed = 0;
    for (const auto& element : *stored) {
      // The count moves only on a match, because && skips the increment otherwise. With matches at
      // positions 2 and 5 and an occurrence of 1, position 2 raises the count to 1 and position 5
      // is the one read.
      if (matches(element, record) && passed++ == occurrence) {
        record.mappingFields(element, {&record.qxs_heart_values, &record.qxs_heart_times,
                                       &record.qxs_isScoreReading});
        found = true;
        return;
      }
    }
  });
  return found;
}

std::uint64_t RecordCache::changeMark(const std::string& key) const {
  return defaults_->changeMarkForKey(key);
}

void RecordCache::forEachStored(const std::string& key,
                                const std::function<void(const core::Value&)>& visit) const {
  conform(key);
  defaults_->readValue(key, [&](const core::Value* stored) {
    if (!stored || !stored->is_array()) return;
    const std::size_t count = stored->size();
    for (std::size_t i = 0; i < count; ++i) {
      // At i = 0 this asks for the members of element 8 and the next line for the member list of
      // element 16. At i = 8 the members of element 16 follow, their list having been requested
      // eight steps earlier. Both tests stop the look-ahead from running past the end.
      if (i + kMembersAhead < count) prefetchMembers((*stored)[i + kMembersAhead]);
      if (i + kObjectAhead < count) prefetchObject((*stored)[i + kObjectAhead]);
      const core::Value& element = (*stored)[i];
      if (isRecordElement(element, key, i)) visit(element);
    }
  });
}

void RecordCache::deleteRecord(const Tavrillon_MyModelProtocol& record,
                               Tavrillon_HealthResultType type, std::size_t occurrence) {
  take(record, type, occurrence);
}

// Removes the match and returns it with its old position, so that a caller can put it back. Stress
// and HRV have no key and return before the store is touched.
std::optional<RecordCache::Taken> RecordCache::take(const Tavrillon_MyModelProtocol& record,
                                                    Tavrillon_HealthResultType type,
                                                    std::size_t occurrence) {
  const std::string* key = keyForType(type);
  if (!key) return std::nullopt;
  conform(*key);
  std::optional<Taken> taken;
  defaults_->update(*key, [&](std::optional<core::Value>& stored) {
    if (!stored) stored = core::Value::array();
    // Something that is no list is left as it is: there is nothing in it to delete.
    if (!stored->is_array()) return;
    std::size_t passed = 0;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
      if (matches(*it, record) && passed++ == occurrence) {
        // The position and the element are taken before erase(), which shifts the later elements
        // down and invalidates the iterator; the loop must therefore end here.
        taken = Taken{*key, static_cast<std::size_t>(it - stored->begin()), std::move(*it)};
        stored->erase(it);
        return;
      }
    }
  });
  return taken;
}

}  // namespace records
