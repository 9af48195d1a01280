/*
 * Puts samples into the store, prints them and takes them out again, through control() and with
 * the output gathered in out_. Each command reads its words, notes bad input in error_, and goes
 * to the store only once failed() is false and inaccessible() returns nothing. add builds one
 * sample from a value, a unit and a time, while seed saves a generated batch. Bad input ends with
 * code 2 and a store failure with code 1, except that an invalid argument reported on saving
 * counts as bad input.
 */
#include <charconv>
#include <cstdio>
#include <functional>
#include <variant>

#include "platform/healthstore/command_run.h"
#include "platform/healthstore/seed.h"

// The commands that write and read samples: add, list, delete and seed.

namespace healthstore::tool {

namespace {

// One mmol/L of glucose in mg/dL.
constexpr double kGlucoseMolarFactor = 18.0182;
// Ten years of 366 days.
constexpr std::int64_t kMaxSeedDays = 3660;

// `most` is held against the number as given, before the factor is applied: 55.5 mmol/L just
// passes and is kept as 55.5 * 18.0182, about 1000.01 mg/dL.
struct UnitChoice {
  const char* text;
  const char* stored;  // the unit the value is kept in
  double factor;       // value in `stored` = value given * factor
  double most;         // the largest value in this unit that a device reports in one sample
};

// An empty list means that the kind takes no unit, as for sleep.
struct KindUnits {
  const char* type;
  std::vector<UnitChoice> units;  // the first is the default
};

// Built once and kept for the whole program, as add() holds pointers to its rows and units. A new
// kind needs a row here before add() can take it.
const std::vector<KindUnits>& kindUnits() {
  static const std::vector<KindUnits> table = {
      {kHeartRate, {{"count/min", "count/min", 1, 300}}},
      {kHeartRateVariabilitySDNN, {{"ms", "ms", 1, 1000}, {"s", "s", 1, 1}}},
      {kBloodGlucose,
       {{"mg/dL", "mg/dL", 1, 1000}, {"mmol/L", "mg/dL", kGlucoseMolarFactor, 55.5}}},
      {kStepCount, {{"count", "count", 1, 100'000}}},
      {kActiveEnergyBurned, {{"kcal", "kcal", 1, 10'000}, {"kJ", "kJ", 1, 41'840}}},
      {kBloodPressure, {{"mmHg", "mmHg", 1, 300}}},
      {kSleepAnalysis, {}},
  };
  return table;
}

}  // namespace

// ---- add ----

CommandResult Run::add(const std::vector<std::string>& words) {
  // Only --meta may be repeated. Options may stand anywhere among the other words, since they are
  // taken out before the positional words are counted.
  Arguments a(words, 1,
              {{"--source"},
               {"--bundle"},
               {"--source-version"},
               {"--product-type"},
               {"--device"},
               {"--manufacturer"},
               {"--model"},
               {"--uuid"},
               {"--sync-id"},
               {"--sync-version"},
               {"--meta", true, true}},
              error_);
  if (failed()) return badInput();
  const auto& p = a.positional;
  if (p.size() < 2) {
    bad("add wants KIND VALUE [UNIT] (at TIME | from TIME to TIME)");
    return badInput();
  }
  auto type = kind(p[0], false);
  if (!type) return badInput();
  const std::string& valueText = p[1];
  std::size_t i = 2;
  const KindUnits* units = nullptr;
  for (const auto& k : kindUnits()) {
    if (type->identifier() == k.type) units = &k;
  }
  // Null for sleep, whose value is a stage; the code that reads `unit` later runs for the other
  // kinds.
  const UnitChoice* unit = units->units.empty() ? nullptr : &units->units.front();
  // The unit may be left out, so any word here other than at or from is taken for one. With "KIND
  // 72 at now" i stays 2 and the default unit holds; with "KIND 5.5 mmol/L at now" it moves on to
  // 3.
  if (i < p.size() && p[i] != "at" && p[i] != "from") {
    unit = nullptr;
    for (const auto& u : units->units) {
      if (p[i] == u.text) unit = &u;
    }
    if (!unit) {
      std::string takes;
      for (const auto& u : units->units)
        takes += (takes.empty() ? "" : " or ") + std::string(u.text);
      bad("'" + p[i] + "' is not a unit of " + p[0] +
          (takes.empty() ? " (it takes none)" : " (" + takes + ")"));
      return badInput();
    }
    ++i;
  }
  std::optional<core::Date> start, end;
  // The words from the time clause on. Their number must match exactly, so a stray word after the
  // time is refused.
  const std::size_t left = p.size() - i;
  if (left == 2 && p[i] == "at") {
    start = end = sampleTime(p[i + 1], "at");
  } else if (left == 4 && p[i] == "from" && p[i + 2] == "to") {
    start = sampleTime(p[i + 1], "from");
    end = sampleTime(p[i + 3], "to");
  } else {
    bad("add wants 'at TIME' or 'from TIME to TIME' after the value");
    return badInput();
  }
  // sampleTime() notes a message whenever it returns nothing, so past this check both start and
  // end are set and can be dereferenced.
  if (failed()) return badInput();
  // Equal times pass: that is what 'at TIME' produces.
  if (*end < *start) {
    bad("the end lies before the start");
    return badInput();
  }
  const bool isSleep = type->identifier() == kSleepAnalysis;
  // i still points at the word that opens the time clause.
  if (isSleep && p[i] != "from") {
    bad("sleep wants 'from TIME to TIME'");
    return badInput();
  }

  // The value: a number, systolic/diastolic, or a sleep stage.
  std::vector<double> values;
  int stage = 0;
  // A value no device reports (a count of steps of twenty digits) is refused as bad input, as a
  // time outside the years is.
  auto checked = [&](std::string_view text) -> std::optional<double> {
    auto v = number(text);
    // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
    if (!v || *v < 0)
      return bad(std::string("'").append(text) + "' is not a finite value of at least 0");
    if (*v > unit->most) {
      char most[32];
      std::snprintf(most, sizeof most, "%g", unit->most);
      // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
      return bad(std::string("'").append(text) + "' " + unit->text +
                 " is more than a device reports (at most " + most + ")");
    }
    return v;
  };
  if (isSleep) {
    bool known = false;
    for (int s = 0; s < static_cast<int>(std::size(kStageNames)); ++s) {
      // A stage is given by name or by its index in kStageNames, so "deep" and "4" both give 4.
      // The index is what the sample keeps.
      if (valueText == kStageNames[s] || valueText == std::to_string(s)) {
        stage = s;
        known = true;
      }
    }
    if (!known)
      bad("'" + valueText +
          "' is not a sleep stage (in-bed, asleep, awake, core, deep, rem or 0-5)");
  } else if (type->isCorrelation()) {
    const std::size_t slash = valueText.find('/');
    if (slash == std::string::npos) {
      bad("blood-pressure wants SYSTOLIC/DIASTOLIC, not '" + valueText + "'");
    } else {
      // Both halves are checked before they are compared, so "120/80" gives 120 and 80, each held
      // to the limit for mmHg. Equal values are refused too.
      auto s = checked(std::string_view(valueText).substr(0, slash));
      auto d = checked(std::string_view(valueText).substr(slash + 1));
      if (s && d && *s <= *d) {
        bad("blood-pressure wants the systolic value above the diastolic, not '" + valueText +
            "'");
      } else if (s && d) {
        // Systolic first: the members of the correlation are built by index in this order.
        values = {*s, *d};
      }
    }
  } else if (auto v = checked(valueText)) {
    // Converted to the stored unit here: 5.5 mmol/L becomes 5.5 * 18.0182 = 99.1001 mg/dL.
    values = {*v * unit->factor};
  }
  if (failed()) return badInput();

  // Source, device and metadata.
  Application source{a.value("--bundle").value_or(kDefaultBundle),
                     a.value("--source").value_or(kDefaultSource), a.value("--source-version"),
                     a.value("--product-type")};
  std::optional<Device> device;
  // One of the three options is enough to make a device; the fields not given stay empty. With
  // none of them the sample has no device at all.
  if (a.has("--device") || a.has("--manufacturer") || a.has("--model")) {
    device = Device{a.value("--device"), a.value("--manufacturer"), a.value("--model")};
  }
  Metadata metadata;
  for (const auto& entry : a.values("--meta")) {
    // The split is at the first '=', so "note=a=b" gives the key note and the text a=b. An empty
    // key is refused.
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) {
      bad("--meta wants KEY=VALUE, not '" + entry + "'");
      return badInput();
    }
    const std::string key = entry.substr(0, equals);
    const std::string text = entry.substr(equals + 1);
    // Whole numbers are tried before other numbers, so that 3 is kept as an integer and 3.5 as a
    // double; what is neither stays text. A key given twice keeps its last value.
    if (auto whole = wholeNumber(text)) {
      metadata.insert_or_assign(key, MetadataValue(*whole));
    } else if (auto n = number(text)) {
      metadata.insert_or_assign(key, MetadataValue(*n));
    } else {
      metadata.insert_or_assign(key, MetadataValue(text));
    }
  }
  const auto syncId = a.value("--sync-id");
  const auto syncVersionText = a.value("--sync-version");
  // Both or neither; the code below reads *syncVersionText on the strength of syncId alone.
  if (syncId.has_value() != syncVersionText.has_value()) {
    bad("--sync-id and --sync-version go together");
    return badInput();
  }
  if (syncId) {
    auto version = wholeNumber(*syncVersionText);
    if (!version) {
      bad("--sync-version wants a whole number, not '" + *syncVersionText + "'");
      return badInput();
    }
    // Set after the --meta entries, so these two replace an entry given there under the same key.
    metadata.insert_or_assign(kMetadataKeySyncIdentifier, MetadataValue(*syncId));
    metadata.insert_or_assign(kMetadataKeySyncVersion, MetadataValue(*version));
  }
  std::string objectUuid = sys::makeUUIDString();
  if (auto given = a.value("--uuid")) {
    if (!uuid(*given)) return badInput();
    objectUuid = *given;
  }

  // Moved from in just one of the three branches below. objectUuid is copied in, as it is needed
  // again to read the sample back.
  ObjectFactory::Fields fields{objectUuid, metadata, source.sourceRevision(), device, *start, *end};
  std::shared_ptr<const Sample> object;
  if (isSleep) {
    object = ObjectFactory::categorySample(std::move(fields), *type, stage);
  } else if (type->isCorrelation()) {
    std::vector<std::shared_ptr<const QuantitySample>> members;
    const char* memberTypes[] = {kBloodPressureSystolic, kBloodPressureDiastolic};
    for (std::size_t m = 0; m < 2; ++m) {
      // Each member has a UUID of its own but shares the source, device and times of the
      // correlation. The metadata goes on the correlation alone.
      ObjectFactory::Fields member{
          sys::makeUUIDString(), {}, source.sourceRevision(), device, *start, *end};
      members.push_back(ObjectFactory::quantitySample(
          std::move(member), *SampleType::withIdentifier(memberTypes[m]),
          Quantity(Unit::millimeterOfMercury(), values[m])));
    }
    object = ObjectFactory::correlation(std::move(fields), *type, std::move(members));
  } else {
    // The value has been converted already, so it goes with the stored unit and not with the one
    // typed.
    object = ObjectFactory::quantitySample(std::move(fields), *type,
                                           Quantity(*Unit::fromString(unit->stored), values[0]));
  }

  if (auto failure = inaccessible()) return *failure;
  auto result = control().save(source, {object});
  if (const auto* error = std::get_if<Error>(&result)) {
    // The store refuses what it cannot take (a UUID already stored) as an invalid argument.
    if (error->code == ErrorCode::invalidArgument) {
      bad(error->localizedDescription);
      return badInput();
    }
    return storeFailed(error->localizedDescription);
  }
  const auto& saved = std::get<detail::Database::SaveResult>(result);
  // A save can succeed and still keep nothing; the line then says stored false.
  const bool stored = !saved.stored.empty();
  // The line as the store keeps it: read back, so that it shows what a later list shows.
  ObjectFilter one;
  one.uuids = {objectUuid};
  auto back = control().objects(one);
  // When nothing can be read back under this UUID, the line shows the sample as it was built.
  core::Value line = back && !back->empty() ? sampleJson(*back->front()) : sampleJson(*object);
  line["stored"] = stored;
  emit(out_, line);
  return done();
}

// ---- list, delete ----

CommandResult Run::list(const std::vector<std::string>& words) {
  Arguments a(words, 1, {{"--from"}, {"--to"}, {"--source"}, {"--bundle"}, {"--deleted", false}},
              error_);
  // Options that did not parse are not turned into a filter; the failed() check below then ends
  // the command.
  ObjectFilter f = failed() ? ObjectFilter{} : filter(a);
  f.types = kinds(a.positional);
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;
  if (a.has("--deleted")) {
    auto stones = control().tombstones(f);
    if (!stones)
      return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
    for (const auto& stone : *stones) emit(out_, tombstoneJson(stone));
    return done();
  }
  auto objects = control().objects(f);
  if (!objects)
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  for (const auto& object : *objects) emit(out_, sampleJson(*object));
  return done();
}

// Removes by UUIDs, by --all or by kinds, the last narrowed by dates, source, bundle or sync id.
// Options such as --from do not select by themselves: without a KIND the command is refused, so
// that a forgotten word cannot widen what is deleted. With --all the filter is passed on just as
// it was constructed.
CommandResult Run::remove(const std::vector<std::string>& words) {
  Arguments a(words, 1,
              {{"--uuid", true, true},
               {"--all", false},
               {"--from"},
               {"--to"},
               {"--source"},
               {"--bundle"},
               {"--sync-id"}},
              error_);
  if (failed()) return badInput();
  ObjectFilter f;
  const bool selects = a.has("--from") || a.has("--to") || a.has("--source") || a.has("--bundle") ||
                       a.has("--sync-id");
  if (a.has("--uuid")) {
    if (a.has("--all") || selects) {
      bad("delete --uuid takes no other selection");
      return badInput();
    }
    // --uuid A B C and --uuid A --uuid B both name several.
    auto named = a.values("--uuid");
    named.insert(named.end(), a.positional.begin(), a.positional.end());
    for (const auto& u : named) {
      if (uuid(u)) f.uuids.push_back(u);
    }
  } else if (a.has("--all")) {
    if (selects || !a.positional.empty()) {
      bad("delete --all takes no other selection");
      return badInput();
    }
  } else if (a.positional.empty()) {
    bad("delete wants --uuid UUID..., --all or KIND...");
    return badInput();
  } else {
    f = filter(a);
    f.types = kinds(a.positional);
    f.syncIdentifier = a.value("--sync-id");
  }
  // Must come before the removal: a UUID refused above is merely left out of the filter, and one
  // bad word has to stop the whole command, not just its own part.
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;
  auto result = control().remove(f);
  if (const auto* error = std::get_if<Error>(&result)) {
    return storeFailed(error->localizedDescription);
  }
  core::Value line = core::Value::object();
  line["deleted"] = std::get<std::size_t>(result);
  emit(out_, line);
  return done();
}

// ---- seed ----

CommandResult Run::seed(const std::vector<std::string>& words) {
  Arguments a(words, 1, {{"--days"}, {"--end"}, {"--seed"}, {"--source"}, {"--bundle"}}, error_);
  if (failed()) return badInput();
  if (!a.positional.empty()) {
    bad("seed takes no '" + a.positional.front() + "'");
    return badInput();
  }
  SeedSettings s;
  // The seeded days lie in the years a sample added by hand may.
  if (auto end = a.value("--end")) {
    if (auto t = sampleTime(*end, "--end")) s.end = *t;
  } else {
    s.end = now_;
  }
  if (auto days = positive(a, "--days")) {
    // Ten years of heart rate every ten minutes is as much as a store is asked to hold.
    if (*days > kMaxSeedDays) bad("--days wants at most " + std::to_string(kMaxSeedDays));
    // Too large a number is already noted as bad input; the clamp keeps the cast to int in range
    // until failed() is checked. Without --days the default of SeedSettings holds.
    s.days = static_cast<int>(std::min(*days, kMaxSeedDays));
  }
  // The first day counts as well as the end: --end 1900-01-05T00:00Z with --days 10 would reach
  // back to 1899-12-26 and is refused. A failed --end is not looked at, since s.end was not set
  // from it.
  if (!failed() && s.end.secondsSince1970 - s.days * 86'400.0 < kFirstSampleTime)
    bad("seed reaches back before the year 1900");
  if (auto text = a.value("--seed")) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be used up, so "12x" is refused. "-1" fails because an unsigned
    // from_chars takes no minus sign, and a number of 2^64 or more because it is out of range.
    if (ec != std::errc() || end != text->data() + text->size() || text->empty()) {
      bad("--seed wants a whole number of at least 0");
    }
    s.seed = value;
  } else {
    // A fresh UUID is hashed, so that runs without --seed get different seeds.
    s.seed = std::hash<std::string>{}(sys::makeUUIDString());
  }
  if (failed()) return badInput();
  Application source{a.value("--bundle").value_or(kDefaultBundle),
                     a.value("--source").value_or(kDefaultSource), std::nullopt, std::nullopt};
  auto samples = makeSeedSamples(s);
  if (auto failure = inaccessible()) return *failure;
  auto result = control().save(source, samples);
  if (const auto* error = std::get_if<Error>(&result)) {
    if (error->code == ErrorCode::invalidArgument) {
      bad(error->localizedDescription + " (this seed is already in the store)");
      return badInput();
    }
    return storeFailed(error->localizedDescription);
  }
  core::Value line = core::Value::object();
  // Counts the samples the store reports as stored, not those generated.
  line["added"] = std::get<detail::Database::SaveResult>(result).stored.size();
  emit(out_, line);
  return done();
}

}  // namespace healthstore::tool
