#include "platform/healthstore/command.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <variant>

#include "platform/core/value.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/seed.h"
#include "platform/system/uuid.h"

namespace healthstore {

namespace {

constexpr const char* kDefaultSource = "Health Tool";
constexpr const char* kDefaultBundle = "org.example.healthtool";
// One mmol/L of glucose in mg/dL.
constexpr double kGlucoseMolarFactor = 18.0182;
constexpr std::int64_t kMaxSeedDays = 3660;

// The names the tool gives the store's types: the kinds it adds, and the two members of a
// blood-pressure reading.
struct Name {
  const char* name;
  const char* type;
  bool isKind;
};
constexpr Name kNames[] = {
    {"heart-rate", kHeartRate, true},
    {"bp-systolic", kBloodPressureSystolic, false},
    {"bp-diastolic", kBloodPressureDiastolic, false},
    {"blood-glucose", kBloodGlucose, true},
    {"hrv", kHeartRateVariabilitySDNN, true},
    {"steps", kStepCount, true},
    {"active-energy", kActiveEnergyBurned, true},
    {"sleep", kSleepAnalysis, true},
    {"blood-pressure", kBloodPressure, true},
};

std::string nameOfType(std::string_view identifier) {
  for (const auto& n : kNames) {
    if (identifier == n.type) return n.name;
  }
  return std::string(identifier);
}

// A kind (or, with `members`, also bp-systolic and bp-diastolic) or a type identifier.
std::optional<SampleType> typeNamed(std::string_view word, bool members) {
  for (const auto& n : kNames) {
    if (word == n.name && (n.isKind || members)) return SampleType::withIdentifier(n.type);
  }
  auto type = SampleType::withIdentifier(word);
  if (type && !members &&
      (type->identifier() == kBloodPressureSystolic ||
       type->identifier() == kBloodPressureDiastolic)) {
    return std::nullopt;
  }
  return type;
}

constexpr const char* kStageNames[] = {"in-bed", "asleep", "awake", "core", "deep", "rem"};

// The access types in the order auth list shows them.
constexpr const char* kAccessOrder[] = {kHeartRate,
                                        kBloodPressureSystolic,
                                        kBloodPressureDiastolic,
                                        kBloodGlucose,
                                        kHeartRateVariabilitySDNN,
                                        kStepCount,
                                        kActiveEnergyBurned,
                                        kSleepAnalysis};

std::string_view statusName(AccessStatus status) {
  switch (status) {
    case AccessStatus::authorized:
      return "authorized";
    case AccessStatus::denied:
      return "denied";
    case AccessStatus::notDetermined:
      break;
  }
  return "notDetermined";
}

std::string_view frequencyName(BackgroundFrequency frequency) {
  switch (frequency) {
    case BackgroundFrequency::immediate:
      return "immediate";
    case BackgroundFrequency::hourly:
      return "hourly";
    case BackgroundFrequency::daily:
      return "daily";
    case BackgroundFrequency::weekly:
      return "weekly";
  }
  return "hourly";
}

// ---- Output ----

core::Value metadataJson(const Metadata& metadata) {
  return metadataToValue(metadata, [](core::Date d) { return core::Value(formatCommandTime(d)); });
}

void common(core::Value& line, const std::string& uuid, const std::string& type, core::Date start,
            core::Date end) {
  line["uuid"] = uuid;
  line["kind"] = nameOfType(type);
  line["type"] = type;
  line["start"] = formatCommandTime(start);
  line["end"] = formatCommandTime(end);
}

core::Value sampleJson(const Sample& sample) {
  core::Value line = core::Value::object();
  const SampleType& type = sample.sampleType();
  common(line, sample.uuid(), type.identifier(), sample.startDate(), sample.endDate());
  std::vector<std::string> members;
  if (const auto* q = dynamic_cast<const QuantitySample*>(&sample)) {
    const Unit unit = canonicalUnit(type);
    line["value"] = q->quantity().doubleValue(unit).value_or(NAN);
    line["unit"] = unit.unitString();
  } else if (const auto* c = dynamic_cast<const CategorySample*>(&sample)) {
    line["value"] = c->value();
    if (c->value() >= 0 && c->value() < static_cast<int>(std::size(kStageNames))) {
      line["stage"] = kStageNames[c->value()];
    }
  } else if (const auto* k = dynamic_cast<const Correlation*>(&sample)) {
    const Unit mmHg = Unit::millimeterOfMercury();
    for (const char* member : {kBloodPressureSystolic, kBloodPressureDiastolic}) {
      for (const auto& object : k->objectsForType(*SampleType::withIdentifier(member))) {
        line[member == kBloodPressureSystolic ? "systolic" : "diastolic"] =
            object->quantity().doubleValue(mmHg).value_or(NAN);
        members.push_back(object->uuid());
      }
    }
    line["unit"] = mmHg.unitString();
  }
  const SourceRevision& revision = sample.sourceRevision();
  line["source"] = revision.source.name;
  line["bundle"] = revision.source.bundleIdentifier;
  if (revision.version) line["sourceVersion"] = *revision.version;
  if (revision.productType) line["productType"] = *revision.productType;
  if (const auto& device = sample.device()) {
    core::Value d = core::Value::object();
    if (device->name) d["name"] = *device->name;
    if (device->manufacturer) d["manufacturer"] = *device->manufacturer;
    if (device->model) d["model"] = *device->model;
    line["device"] = d;
  }
  if (!sample.metadata().empty()) line["metadata"] = metadataJson(sample.metadata());
  if (!members.empty()) line["members"] = members;
  return line;
}

core::Value tombstoneJson(const Tombstone& stone) {
  core::Value line = core::Value::object();
  common(line, stone.uuid, stone.type, stone.start, stone.end);
  line["deleted"] = formatCommandTime(stone.deleted);
  line["source"] = stone.sourceName;
  line["bundle"] = stone.bundle;
  if (!stone.metadata.empty()) line["metadata"] = metadataJson(stone.metadata);
  return line;
}

void emit(std::string& out, const core::Value& line) {
  out += core::dumpJson(line);
  out += '\n';
}

// ---- Input ----

// A command's words taken apart: positional words, and options with or without values. An
// unknown option, a missing value or an option given twice that may be given once is bad input.
class Arguments {
 public:
  struct OptionRule {
    std::string_view name;  // with the leading "--"
    bool takesValue = true;
    bool repeatable = false;
  };

  Arguments(const std::vector<std::string>& words, std::size_t first,
            std::initializer_list<OptionRule> rules, std::string& error) {
    for (std::size_t i = first; i < words.size() && error.empty(); ++i) {
      const std::string& w = words[i];
      if (w.size() < 3 || w.compare(0, 2, "--") != 0) {
        positional.push_back(w);
        continue;
      }
      const OptionRule* rule = nullptr;
      for (const auto& r : rules) {
        if (r.name == w) rule = &r;
      }
      if (!rule) {
        error = "unknown option " + w;
      } else if (!rule->repeatable && options_.count(w)) {
        error = w + " is given twice";
      } else if (rule->takesValue && i + 1 >= words.size()) {
        error = w + " wants a value";
      } else {
        options_.emplace(w, rule->takesValue ? words[++i] : std::string());
      }
    }
  }

  std::vector<std::string> positional;

  bool has(std::string_view name) const { return options_.count(std::string(name)) > 0; }
  std::optional<std::string> value(std::string_view name) const {
    auto it = options_.find(std::string(name));
    return it == options_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    auto [a, b] = options_.equal_range(std::string(name));
    for (auto it = a; it != b; ++it) out.push_back(it->second);
    return out;
  }

 private:
  std::multimap<std::string, std::string> options_;
};

std::optional<double> number(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// What one run needs: the settings, the store's control, and the first piece of bad input.
class Run {
 public:
  explicit Run(const CommandSettings& settings) : settings_(settings) {}

  CommandResult execute(const std::vector<std::string>& words);

 private:
  // Bad input: remembers the first message.
  std::nullopt_t bad(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }
  bool failed() const { return !error_.empty(); }
  CommandResult badInput() { return {2, {}, error_}; }
  CommandResult storeFailed(const std::string& description) { return {1, {}, description}; }
  CommandResult done() { return {0, std::move(out_), {}}; }

  Control& control() {
    if (!control_) control_.emplace(settings_.dataDirectory);
    return *control_;
  }
  std::optional<CommandResult> inaccessible() {
    if (control().accessible()) return std::nullopt;
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }

  std::optional<core::Date> time(const std::string& text, const char* what) {
    auto t = parseCommandTime(text, now_);
    if (!t) return bad(std::string(what) + " '" + text + "' is not a time");
    return t;
  }
  // A sample's time: in the years 1900 to 2200 (UTC), as no sample of a person's health lies
  // outside them; far enough out a time cannot even be printed.
  std::optional<core::Date> sampleTime(const std::string& text, const char* what) {
    auto t = time(text, what);
    constexpr double kFirst = -2208988800;  // 1900-01-01T00:00Z
    constexpr double kEnd = 7289654400;     // 2201-01-01T00:00Z
    if (t && !(t->secondsSince1970 >= kFirst && t->secondsSince1970 < kEnd)) {
      return bad(std::string(what) + " '" + text + "' lies outside the years 1900 to 2200");
    }
    return t;
  }
  std::optional<core::Date> timeOption(const Arguments& a, const char* name) {
    auto text = a.value(name);
    if (!text) return std::nullopt;
    return time(*text, name);
  }
  std::optional<SampleType> kind(const std::string& word, bool members) {
    auto type = typeNamed(word, members);
    if (!type) return bad("unknown kind '" + word + "'");
    return type;
  }
  std::optional<std::int64_t> positive(const Arguments& a, const char* name) {
    auto text = a.value(name);
    if (!text) return std::nullopt;
    auto n = wholeNumber(*text);
    if (!n || *n < 1) return bad(std::string(name) + " wants a whole number of at least 1");
    return n;
  }
  std::optional<std::string> uuid(const std::string& text) {
    if (!sys::isUUIDString(text)) {
      return bad("'" + text + "' is not a UUID (upper-case, 8-4-4-4-12 hexadecimal digits)");
    }
    return text;
  }
  ObjectFilter filter(const Arguments& a);
  std::vector<std::string> kinds(const std::vector<std::string>& words);

  CommandResult add(const std::vector<std::string>& words);
  CommandResult list(const std::vector<std::string>& words);
  CommandResult remove(const std::vector<std::string>& words);
  CommandResult query(const std::vector<std::string>& words);
  CommandResult auth(const std::vector<std::string>& words);
  CommandResult fault(const std::vector<std::string>& words);
  CommandResult device(const std::vector<std::string>& words);
  CommandResult seed(const std::vector<std::string>& words);
  CommandResult status(const std::vector<std::string>& words);

  const CommandSettings& settings_;
  const core::Date now_ = core::Date::now();
  std::optional<Control> control_;
  std::string error_;
  std::string out_;
};

std::vector<std::string> Run::kinds(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) {
    if (auto type = kind(w, false)) out.push_back(type->identifier());
  }
  return out;
}

ObjectFilter Run::filter(const Arguments& a) {
  ObjectFilter f;
  if (auto from = timeOption(a, "--from")) f.startFrom = from->secondsSince1970;
  if (auto to = timeOption(a, "--to")) f.startBefore = to->secondsSince1970;
  f.sourceName = a.value("--source");
  f.bundle = a.value("--bundle");
  return f;
}

CommandResult Run::execute(const std::vector<std::string>& words) {
  if (words.empty()) {
    bad("wants a command: add, list, delete, query, auth, fault, device, seed or status");
    return badInput();
  }
  const std::string& c = words.front();
  if (c == "add") return add(words);
  if (c == "list") return list(words);
  if (c == "delete") return remove(words);
  if (c == "query") return query(words);
  if (c == "auth") return auth(words);
  if (c == "fault") return fault(words);
  if (c == "device") return device(words);
  if (c == "seed") return seed(words);
  if (c == "status") return status(words);
  bad("unknown command '" + c + "'");
  return badInput();
}

// ---- add ----

struct UnitChoice {
  const char* text;
  const char* stored;  // the unit the value is kept in
  double factor;       // value in `stored` = value given * factor
};

struct KindUnits {
  const char* type;
  std::vector<UnitChoice> units;  // the first is the default
};

const std::vector<KindUnits>& kindUnits() {
  static const std::vector<KindUnits> table = {
      {kHeartRate, {{"count/min", "count/min", 1}}},
      {kHeartRateVariabilitySDNN, {{"ms", "ms", 1}, {"s", "s", 1}}},
      {kBloodGlucose, {{"mg/dL", "mg/dL", 1}, {"mmol/L", "mg/dL", kGlucoseMolarFactor}}},
      {kStepCount, {{"count", "count", 1}}},
      {kActiveEnergyBurned, {{"kcal", "kcal", 1}, {"kJ", "kJ", 1}}},
      {kBloodPressure, {{"mmHg", "mmHg", 1}}},
      {kSleepAnalysis, {}},
  };
  return table;
}

CommandResult Run::add(const std::vector<std::string>& words) {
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
  const UnitChoice* unit = units->units.empty() ? nullptr : &units->units.front();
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
  if (failed()) return badInput();
  if (*end < *start) {
    bad("the end lies before the start");
    return badInput();
  }
  const bool isSleep = type->identifier() == kSleepAnalysis;
  if (isSleep && p[i] != "from") {
    bad("sleep wants 'from TIME to TIME'");
    return badInput();
  }

  // The value: a number, systolic/diastolic, or a sleep stage.
  std::vector<double> values;
  int stage = 0;
  auto checked = [&](std::string_view text) -> std::optional<double> {
    auto v = number(text);
    if (!v || *v < 0) return bad("'" + std::string(text) + "' is not a finite value of at least 0");
    return v;
  };
  if (isSleep) {
    bool known = false;
    for (int s = 0; s < static_cast<int>(std::size(kStageNames)); ++s) {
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
      auto s = checked(std::string_view(valueText).substr(0, slash));
      auto d = checked(std::string_view(valueText).substr(slash + 1));
      if (s && d) values = {*s, *d};
    }
  } else if (auto v = checked(valueText)) {
    values = {*v * unit->factor};
  }
  if (failed()) return badInput();

  // Source, device and metadata.
  Application source{a.value("--bundle").value_or(kDefaultBundle),
                     a.value("--source").value_or(kDefaultSource), a.value("--source-version"),
                     a.value("--product-type")};
  std::optional<Device> device;
  if (a.has("--device") || a.has("--manufacturer") || a.has("--model")) {
    device = Device{a.value("--device"), a.value("--manufacturer"), a.value("--model")};
  }
  Metadata metadata;
  for (const auto& entry : a.values("--meta")) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) {
      bad("--meta wants KEY=VALUE, not '" + entry + "'");
      return badInput();
    }
    const std::string key = entry.substr(0, equals);
    const std::string text = entry.substr(equals + 1);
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
    metadata.insert_or_assign(kMetadataKeySyncIdentifier, MetadataValue(*syncId));
    metadata.insert_or_assign(kMetadataKeySyncVersion, MetadataValue(*version));
  }
  std::string objectUuid = sys::makeUUIDString();
  if (auto given = a.value("--uuid")) {
    if (!uuid(*given)) return badInput();
    objectUuid = *given;
  }

  ObjectFactory::Fields fields{objectUuid, metadata, source.sourceRevision(), device, *start, *end};
  std::shared_ptr<const Sample> object;
  if (isSleep) {
    object = ObjectFactory::categorySample(std::move(fields), *type, stage);
  } else if (type->isCorrelation()) {
    std::vector<std::shared_ptr<const QuantitySample>> members;
    const char* memberTypes[] = {kBloodPressureSystolic, kBloodPressureDiastolic};
    for (std::size_t m = 0; m < 2; ++m) {
      ObjectFactory::Fields member{
          sys::makeUUIDString(), {}, source.sourceRevision(), device, *start, *end};
      members.push_back(ObjectFactory::quantitySample(
          std::move(member), *SampleType::withIdentifier(memberTypes[m]),
          Quantity(Unit::millimeterOfMercury(), values[m])));
    }
    object = ObjectFactory::correlation(std::move(fields), *type, std::move(members));
  } else {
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
  const bool stored = !saved.stored.empty();
  // The line as the store keeps it: read back, so that it shows what a later list shows.
  ObjectFilter one;
  one.uuids = {objectUuid};
  auto back = control().objects(one);
  core::Value line = back && !back->empty() ? sampleJson(*back->front()) : sampleJson(*object);
  line["stored"] = stored;
  emit(out_, line);
  return done();
}

// ---- list, delete ----

CommandResult Run::list(const std::vector<std::string>& words) {
  Arguments a(words, 1, {{"--from"}, {"--to"}, {"--source"}, {"--bundle"}, {"--deleted", false}},
              error_);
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

// ---- query ----

// Runs a query on the store and waits for its one reply.
template <typename Result>
class Waiter {
 public:
  void set(Result result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    cv_.notify_all();
  }
  Result wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return result_.has_value(); });
    return std::move(*result_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Result> result_;
};

CommandResult Run::query(const std::vector<std::string>& words) {
  const bool anchored = words.size() > 1 && words[1] == "anchored";
  if (words.size() < 2 || (!anchored && words[1] != "samples")) {
    bad("query wants samples or anchored");
    return badInput();
  }
  Arguments a =
      anchored ? Arguments(words, 2, {{"--app"}, {"--anchor"}, {"--from"}, {"--limit"}}, error_)
               : Arguments(words, 2,
                           {{"--app"},
                            {"--from"},
                            {"--to"},
                            {"--strict-start", false},
                            {"--strict-end", false},
                            {"--sort"},
                            {"--limit"}},
                           error_);
  if (failed()) return badInput();
  if (a.positional.size() != 1) {
    bad(std::string("query ") + words[1] + " wants one KIND");
    return badInput();
  }
  auto type = kind(a.positional.front(), true);
  auto from = timeOption(a, "--from");
  auto to = timeOption(a, "--to");
  const auto limit = positive(a, "--limit");
  if (a.has("--strict-start") && a.has("--strict-end")) {
    bad("--strict-start and --strict-end exclude each other");
  }
  std::vector<SortDescriptor> sort;
  if (auto key = a.value("--sort")) {
    if (*key == "start" || *key == "-start") {
      sort.push_back({SortKey::startDate, *key == "start"});
    } else if (*key == "end" || *key == "-end") {
      sort.push_back({SortKey::endDate, *key == "end"});
    } else {
      bad("--sort wants start, -start, end or -end");
    }
  }
  std::optional<QueryAnchor> anchor;
  if (auto text = a.value("--anchor")) {
    auto data = core::base64Decode(*text);
    if (data) anchor = QueryAnchor::fromArchivedData(*data);
    if (!anchor) bad("--anchor '" + *text + "' is not an anchor");
  }
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;

  HealthStore::Options options;
  options.dataDirectory = settings_.dataDirectory;
  if (auto app = a.value("--app")) {
    options.application = Application{*app, *app, std::nullopt, std::nullopt};
  } else {
    options.application = Application{kDefaultBundle, kDefaultSource, std::nullopt, std::nullopt};
    options.asTool = true;
  }
  HealthStore store(options);
  std::optional<Predicate> predicate;
  if (from || to) {
    const unsigned strict = a.has("--strict-start") ? kQueryOptionStrictStartDate
                            : a.has("--strict-end") ? kQueryOptionStrictEndDate
                                                    : kQueryOptionNone;
    predicate = Predicate::samplesWithDates(from, to, strict);
  }
  const std::size_t max = limit ? static_cast<std::size_t>(*limit) : kObjectQueryNoLimit;
  if (!anchored) {
    auto waiter = std::make_shared<Waiter<std::pair<SampleList, std::optional<Error>>>>();
    store.execute(std::make_shared<SampleQuery>(
        *type, predicate, max, sort,
        [waiter](std::shared_ptr<SampleQuery>, SampleList samples, std::optional<Error> error) {
          waiter->set({std::move(samples), std::move(error)});
        }));
    auto [samples, error] = waiter->wait();
    if (error) return storeFailed(error->localizedDescription);
    for (const auto& s : samples) emit(out_, sampleJson(*s));
    return done();
  }
  struct Anchored {
    SampleList samples;
    std::vector<DeletedObject> deleted;
    std::optional<QueryAnchor> anchor;
    std::optional<Error> error;
  };
  auto waiter = std::make_shared<Waiter<Anchored>>();
  store.execute(std::make_shared<AnchoredObjectQuery>(
      *type, predicate, anchor, max,
      [waiter](std::shared_ptr<AnchoredObjectQuery>, SampleList samples,
               std::vector<DeletedObject> deleted, std::optional<QueryAnchor> next,
               std::optional<Error> error) {
        waiter->set({std::move(samples), std::move(deleted), std::move(next), std::move(error)});
      }));
  Anchored found = waiter->wait();
  if (found.error) return storeFailed(found.error->localizedDescription);
  for (const auto& s : found.samples) emit(out_, sampleJson(*s));
  for (const auto& d : found.deleted) {
    core::Value line = core::Value::object();
    line["deleted"] = d.uuid;
    emit(out_, line);
  }
  if (found.anchor) {
    core::Value line = core::Value::object();
    line["anchor"] = core::base64Encode(found.anchor->archivedData());
    emit(out_, line);
  }
  return done();
}

// ---- auth ----

CommandResult Run::auth(const std::vector<std::string>& words) {
  const std::string verb = words.size() > 1 ? words[1] : "";
  if (verb != "list" && verb != "allow" && verb != "deny" && verb != "reset") {
    bad("auth wants list, allow, deny or reset");
    return badInput();
  }
  Arguments a(words, 2, {{"--app"}}, error_);
  if (failed()) return badInput();
  const std::string app = a.value("--app").value_or(settings_.defaultApplication);
  if (app.empty()) {
    bad("auth wants --app ID (there is no application of its own)");
    return badInput();
  }
  if (verb == "list") {
    if (!a.positional.empty()) {
      bad("auth list takes no names");
      return badInput();
    }
    if (auto failure = inaccessible()) return *failure;
    for (const char* type : kAccessOrder) {
      auto status = control().access(app, type);
      if (!status)
        return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
      core::Value line = core::Value::object();
      line["app"] = app;
      line["type"] = type;
      line["name"] = nameOfType(type);
      line["write"] = statusName(status->first);
      line["read"] = statusName(status->second);
      emit(out_, line);
    }
    return done();
  }
  if (a.positional.empty()) {
    bad("auth " + verb + " wants all or NAME...");
    return badInput();
  }
  std::optional<AccessSelection> selection;
  if (a.positional.size() == 1 && a.positional.front() == "all") {
    selection.emplace();
    for (const char* type : kAccessOrder) {
      selection->write.insert(type);
      selection->read.insert(type);
    }
  } else {
    selection = accessSelection(a.positional, error_);
  }
  if (!selection) return badInput();
  if (auto failure = inaccessible()) return *failure;
  const AccessStatus status = verb == "allow"  ? AccessStatus::authorized
                              : verb == "deny" ? AccessStatus::denied
                                               : AccessStatus::notDetermined;
  for (const char* type : kAccessOrder) {
    const bool write = selection->write.count(type) > 0;
    const bool read = selection->read.count(type) > 0;
    if (!write && !read) continue;
    if (!control().setAccess(app, type, write ? std::optional(status) : std::nullopt,
                             read ? std::optional(status) : std::nullopt)) {
      return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
    }
  }
  return done();
}

// ---- fault, device ----

CommandResult Run::fault(const std::vector<std::string>& words) {
  const std::string verb = words.size() > 1 ? words[1] : "";
  if (verb == "list" || verb == "clear") {
    if (words.size() > (verb == "list" ? 2u : 3u)) {
      bad("fault " + verb + " takes " + (verb == "list" ? "nothing more" : "at most one ID"));
      return badInput();
    }
    std::optional<std::int64_t> id;
    if (words.size() == 3) {
      id = wholeNumber(words[2]);
      if (!id) {
        bad("'" + words[2] + "' is not a fault ID");
        return badInput();
      }
    }
    if (auto failure = inaccessible()) return *failure;
    if (verb == "clear") {
      if (!control().clearFaults(id)) {
        if (id) {
          bad("no fault " + words[2] + " is armed");
          return badInput();
        }
        return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
      }
      return done();
    }
    for (const auto& f : control().faults()) {
      core::Value line = core::Value::object();
      line["fault"] = f.id;
      line["operation"] = operationName(f.operation);
      if (f.type) line["type"] = *f.type;
      if (f.application) line["app"] = *f.application;
      if (f.times > 0) line["times"] = f.times;
      line["code"] = f.code ? std::string(faultCodeName(*f.code)) : std::string("not-completed");
      emit(out_, line);
    }
    return done();
  }
  if (verb != "add") {
    bad("fault wants add, list or clear");
    return badInput();
  }
  Arguments a(words, 2, {{"--type"}, {"--app"}, {"--times"}, {"--code"}}, error_);
  if (failed()) return badInput();
  if (a.positional.size() != 1) {
    bad("fault add wants one OPERATION (authorize, save, delete, samples, anchored, observer or "
        "background)");
    return badInput();
  }
  Fault f;
  if (auto op = operationFromName(a.positional.front())) {
    f.operation = *op;
  } else {
    bad("unknown operation '" + a.positional.front() + "'");
  }
  if (auto name = a.value("--type")) {
    if (auto type = kind(*name, true)) f.type = type->identifier();
  }
  f.application = a.value("--app");
  // 0, like leaving the option out, arms a fault that stays until it is cleared.
  if (auto text = a.value("--times")) {
    const auto times = wholeNumber(*text);
    if (times && *times >= 0) {
      f.times = *times;
    } else {
      bad("--times wants a whole number of at least 0 (0: until cleared)");
    }
  }
  f.code = ErrorCode::databaseInaccessible;
  if (auto code = a.value("--code")) {
    if (*code == "not-completed") {
      f.code.reset();
      if (f.operation != Operation::authorize) bad("not-completed is for authorize only");
    } else if (auto known = faultCodeFromName(*code)) {
      f.code = *known;
    } else {
      bad("unknown code '" + *code + "'");
    }
  }
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;
  auto id = control().addFault(f);
  if (!id) return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  core::Value line = core::Value::object();
  line["fault"] = *id;
  emit(out_, line);
  return done();
}

CommandResult Run::device(const std::vector<std::string>& words) {
  if (words.size() != 2 || (words[1] != "available" && words[1] != "unavailable")) {
    bad("device wants available or unavailable");
    return badInput();
  }
  if (auto failure = inaccessible()) return *failure;
  if (!control().setDeviceAvailable(words[1] == "available")) {
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }
  return done();
}

// ---- seed, status ----

CommandResult Run::seed(const std::vector<std::string>& words) {
  Arguments a(words, 1, {{"--days"}, {"--end"}, {"--seed"}, {"--source"}, {"--bundle"}}, error_);
  if (failed()) return badInput();
  if (!a.positional.empty()) {
    bad("seed takes no '" + a.positional.front() + "'");
    return badInput();
  }
  SeedSettings s;
  s.end = timeOption(a, "--end").value_or(now_);
  if (auto days = positive(a, "--days")) {
    // Ten years of heart rate every ten minutes is as much as a store is asked to hold.
    if (*days > kMaxSeedDays) bad("--days wants at most " + std::to_string(kMaxSeedDays));
    s.days = static_cast<int>(std::min(*days, kMaxSeedDays));
  }
  if (auto text = a.value("--seed")) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || text->empty()) {
      bad("--seed wants a whole number of at least 0");
    }
    s.seed = value;
  } else {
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
  line["added"] = std::get<detail::Database::SaveResult>(result).stored.size();
  emit(out_, line);
  return done();
}

CommandResult Run::status(const std::vector<std::string>& words) {
  if (words.size() != 1) {
    bad("status takes nothing more");
    return badInput();
  }
  if (auto failure = inaccessible()) return *failure;
  auto counts = control().counts();
  auto sequence = control().sequence();
  auto available = control().deviceAvailable();
  if (!counts || !sequence || !available) {
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }
  core::Value line = core::Value::object();
  line["objects"] = counts->first;
  line["tombstones"] = counts->second;
  line["sequence"] = *sequence;
  line["available"] = *available;
  line["faults"] = control().faults().size();
  core::Value deliveries = core::Value::array();
  for (const auto& b : control().backgroundDeliveries()) {
    core::Value d = core::Value::object();
    d["app"] = b.app;
    d["type"] = b.type;
    d["frequency"] = frequencyName(b.frequency);
    d["missed"] = b.missed;
    deliveries.push_back(d);
  }
  line["backgroundDelivery"] = deliveries;
  emit(out_, line);
  return done();
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& words, const CommandSettings& settings) {
  return Run(settings).execute(words);
}

std::optional<std::vector<std::string>> splitCommandWords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return out;
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted && i + 1 < text.size() &&
                 (text[i + 1] == '"' || text[i + 1] == '\\')) {
        word += text[++i];
      } else {
        word += c;
      }
    }
    if (quoted) return std::nullopt;
    out.push_back(std::move(word));
  }
}

std::string accessTypeName(std::string_view identifier) {
  return nameOfType(identifier);
}

std::optional<AccessSelection> accessSelection(const std::vector<std::string>& names,
                                               std::string& error) {
  AccessSelection out;
  for (const auto& name : names) {
    std::string_view word = name;
    bool write = true, read = true;
    if (word.rfind("read:", 0) == 0) {
      write = false;
      word.remove_prefix(5);
    } else if (word.rfind("write:", 0) == 0) {
      read = false;
      word.remove_prefix(6);
    }
    auto type = typeNamed(word, true);
    if (!type) {
      error = "unknown type name '" + name + "'";
      return std::nullopt;
    }
    for (const auto& t : type->accessTypes()) {
      if (write) out.write.insert(t.identifier());
      if (read) out.read.insert(t.identifier());
    }
  }
  return out;
}

}  // namespace healthstore
