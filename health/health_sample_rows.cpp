/*
 * Moves health samples into and out of rows of an SQLite table, and tells whether a row already
 * holds a given sample. Writing, comparing and reading share one column order, which the SQL texts
 * and the Column indexes must both follow. A writer prepares one of the two statements, lets
 * fillObject bind the sample and binds the last parameter itself. Comparing is strict about
 * storage types, while reading accepts numbers stored as either integer or real and gives none for
 * most cells of an unexpected type.
 */
#include "health/health_sample_rows.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace sample_rows {

// Must stay in the order of the Column values, because sampleFromObject and holdsSample find cells
// by position and not by name. A column added here needs its place in both statements, in
// fillObject and in those two functions.
const char* const kColumns =
    "uuid, dataType, value, secondaryValue, unit, startDate, endDate, sourceName, "
    "sourceBundleIdentifier, sourceVersion, sourceProductType, deviceName, deviceManufacturer, "
    "deviceModel, metadataData, sleepStage, appRecordID, deleted";

// fillObject binds ?1 to ?18. The caller has to bind ?19, uuidLookedFor, which is no part of a
// sample.
const char* const kInsert =
    "INSERT INTO TavrillonHealthSample(uuid, dataType, value, secondaryValue, unit, startDate, "
    "endDate, sourceName, sourceBundleIdentifier, sourceVersion, sourceProductType, deviceName, "
    "deviceManufacturer, deviceModel, metadataData, sleepStage, appRecordID, deleted, "
    "uuidLookedFor) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)";

// Here ?19 is the rowid, not uuidLookedFor as in the insert, and uuidLookedFor keeps its stored
// value. Finding the row by rowid lets the uuid itself be rewritten.
const char* const kUpdate =
    "UPDATE TavrillonHealthSample SET uuid = ?1, dataType = ?2, value = ?3, secondaryValue = ?4, "
    "unit = ?5, startDate = ?6, endDate = ?7, sourceName = ?8, sourceBundleIdentifier = ?9, "
    "sourceVersion = ?10, sourceProductType = ?11, deviceName = ?12, deviceManufacturer = ?13, "
    "deviceModel = ?14, metadataData = ?15, sleepStage = ?16, appRecordID = ?17, deleted = ?18 "
    "WHERE rowid = ?19";

// SQLite counts parameters from 1 and result columns from 0, hence the + 1 throughout: the first
// column, uuid, goes to ?1 and the last, deleted, to ?18. One function serves both statements
// because their first 18 parameters agree.
void fillObject(Statement& s, const Sample& sample) {
  s.bind(cUuid + 1, sample.uuid)
      .bind(cDataType + 1, rawValue(sample.dataType))
      .bind(cValue + 1, sample.value)
      .bind(cSecondaryValue + 1, sample.secondaryValue)
      .bind(cUnit + 1, sample.unit)
      .bind(cStartDate + 1, sample.startDate.secondsSince1970)
      .bind(cEndDate + 1, sample.endDate.secondsSince1970)
      .bind(cSourceName + 1, sample.sourceName)
      .bind(cSourceBundleIdentifier + 1, sample.sourceBundleIdentifier)
      .bind(cSourceVersion + 1, sample.sourceVersion)
      .bind(cSourceProductType + 1, sample.sourceProductType)
      .bind(cDeviceName + 1, sample.deviceName)
      .bind(cDeviceManufacturer + 1, sample.deviceManufacturer)
      .bind(cDeviceModel + 1, sample.deviceModel)
      .bind(cAppRecordID + 1, sample.appRecordID)
      .bind(cDeleted + 1, std::int64_t{sample.deleted ? 1 : 0});
  // None is bound as an explicit NULL. SQLite keeps bindings when a statement is reset, so
  // skipping the call would store the previous sample's bytes when the statement is reused.
  if (sample.metadataData) {
    s.bind(cMetadataData + 1, *sample.metadataData);
  } else {
    s.bindNull(cMetadataData + 1);
  }
  if (sample.sleepStage) {
    s.bind(cSleepStage + 1, std::int64_t{*sample.sleepStage});
  } else {
    s.bindNull(cSleepStage + 1);
  }
}

namespace {

// The type is tested first, so a number never passes for the text of its digits.
bool holdsText(const Cell& c, std::string_view text) {
  return c.type == SQLITE_TEXT && c.bytes == text;
}
// None matches only NULL, and an empty text only an empty TEXT cell.
bool holdsText(const Cell& c, const std::optional<std::string>& text) {
  return text ? holdsText(c, std::string_view(*text)) : c.type == SQLITE_NULL;
}
// Bit for bit: a value that reads back equal but is stored otherwise is written again.
bool holdsReal(const Cell& c, double value) {
  // For example 0.0 and -0.0 are equal under == but differ in the sign bit, so they do not match.
  // A cell of INTEGER type fails whatever its number.
  return c.type == SQLITE_FLOAT && std::memcmp(&c.real, &value, sizeof value) == 0;
}
bool holdsReal(const Cell& c, const std::optional<double>& value) {
  return value ? holdsReal(c, *value) : c.type == SQLITE_NULL;
}
bool holdsInteger(const Cell& c, std::int64_t value) {
  return c.type == SQLITE_INTEGER && c.integer == value;
}

}  // namespace

// True only if the 18 sample columns are stored just as fillObject would bind them; uuidLookedFor
// is not compared. The columns may start at any position, given by first, so a query can select
// others ahead of them. False does not prove that the row reads back differently: a deleted flag
// stored as 1.0 reads as true but does not match here.
bool holdsSample(const Statement& s, int first, const Sample& sample) {
  auto cell = [&](Column column) { return s.cell(first + column); };
  if (!holdsText(cell(cUuid), std::string_view(sample.uuid)) ||
      !holdsText(cell(cDataType), rawValue(sample.dataType)) ||
      !holdsReal(cell(cValue), sample.value) ||
      !holdsReal(cell(cSecondaryValue), sample.secondaryValue) ||
      !holdsText(cell(cUnit), sample.unit) ||
      !holdsReal(cell(cStartDate), sample.startDate.secondsSince1970) ||
      !holdsReal(cell(cEndDate), sample.endDate.secondsSince1970) ||
      !holdsText(cell(cSourceName), sample.sourceName) ||
      !holdsText(cell(cSourceBundleIdentifier), sample.sourceBundleIdentifier) ||
      !holdsText(cell(cSourceVersion), sample.sourceVersion) ||
      !holdsText(cell(cSourceProductType), sample.sourceProductType) ||
      !holdsText(cell(cDeviceName), sample.deviceName) ||
      !holdsText(cell(cDeviceManufacturer), sample.deviceManufacturer) ||
      !holdsText(cell(cDeviceModel), sample.deviceModel) ||
      !holdsText(cell(cAppRecordID), sample.appRecordID) ||
      !holdsInteger(cell(cDeleted), sample.deleted ? 1 : 0)) {
    return false;
  }
  const Cell metadata = cell(cMetadataData);
  if (sample.metadataData) {
    const auto& bytes = *sample.metadataData;
    // Equal sizes are established before memcmp, which keeps it within both buffers. Empty data
    // skips it, since its pointer may be null; it still needs a BLOB cell, not NULL.
    if (metadata.type != SQLITE_BLOB || metadata.bytes.size() != bytes.size() ||
        (!bytes.empty() && std::memcmp(metadata.bytes.data(), bytes.data(), bytes.size()) != 0)) {
      return false;
    }
  } else if (metadata.type != SQLITE_NULL) {
    return false;
  }
  const Cell stage = cell(cSleepStage);
  return sample.sleepStage ? holdsInteger(stage, *sample.sleepStage) : stage.type == SQLITE_NULL;
}

// A number or blob gives none and is not converted to text.
std::optional<std::string> textOf(const Cell& c) {
  if (c.type != SQLITE_TEXT) return std::nullopt;
  return std::string(c.bytes);
}

// An INTEGER cell is read through real as well, so a stored 72 comes back as 72.0.
std::optional<double> numberOf(const Cell& c) {
  if (c.type != SQLITE_INTEGER && c.type != SQLITE_FLOAT) return std::nullopt;
  return c.real;
}

std::optional<std::int32_t> sleepStageOf(const Cell& stage) {
  if (stage.type == SQLITE_INTEGER) {
    // Tested before the cast, which would otherwise change the number: 3000000000 does not fit 32
    // bits and gives none.
    if (stage.integer >= std::numeric_limits<std::int32_t>::min() &&
        stage.integer <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(stage.integer);
    }
  } else if (stage.type == SQLITE_FLOAT) {
    // Cut toward zero before the range test, so 3.7 gives 3 and 2147483647.5 still fits. NaN,
    // infinities and numbers out of range must not reach the cast, whose result would be
    // undefined.
    const double whole = std::trunc(stage.real);
    if (std::isfinite(whole) && whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(whole);
    }
  }
  return std::nullopt;
}

// Expects the columns of kColumns from position 0. A row without a text uuid, a known data type
// and numeric start and end dates gives none; a bad cell in another column costs only its own
// field.
std::optional<Sample> SampleReader::sampleFromObject(const Statement& s) {
  Cell c[kColumnCount];
  for (int i = 0; i < kColumnCount; ++i) c[i] = s.cell(i);
  if (c[cUuid].type != SQLITE_TEXT || c[cDataType].type != SQLITE_TEXT) return std::nullopt;
  // The last type text and its lookup are kept between rows, so a run of rows of one type is
  // looked up once. The outer optional tells whether a lookup was made, the inner one whether it
  // found a type, so an unknown text is remembered too.
  if (!kind_ || c[cDataType].bytes != kindText_) {
    kindText_ = c[cDataType].bytes;
    kind_ = healthDataTypeFromRawValue(kindText_);
  }
  auto start = numberOf(c[cStartDate]);
  auto end = numberOf(c[cEndDate]);
  // The outer optional is set by now, so this tests whether the text named a known type.
  if (!*kind_ || !start || !end) return std::nullopt;
  Sample sample;
  sample.uuid = std::string(c[cUuid].bytes);
  sample.dataType = **kind_;
  sample.value = numberOf(c[cValue]);
  sample.secondaryValue = numberOf(c[cSecondaryValue]);
  sample.unit = textOf(c[cUnit]);
  sample.startDate = core::Date{*start};
  sample.endDate = core::Date{*end};
  sample.sourceName = textOf(c[cSourceName]);
  sample.sourceBundleIdentifier = textOf(c[cSourceBundleIdentifier]);
  sample.sourceVersion = textOf(c[cSourceVersion]);
  sample.sourceProductType = textOf(c[cSourceProductType]);
  sample.deviceName = textOf(c[cDeviceName]);
  sample.deviceManufacturer = textOf(c[cDeviceManufacturer]);
  sample.deviceModel = textOf(c[cDeviceModel]);
  // An empty blob becomes empty data, while NULL or another type leaves none.
  if (c[cMetadataData].type == SQLITE_BLOB) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c[cMetadataData].bytes.data());
    sample.metadataData = core::Data(bytes, bytes + c[cMetadataData].bytes.size());
  }
  sample.sleepStage = sleepStageOf(c[cSleepStage]);
  sample.appRecordID = textOf(c[cAppRecordID]);
  const auto deleted = numberOf(c[cDeleted]);
  // NULL or text counts as not deleted, and a number other than zero as deleted.
  sample.deleted = deleted && *deleted != 0;
  return sample;
}

}  // namespace sample_rows
