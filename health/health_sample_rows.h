#pragma once

// How a local sample is laid out in a row of TavrillonHealthSample: the columns in entity order,
// the statements that write a row, and the conversions between a row and a sample. Shared by the
// local sample store's sources.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "health/health_types.h"
#include "platform/healthstore/sqlite.h"

namespace sample_rows {

using Sample = Tavrillon_HealthSample_QX;
using healthstore::sql::Statement;
using Cell = Statement::Cell;

// The attributes in entity order; statements and conversions go by these positions.
enum Column {
  cUuid,
  cDataType,
  cValue,
  cSecondaryValue,
  cUnit,
  cStartDate,
  cEndDate,
  cSourceName,
  cSourceBundleIdentifier,
  cSourceVersion,
  cSourceProductType,
  cDeviceName,
  cDeviceManufacturer,
  cDeviceModel,
  cMetadataData,
  cSleepStage,
  cAppRecordID,
  cDeleted,
  kColumnCount,
};

extern const char* const kColumns;
// Its ?1 to ?18 as fillObject binds them; ?19 is 1 where the writer found no row of the uuid in
// any week just before, and null where it did not look.
extern const char* const kInsert;
extern const char* const kUpdate;

// Every attribute is written, so an absent field clears what an earlier sample stored.
void fillObject(Statement& s, const Sample& sample);
// Whether the row read by `s` from column `first` on (in kColumns order) holds exactly what
// fillObject would write for the sample; anything else, a row written by another hand among
// them, counts as different.
bool holdsSample(const Statement& s, int first, const Sample& sample);
std::optional<std::string> textOf(const Cell& c);
std::optional<double> numberOf(const Cell& c);
// A whole number in the range of a stage, or a fraction cut to one.
std::optional<std::int32_t> sleepStageOf(const Cell& stage);

// Turns the rows of one read into samples. The rows of a read nearly always share their kind, so
// its text is parsed once for as long as it repeats.
class SampleReader {
 public:
  // A row written by another hand may hold anything; a field of the wrong kind reads as absent,
  // and a row without its required fields is no sample.
  std::optional<Sample> sampleFromObject(const Statement& s);

 private:
  std::string kindText_;
  std::optional<std::optional<Tavrillon_HealthDataType_QX>> kind_;
};

}  // namespace sample_rows
