// The local sample store's reads of samples and of what a chart plots of them; the connection is in
// health_data_store.cpp.
#include <algorithm>
#include <cstdint>

#include "health/health_data_store_internal.h"

namespace {

// The rows the full read takes for samples of the kind bound to ?1: a text uuid and two numbers
// for dates (the kind is its raw text by the filter).
constexpr const char* kValueRows =
    " FROM TavrillonHealthSample WHERE dataType = ?1 AND deleted = 0 AND typeof(uuid) = 'text' "
    "AND typeof(startDate) IN ('integer', 'real') AND typeof(endDate) IN ('integer', 'real')";

}  // namespace

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::read(
    const char* where, const std::string& argument, bool newestFirst,
    const std::vector<double>& numbers) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  const std::string rows =
      std::string(" FROM TavrillonHealthSample WHERE ") + where + " AND deleted = 0";
  std::string text = std::string("SELECT ") + kColumns + rows;
  if (newestFirst) text += " ORDER BY startDate DESC";
  const auto bind = [&](Statement& s) {
    s.bind(1, argument);
    for (std::size_t i = 0; i < numbers.size(); ++i) s.bind(static_cast<int>(i + 2), numbers[i]);
  };
  ++statistics_.statements;
  Statement s(db_, text);
  bind(s);
  std::vector<Sample> result;
  // Samples are large; counting first spares the copies and fresh pages of a growing vector.
  {
    Statement count(db_, "SELECT COUNT(*)" + rows);
    bind(count);
    if (count.step())
      result.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, count.integer(0))));
  }
  SampleReader reader;
  while (nextRow(s)) {
    if (auto sample = reader.sampleFromObject(s)) result.push_back(std::move(*sample));
  }
  if (s.failed()) {
    noteFailure();
    return std::nullopt;
  }
  statistics_.samplesRead += result.size();
  return result;
}

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::readSamples(
    Tavrillon_HealthDataType_QX type) {
  return read("dataType = ?1", std::string(rawValue(type)), true);
}

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::readSamplesForAppRecord(
    const std::string& appRecordID) {
  return read("appRecordID = ?1", appRecordID, false);
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samples(Tavrillon_HealthDataType_QX type) {
  return readSamples(type).value_or(std::vector<Sample>{});
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesStartingIn(
    Tavrillon_HealthDataType_QX type, core::Date from, core::Date to) {
  return read("dataType = ?1 AND startDate >= ?2 AND startDate < ?3", std::string(rawValue(type)),
              true, {from.secondsSince1970, to.secondsSince1970})
      .value_or(std::vector<Sample>{});
}

bool Tavrillon_HealthDataStore_QX::visitSampleValues(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& each) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  ++statistics_.statements;
  Statement s(db_, std::string("SELECT startDate, value, secondaryValue, appRecordID") +
                       kValueRows + " ORDER BY startDate DESC");
  const std::string kind(rawValue(type));
  s.bind(1, kind);
  while (nextRow(s)) {
    Tavrillon_HealthSampleValue_QX value;
    value.startDate = core::Date{s.cell(0).real};
    value.value = numberOf(s.cell(1));
    value.secondaryValue = numberOf(s.cell(2));
    value.hasAppRecordID = s.cell(3).type == SQLITE_TEXT;
    if (!each(value)) return true;
  }
  if (s.failed()) {
    noteFailure();
    return false;
  }
  return true;
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesOverlapping(
    Tavrillon_HealthDataType_QX type, core::Date from, core::Date to) {
  std::lock_guard lock(mutex_);
  if (!db_) return {};
  const ReadSnapshot snapshot(db_);
  // Nothing indexes the end: the start bounds it from below too, so that a night's read walks
  // the rows near it and not every one before it.
  const double earliest = earliestStart(from.secondsSince1970, longestSpan(type));
  return read("dataType = ?1 AND endDate > ?2 AND startDate < ?3 AND startDate >= ?4",
              std::string(rawValue(type)), true,
              {from.secondsSince1970, to.secondsSince1970, earliest})
      .value_or(std::vector<Sample>{});
}

std::optional<Tavrillon_HealthSampleSpan_QX> Tavrillon_HealthDataStore_QX::latestEndingSpan(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleSpan_QX&)>& wanted) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  const ReadSnapshot snapshot(db_);
  const double longest = longestSpan(type);
  ++statistics_.statements;
  Statement s(db_, std::string("SELECT startDate, endDate, sleepStage") + kValueRows +
                       " ORDER BY startDate DESC");
  const std::string kind(rawValue(type));
  s.bind(1, kind);
  std::optional<Tavrillon_HealthSampleSpan_QX> latest;
  // A row that starts before this ends before the latest end found.
  double from = -kInfinity;
  while (nextRow(s)) {
    const Tavrillon_HealthSampleSpan_QX span{core::Date{s.cell(0).real}, core::Date{s.cell(1).real},
                                             sleepStageOf(s.cell(2))};
    if (span.startDate.secondsSince1970 < from) break;
    if (latest && !(span.endDate > latest->endDate)) continue;
    if (!wanted(span)) continue;
    latest = span;
    from = earliestStart(span.endDate.secondsSince1970, longest);
  }
  if (s.failed()) {
    noteFailure();
    return std::nullopt;
  }
  return latest;
}

std::vector<Tavrillon_HealthSampleValue_QX> Tavrillon_HealthDataStore_QX::sampleValues(
    Tavrillon_HealthDataType_QX type) {
  std::vector<Tavrillon_HealthSampleValue_QX> result;
  // Unlike a whole sample these are small: a growing vector costs less than counting the rows
  // first, which would walk them twice.
  const bool read = visitSampleValues(type, [&result](const Tavrillon_HealthSampleValue_QX& v) {
    result.push_back(v);
    return true;
  });
  if (!read) result.clear();
  return result;
}

std::optional<Tavrillon_HealthSampleValue_QX> Tavrillon_HealthDataStore_QX::firstSampleValue(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& wanted) {
  std::optional<Tavrillon_HealthSampleValue_QX> found;
  const bool read = visitSampleValues(type, [&](const Tavrillon_HealthSampleValue_QX& v) {
    if (wanted(v)) found = v;
    return !found;
  });
  return read ? found : std::nullopt;
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesForAppRecord(
    const std::string& appRecordID) {
  return readSamplesForAppRecord(appRecordID).value_or(std::vector<Sample>{});
}
