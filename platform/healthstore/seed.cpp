/*
 * Generates a made-up health history from a seed: steps, active energy, sleep stages, heart rate
 * and its variability. Seeder::run first fixes when each day's wake and bed times fall, derives
 * the nights from them, and lets every later step follow that timetable. One Random feeds all
 * steps, so adding, removing or reordering a draw changes everything drawn after it. Samples that
 * do not fit in the range are dropped, and the rest are returned sorted by start.
 */
#include "platform/healthstore/seed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/calendar.h"

namespace healthstore {

namespace {

// A small generator of our own, so that a seed gives the same days with any standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The state advances by a fixed odd step and the output is mixed from a copy, so any seed works,
  // zero included. Unsigned overflow wraps, which the arithmetic relies on.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [low, high).
  double uniform(double low, double high) {
    // The shift keeps 53 bits, as many as a double holds exactly, and the last factor scales them
    // to below 1: a shifted value of 2^52 gives the midpoint of low and high.
    return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
  }
  bool chance(double p) { return uniform(0, 1) < p; }

  // Takes two draws and lays them out as a version 4 UUID: the fixed 4 is the version, and OR-ing
  // 0x8000 onto 14 random bits makes the fourth group start with 8, 9, A or B. The text is 36
  // characters plus the terminator.
  std::string uuid() {
    const std::uint64_t a = next();
    const std::uint64_t b = next();
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
  }

 private:
  std::uint64_t state_;
};

constexpr double kMinute = 60;
constexpr double kHour = 3600;

class Seeder {
 public:
  // A negative number of days counts as zero. The range is measured in 24-hour spans back from the
  // end, not in calendar days.
  explicit Seeder(const SeedSettings& settings)
      : random_(settings.seed),
        end_(settings.end),
        begin_(settings.end.addingTimeInterval(-std::max(settings.days, 0) * 24 * kHour)),
        watch_{std::string("Watch"), std::string("Example"), std::string("Watch")} {}

  std::vector<std::shared_ptr<const Sample>> run() {
    // Each local day from the one before the range (its night reaches into the range) to the
    // last: when its owner wakes up and goes to bed.
    struct Day {
      core::Date wake, bed;
    };
    std::vector<Day> days;
    for (core::Date day = calendar_.addingDays(-1, calendar_.startOfDay(begin_)); day < end_;
         day = calendar_.addingDays(1, day)) {
      // Waking falls between 06:40 and 07:40, going to bed between 22:45 and midnight. The braces
      // fix the order of the two draws.
      days.push_back({at(day, 7, 0).addingTimeInterval(random_.uniform(-20, 40) * kMinute),
                      at(day, 22, 45).addingTimeInterval(random_.uniform(0, 75) * kMinute)});
    }
    std::vector<std::pair<core::Date, core::Date>> nights;
    // A night joins one day's bedtime to the next day's waking, so the last day opens no night.
    for (std::size_t i = 0; i + 1 < days.size(); ++i)
      nights.emplace_back(days[i].bed, days[i + 1].wake);
    // Starts at 1 because the extra first day is there for its night; its waking hours end before
    // the range begins.
    for (std::size_t i = 1; i < days.size(); ++i) activity(days[i].wake, days[i].bed);
    for (const auto& [bed, wake] : nights) sleep(bed, wake);
    auto asleep = [&](core::Date t) {
      return std::any_of(nights.begin(), nights.end(),
                         [&](const auto& n) { return n.first <= t && t < n.second; });
    };
    heartRate(asleep);
    variability(days, asleep);
    // Stable, so samples with the same start stay in the order they were made.
    std::stable_sort(out_.begin(), out_.end(),
                     [](const auto& a, const auto& b) { return a->startDate() < b->startDate(); });
    return std::move(out_);
  }

 private:
  core::Date at(core::Date day, int hour, int minute) const {
    core::DateComponents c = calendar_.components(day);
    c.hour = hour;
    c.minute = minute;
    c.second = 0;
    // Seconds are added only when the calendar has no date for the components; on a day that is
    // not 24 hours long they could miss the wanted clock time.
    return calendar_.date(c).value_or(day.addingTimeInterval(hour * kHour + minute * kMinute));
  }

  // Both borders are included, and a sample reaching over either one is dropped whole, not
  // trimmed.
  bool inRange(core::Date start, core::Date end) const { return begin_ <= start && end <= end_; }

  ObjectFactory::Fields fields(core::Date start, core::Date end, bool fromWatch) {
    ObjectFactory::Fields f;
    f.uuid = random_.uuid();
    f.start = start;
    f.end = end;
    if (fromWatch) f.device = watch_;
    return f;
  }

  void quantity(const char* type, const char* unit, double value, core::Date start, core::Date end,
                bool fromWatch) {
    // Made before the range test on purpose of sequence: the UUID is drawn even for a dropped
    // sample, so dropping does not shift later draws.
    auto f = fields(start, end, fromWatch);
    if (!inRange(start, end)) return;
    // The type and unit must be ones the lookups know, since their results are dereferenced
    // directly.
    out_.push_back(ObjectFactory::quantitySample(std::move(f), *SampleType::withIdentifier(type),
                                                 Quantity(*Unit::fromString(unit), value)));
  }

  void stage(SleepAnalysis value, core::Date start, core::Date end) {
    auto f = fields(start, end, true);
    if (!inRange(start, end) || !(start < end)) return;
    out_.push_back(ObjectFactory::categorySample(
        std::move(f), *SampleType::withIdentifier(kSleepAnalysis), static_cast<int>(value)));
  }

  // Steps and the energy they burn, an hour a sample, busier around midday.
  void activity(core::Date wake, core::Date bed) {
    // Hours count from waking, not from the full hour, and a remainder shorter than an hour before
    // bed gets no sample.
    for (core::Date hour = wake; hour.addingTimeInterval(kHour) <= bed;
         hour = hour.addingTimeInterval(kHour)) {
      const double hourOfDay = calendar_.components(hour).hour;
      // Runs from 0.5 at 8 o'clock up to 1 at 14 and back to 0.5 at 20; at 22 it is down to 0.25.
      const double busy = 0.5 + 0.5 * std::sin((hourOfDay - 8) / 12 * M_PI);
      const double steps = std::round(random_.uniform(80, 400) + busy * random_.uniform(200, 1400));
      const core::Date next = hour.addingTimeInterval(kHour);
      quantity(kStepCount, "count", steps, hour, next, false);
      const double energy = std::round((steps * 0.045 + random_.uniform(3, 12)) * 10) / 10;
      quantity(kActiveEnergyBurned, "kcal", energy, hour, next, true);
    }
  }

  // In bed for the night, and the stages a wrist device reads in ninety-minute cycles: deep
  // sleep early in the night, more REM towards the morning.
  void sleep(core::Date bed, core::Date wake) {
    // Spans the whole night and so overlaps the stages that follow, which never overlap each
    // other.
    stage(SleepAnalysis::inBed, bed, wake);
    core::Date t = bed.addingTimeInterval(random_.uniform(5, 20) * kMinute);
    int cycle = 0;
    while (t < wake) {
      // Rises from 0 in the first cycle to 1 in the fifth and stays there. Deep sleep thus shrinks
      // from 40-55 minutes to 5, while REM grows from 10-20 to 30-40.
      const double late = std::min(1.0, cycle / 4.0);
      const std::pair<SleepAnalysis, double> parts[] = {
          {SleepAnalysis::asleepCore, random_.uniform(25, 45)},
          {SleepAnalysis::asleepDeep, random_.uniform(35, 50) * (1 - late) + 5},
          {SleepAnalysis::asleepCore, random_.uniform(10, 20)},
          {SleepAnalysis::asleepREM, random_.uniform(10, 20) + 20 * late},
      };
      for (const auto& [value, minutes] : parts) {
        if (!(t < wake)) break;
        // Cut at waking, so the stages never outlast the night.
        const core::Date until = std::min(wake, t.addingTimeInterval(minutes * kMinute));
        stage(value, t, until);
        t = until;
      }
      if (t < wake && random_.chance(0.35)) {
        const core::Date until =
            std::min(wake, t.addingTimeInterval(random_.uniform(2, 6) * kMinute));
        stage(SleepAnalysis::awake, t, until);
        t = until;
      }
      ++cycle;
    }
  }

  template <typename Asleep>
  void heartRate(const Asleep& asleep) {
    // On whole ten minutes of the clock, as the watch samples.
    const double first = std::ceil(begin_.secondsSince1970 / (10 * kMinute)) * 10 * kMinute;
    for (core::Date t{first}; t <= end_; t = t.addingTimeInterval(10 * kMinute)) {
      const double rate = asleep(t) ? random_.uniform(50, 62) : random_.uniform(62, 95);
      quantity(kHeartRate, "count/min", std::round(rate), t, t, true);
    }
  }

  template <typename Days, typename Asleep>
  void variability(const Days& days, const Asleep& asleep) {
    // The extra first day is included; its readings precede the range and are dropped, but still
    // use up draws.
    for (const auto& day : days) {
      for (int hour : {3, 9, 14, 19}) {
        const core::Date t = at(day.wake, hour, static_cast<int>(random_.uniform(0, 60)));
        const double ms = asleep(t) ? random_.uniform(45, 80) : random_.uniform(25, 55);
        quantity(kHeartRateVariabilitySDNN, "ms", std::round(ms * 10) / 10, t, t, true);
      }
    }
  }

  Random random_;
  core::Calendar calendar_;
  const core::Date end_;
  const core::Date begin_;
  const Device watch_;
  std::vector<std::shared_ptr<const Sample>> out_;
};

}  // namespace

std::vector<std::shared_ptr<const Sample>> makeSeedSamples(const SeedSettings& settings) {
  return Seeder(settings).run();
}

}  // namespace healthstore
