#include "activity/health_presentation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "basics/localization.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/core/date_formatter.h"
#include "platform/core/number_formatter.h"

namespace {

using HP = Tavrillon_HealthPresentation_QX;
using Kind = Tavrillon_HealthDataType_QX;
using Sample = Tavrillon_HealthSample_QX;
using core::Date;
using core::DateInterval;

constexpr double kSecondsPerDay = 86400;
constexpr int kSleepDayEndHour = 18;
constexpr double kSleepDayEndSeconds = kSleepDayEndHour * 3600.0;
constexpr double kFullRingSeconds = 8 * 3600.0;

constexpr const char* kToday = "Today";
constexpr const char* kHoursMinutesFormat = "%dh%02dm";
constexpr const char* kMinutesFormat = "%dm";

bool isFinite(Date date) {
  return std::isfinite(date.secondsSince1970);
}

// The start of the day after the one starting at `dayStart` (a wall-clock day; 86,400 s only
// when the calendar cannot say).
Date nextDayStart(Date dayStart, const core::Calendar& calendar) {
  const std::optional<Date> next = HP::addingDays(1, dayStart, calendar);
  return next ? calendar.startOfDay(*next) : dayStart.addingTimeInterval(kSecondsPerDay);
}

DateInterval dayIntervalIn(Date date, const core::Calendar& calendar) {
  const Date start = calendar.startOfDay(date);
  return {start, nextDayStart(start, calendar)};
}

// 18:00 on the wall clock of the day starting at `dayStart`.
Date sleepDayEnd(Date dayStart, const core::Calendar& calendar) {
  if (isFinite(dayStart)) {
    core::DateComponents at = calendar.components(dayStart);
    at.hour = kSleepDayEndHour;
    at.minute = 0;
    at.second = 0;
    if (const std::optional<Date> end = calendar.date(at)) return *end;
  }
  return dayStart.addingTimeInterval(kSleepDayEndSeconds);
}

DateInterval sleepWindowIn(Date date, const core::Calendar& calendar) {
  const Date dayStart = calendar.startOfDay(date);
  const Date end = sleepDayEnd(dayStart, calendar);
  const std::optional<Date> dayBefore = HP::addingDays(-1, dayStart, calendar);
  const Date start = dayBefore ? sleepDayEnd(calendar.startOfDay(*dayBefore), calendar)
                               : end.addingTimeInterval(-kSecondsPerDay);
  return {start, end};
}

Date sleepDayAnchorIn(Date instant, const core::Calendar& calendar) {
  const Date dayStart = calendar.startOfDay(instant);
  if (instant > sleepDayEnd(dayStart, calendar)) return nextDayStart(dayStart, calendar);
  return dayStart;
}

// ---- Activity ----

// A sample of the day that lasts a while, in seconds since 1970, with the index of its source.
struct Span {
  double start = 0;
  double end = 0;
  double value = 0;
  std::size_t source = 0;
};

// A stretch of time that samples of two sources or more cover throughout.
struct Shared {
  double start = 0;
  double end = 0;
};

// Sources are told apart as the store tells them: by name and bundle identifier together.
std::size_t sourceIndex(const Sample& sample, std::vector<const Sample*>& sources) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i]->sourceName == sample.sourceName &&
        sources[i]->sourceBundleIdentifier == sample.sourceBundleIdentifier) {
      return i;
    }
  }
  sources.push_back(&sample);
  return sources.size() - 1;
}

// The day cut at every start and end of a span; the pieces that two sources or more cover,
// joined where they meet, ascending. A walk that the phone and a watch both followed is one
// stretch however differently the two cut it into samples.
std::vector<Shared> sharedStretches(const std::vector<Span>& spans, std::size_t sourceCount) {
  struct Edge {
    double at = 0;
    int step = 0;
    std::size_t source = 0;
  };
  std::vector<Edge> edges;
  edges.reserve(spans.size() * 2);
  for (const Span& span : spans) {
    edges.push_back({span.start, 1, span.source});
    edges.push_back({span.end, -1, span.source});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
  std::vector<int> open(sourceCount, 0);
  std::size_t covering = 0;
  std::vector<Shared> stretches;
  for (std::size_t i = 0; i < edges.size();) {
    const double at = edges[i].at;
    for (; i < edges.size() && edges[i].at == at; ++i) {
      int& spansOpen = open[edges[i].source];
      const bool was = spansOpen > 0;
      spansOpen += edges[i].step;
      if (was != (spansOpen > 0)) covering = was ? covering - 1 : covering + 1;
    }
    if (i == edges.size() || covering < 2) continue;
    const double next = edges[i].at;
    if (!stretches.empty() && stretches.back().end == at) {
      stretches.back().end = next;
    } else {
      stretches.push_back({at, next});
    }
  }
  return stretches;
}

// What the sources counted more than once: in each shared stretch, every source's share but
// the largest. A sample's share of a stretch is its value in proportion to the time of it that
// falls inside.
double countedAgain(const std::vector<Span>& spans, std::size_t sourceCount) {
  const std::vector<Shared> stretches = sharedStretches(spans, sourceCount);
  if (stretches.empty()) return 0;
  std::vector<double> shares(stretches.size() * sourceCount, 0.0);
  std::vector<bool> present(stretches.size() * sourceCount, false);
  for (const Span& span : spans) {
    auto stretch = std::partition_point(stretches.begin(), stretches.end(),
                                        [&](const Shared& s) { return s.end <= span.start; });
    for (; stretch != stretches.end() && stretch->start < span.end; ++stretch) {
      const double inside = std::min(stretch->end, span.end) - std::max(stretch->start, span.start);
      const auto at =
          static_cast<std::size_t>(stretch - stretches.begin()) * sourceCount + span.source;
      shares[at] += span.value * (inside / (span.end - span.start));
      present[at] = true;
    }
  }
  double again = 0;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    double sum = 0;
    std::optional<double> most;
    for (std::size_t source = 0; source < sourceCount; ++source) {
      const std::size_t at = s * sourceCount + source;
      if (!present[at]) continue;
      sum += shares[at];
      most = std::max(most.value_or(shares[at]), shares[at]);
    }
    if (most) again += sum - *most;
  }
  return again;
}

// Every sample that starts in the day, less what a second source counted again where sources
// overlap. Values that are missing or not finite take no part; one bad sample must not blank the
// day. Overlaps are looked for among the day's own samples only: a sample belongs wholly to the
// day it starts in, and leaving it out of the next day's comparison keeps each day at least what
// any one source recorded in it.
double countOfDay(const std::vector<Sample>& samples, const DateInterval& day) {
  double sum = 0;
  std::vector<Span> spans;
  std::vector<const Sample*> sources;
  for (const Sample& sample : samples) {
    const std::optional<double> value = HP::sampleValueInInterval(sample, day);
    if (!value || !std::isfinite(*value)) continue;
    sum += *value;
    // A sample without a length shares no time with another and adds as it is.
    const double start = sample.startDate.secondsSince1970;
    const double end = sample.endDate.secondsSince1970;
    if (std::isfinite(end) && end > start) {
      spans.push_back({start, end, *value, sourceIndex(sample, sources)});
    }
  }
  if (sources.size() > 1) sum -= countedAgain(spans, sources.size());
  return std::isfinite(sum) && sum > 0 ? sum : 0;
}

Tavrillon_DailyActivity_QX activityOfDay(Date date, const std::vector<Sample>& steps,
                                         const std::vector<Sample>& energy,
                                         const core::Calendar& calendar) {
  const DateInterval day = dayIntervalIn(date, calendar);
  return {day.start, countOfDay(steps, day), countOfDay(energy, day)};
}

// ---- Sleep ----

enum class SleepStage { inBed = 0, asleepUnspecified = 1, awake = 2, core = 3, deep = 4, rem = 5 };

std::optional<SleepStage> sleepStageFrom(std::optional<std::int32_t> raw) {
  if (!raw || *raw < 0 || *raw > 5) return std::nullopt;
  return static_cast<SleepStage>(*raw);
}

bool isAsleep(SleepStage stage) {
  return stage == SleepStage::asleepUnspecified || stage == SleepStage::core ||
         stage == SleepStage::deep || stage == SleepStage::rem;
}

struct SleepInterval {
  DateInterval interval;
  SleepStage stage = SleepStage::inBed;
};

// The stages that make up a night: in bed and anything unknown take no part.
std::optional<SleepStage> nightStage(std::optional<std::int32_t> raw) {
  const std::optional<SleepStage> stage = sleepStageFrom(raw);
  if (!stage || *stage == SleepStage::inBed) return std::nullopt;
  return stage;
}

std::optional<SleepStage> nightStage(const Sample& sample) {
  return nightStage(sample.sleepStage);
}

std::optional<SleepInterval> sleepInterval(const Sample& sample, const DateInterval& window) {
  const std::optional<SleepStage> stage = nightStage(sample);
  if (!stage) return std::nullopt;
  const std::optional<DateInterval> clipped = HP::clippedInterval(sample, window);
  if (!clipped) return std::nullopt;
  return SleepInterval{*clipped, *stage};
}

bool overlaps(const SleepInterval& interval, Date start, Date end) {
  return interval.interval.start < end && interval.interval.end > start;
}

// Whether `a` wins a moment both cover: the higher stage, then the longer period.
bool sleepIntervalPriorityOrder(const SleepInterval& a, const SleepInterval& b) {
  if (a.stage != b.stage) return static_cast<int>(a.stage) > static_cast<int>(b.stage);
  return a.interval.duration() > b.interval.duration();
}

// One stage for every moment of the window that some period covers, ascending.
std::vector<SleepInterval> resolvedSleepIntervals(const std::vector<const Sample*>& samples,
                                                  const DateInterval& window) {
  std::vector<SleepInterval> intervals;
  std::vector<Date> boundaries;
  for (const Sample* sample : samples) {
    if (std::optional<SleepInterval> interval = sleepInterval(*sample, window)) {
      boundaries.push_back(interval->interval.start);
      boundaries.push_back(interval->interval.end);
      intervals.push_back(*interval);
    }
  }
  std::sort(boundaries.begin(), boundaries.end());
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  std::vector<SleepInterval> slices;
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    const Date a = boundaries[i - 1];
    const Date b = boundaries[i];
    // The first of the covering periods in priority order (the earliest listed among equals).
    const SleepInterval* winner = nullptr;
    for (const SleepInterval& interval : intervals) {
      if (!overlaps(interval, a, b)) continue;
      if (!winner || sleepIntervalPriorityOrder(interval, *winner)) winner = &interval;
    }
    if (winner) slices.push_back({{a, b}, winner->stage});
  }
  return slices;
}

std::vector<Tavrillon_SleepTimelineSegment_QX> sleepTimeline(
    const std::vector<SleepInterval>& slices) {
  std::vector<Tavrillon_SleepTimelineSegment_QX> timeline;
  for (const SleepInterval& slice : slices) {
    if (slice.stage == SleepStage::inBed) continue;
    if (!(slice.interval.end > slice.interval.start)) continue;
    const int stage = slice.stage == SleepStage::asleepUnspecified
                          ? static_cast<int>(SleepStage::core)
                          : static_cast<int>(slice.stage);
    if (!timeline.empty() && timeline.back().stage == stage &&
        !(timeline.back().endDate < slice.interval.start)) {
      timeline.back().endDate = std::max(timeline.back().endDate, slice.interval.end);
    } else {
      timeline.push_back({slice.interval.start, slice.interval.end, stage});
    }
  }
  return timeline;
}

double totalDuration(const std::vector<DateInterval>& intervals) {
  double total = 0;
  for (const DateInterval& interval : intervals) total += interval.duration();
  return total;
}

template <typename Keep>
std::vector<DateInterval> mergedSlices(const std::vector<SleepInterval>& slices, Keep keep) {
  std::vector<DateInterval> kept;
  for (const SleepInterval& slice : slices) {
    if (keep(slice.stage)) kept.push_back(slice.interval);
  }
  return HP::mergedIntervals(std::move(kept));
}

Tavrillon_DailySleep_QX sleepOfDay(Date date, const std::vector<Sample>& samples,
                                   const core::Calendar& calendar) {
  const Date day = calendar.startOfDay(date);
  const DateInterval window = sleepWindowIn(day, calendar);
  std::vector<const Sample*> kept;
  for (const Sample& sample : samples) {
    if (HP::sampleOverlaps(sample, window)) kept.push_back(&sample);
  }
  const std::vector<SleepInterval> slices = resolvedSleepIntervals(kept, window);

  Tavrillon_DailySleep_QX night;
  night.date = day;
  night.timeline = sleepTimeline(slices);
  night.totalSleep = totalDuration(mergedSlices(slices, isAsleep));
  for (const SleepStage stage :
       {SleepStage::deep, SleepStage::core, SleepStage::rem, SleepStage::awake}) {
    const auto ofStage = [stage](SleepStage s) {
      return s == stage || (stage == SleepStage::core && s == SleepStage::asleepUnspecified);
    };
    night.stages.push_back({static_cast<int>(stage), totalDuration(mergedSlices(slices, ofStage))});
  }
  night.awakenings = static_cast<int>(
      mergedSlices(slices, [](SleepStage s) { return s == SleepStage::awake; }).size());
  return night;
}

// Runs `read` on the local sample store in its context and gives back what it returned. The
// store is the health manager's: it exists before the first read, as on start-up.
template <class Read>
auto fromStore(Read read) {
  Tavrillon_HealthKitManager_QX::shared();
  const std::shared_ptr<Tavrillon_HealthDataStore_QX> store =
      Tavrillon_HealthDataStore_QX::shared();
  decltype(read(*store)) result{};
  store->performAndWait([&] { result = read(*store); });
  return result;
}

}  // namespace

// ---- Calendar ----

core::Calendar Tavrillon_HealthPresentation_QX::weekCalendar() {
  core::Calendar calendar = core::Calendar::current();
  calendar.setFirstWeekday(2);
  calendar.setMinimumDaysInFirstWeek(4);
  return calendar;
}

core::Date Tavrillon_HealthPresentation_QX::startOfWeek(core::Date date) {
  return startOfWeek(date, weekCalendar());
}

core::Date Tavrillon_HealthPresentation_QX::startOfWeek(core::Date date,
                                                        const core::Calendar& calendar) {
  const core::Date start = calendar.startOfWeek(date);
  if (std::isfinite(start.secondsSince1970)) return start;
  return calendar.startOfDay(date);
}

std::optional<core::Date> Tavrillon_HealthPresentation_QX::addingDays(int days, core::Date date) {
  return addingDays(days, date, weekCalendar());
}

std::optional<core::Date> Tavrillon_HealthPresentation_QX::addingDays(
    int days, core::Date date, const core::Calendar& calendar) {
  if (!std::isfinite(date.secondsSince1970)) return std::nullopt;
  const core::Date moved = calendar.addingDays(days, date);
  if (!std::isfinite(moved.secondsSince1970)) return std::nullopt;
  return moved;
}

core::DateInterval Tavrillon_HealthPresentation_QX::dayInterval(core::Date date) {
  return dayIntervalIn(date, weekCalendar());
}

std::vector<core::Date> Tavrillon_HealthPresentation_QX::weekDays(core::Date weekStart,
                                                                  const core::Calendar& calendar) {
  std::vector<core::Date> days;
  for (int i = 0; i < 7; ++i) {
    if (const std::optional<core::Date> day = addingDays(i, weekStart, calendar)) {
      days.push_back(*day);
    }
  }
  return days;
}

// ---- The store ----

std::vector<Tavrillon_HealthSample_QX> Tavrillon_HealthPresentation_QX::readSamples(
    Tavrillon_HealthDataType_QX kind) {
  return fromStore([kind](Tavrillon_HealthDataStore_QX& store) { return store.samples(kind); });
}

std::optional<double> Tavrillon_HealthPresentation_QX::sampleValueInInterval(
    const Tavrillon_HealthSample_QX& sample, const core::DateInterval& interval) {
  if (sample.startDate >= interval.start && sample.startDate < interval.end) return sample.value;
  return std::nullopt;
}

// ---- Activity ----

namespace {

// The steps and energy of the samples that start in `span`: all that the days inside it count.
struct ActivitySamples {
  std::vector<Sample> steps;
  std::vector<Sample> energy;
};

ActivitySamples activitySamplesStartingIn(const DateInterval& span) {
  return fromStore([&span](Tavrillon_HealthDataStore_QX& store) {
    return ActivitySamples{
        store.samplesStartingIn(Kind::stepCount, span.start, span.end),
        store.samplesStartingIn(Kind::activeEnergyBurned, span.start, span.end)};
  });
}

}  // namespace

Tavrillon_DailyActivity_QX Tavrillon_HealthPresentation_QX::dailyActivity(core::Date date) {
  const core::Calendar calendar = weekCalendar();
  const ActivitySamples samples = activitySamplesStartingIn(dayIntervalIn(date, calendar));
  return activityOfDay(date, samples.steps, samples.energy, calendar);
}

std::optional<Tavrillon_DailyActivity_QX> Tavrillon_HealthPresentation_QX::latestDailyActivity() {
  const auto active = [](const Tavrillon_HealthSampleValue_QX& sample) {
    return sample.value && std::isfinite(*sample.value) && *sample.value > 0 &&
           isFinite(sample.startDate);
  };
  // The start of day only grows with the instant, so the latest day is the day of the latest
  // start: the first active sample of each kind, as the store reads them latest first.
  const std::optional<Date> latest = fromStore([&active](Tavrillon_HealthDataStore_QX& store) {
    std::optional<Date> start;
    for (const Kind kind : {Kind::stepCount, Kind::activeEnergyBurned}) {
      const auto found = store.firstSampleValue(kind, active);
      if (found && (!start || found->startDate > *start)) start = found->startDate;
    }
    return start;
  });
  if (!latest) return std::nullopt;
  return dailyActivity(*latest);
}

std::vector<Tavrillon_DailyActivity_QX> Tavrillon_HealthPresentation_QX::weekActivities(
    core::Date weekStart) {
  const core::Calendar calendar = weekCalendar();
  const std::vector<Date> week = weekDays(weekStart, calendar);
  std::vector<Tavrillon_DailyActivity_QX> days;
  if (week.empty()) return days;
  const ActivitySamples samples = activitySamplesStartingIn(
      {dayIntervalIn(week.front(), calendar).start, dayIntervalIn(week.back(), calendar).end});
  for (const Date day : week) {
    days.push_back(activityOfDay(day, samples.steps, samples.energy, calendar));
  }
  return days;
}

// ---- Labels ----

std::string Tavrillon_HealthPresentation_QX::dayLabel(core::Date date) {
  if (weekCalendar().isDateInSameDay(date, Date::now())) return localized(kToday);
  return core::DateFormatter("dd.MM.yyyy", "").stringFromDate(date);
}

std::string Tavrillon_HealthPresentation_QX::weekLabel(core::Date weekStart) {
  const std::optional<Date> end = addingDays(6, weekStart);
  if (!end) return "";
  // "yyyy" is the calendar year: the last days of a week 53 keep the year they are in.
  const core::DateFormatter month("MMM", "");
  const core::DateFormatter monthDay("MMM d", "");
  const core::DateFormatter year("yyyy", "");
  std::string label = monthDay.stringFromDate(weekStart) + "-";
  if (month.stringFromDate(weekStart) == month.stringFromDate(*end)) {
    label += core::DateFormatter("d", "").stringFromDate(*end);
  } else {
    label += monthDay.stringFromDate(*end);
  }
  return label + ", " + year.stringFromDate(*end);
}

std::string Tavrillon_HealthPresentation_QX::weekdayLabel(core::Date date) {
  if (weekCalendar().isDateInSameDay(date, Date::now())) return localized(kToday);
  core::DateFormatter formatter;
  formatter.setLocalizedDateFormatFromTemplate("EEE");
  return formatter.stringFromDate(date);
}

// ---- Sleep ----

core::DateInterval Tavrillon_HealthPresentation_QX::sleepWindow(core::Date date) {
  return sleepWindowIn(date, weekCalendar());
}

core::Date Tavrillon_HealthPresentation_QX::sleepDayAnchor(core::Date instant) {
  return sleepDayAnchorIn(instant, weekCalendar());
}

bool Tavrillon_HealthPresentation_QX::sampleOverlaps(const Tavrillon_HealthSample_QX& sample,
                                                     const core::DateInterval& window) {
  return sample.startDate < window.end && sample.endDate > window.start;
}

std::optional<core::DateInterval> Tavrillon_HealthPresentation_QX::clippedInterval(
    const Tavrillon_HealthSample_QX& sample, const core::DateInterval& window) {
  const DateInterval clipped{std::max(window.start, sample.startDate),
                             std::min(window.end, sample.endDate)};
  if (!(clipped.end > clipped.start)) return std::nullopt;
  return clipped;
}

std::vector<core::DateInterval> Tavrillon_HealthPresentation_QX::mergedIntervals(
    std::vector<core::DateInterval> intervals) {
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
  std::vector<DateInterval> merged;
  for (const DateInterval& interval : intervals) {
    if (merged.empty() || merged.back().end < interval.start) {
      merged.push_back(interval);
    } else {
      merged.back().end = std::max(merged.back().end, interval.end);
    }
  }
  return merged;
}

namespace {

// The sleep samples that reach into `span`: all that the nights inside it are made of.
std::vector<Sample> sleepSamplesOverlapping(const DateInterval& span) {
  return fromStore([&span](Tavrillon_HealthDataStore_QX& store) {
    return store.samplesOverlapping(Kind::sleep, span.start, span.end);
  });
}

}  // namespace

Tavrillon_DailySleep_QX Tavrillon_HealthPresentation_QX::dailySleep(core::Date date) {
  const core::Calendar calendar = weekCalendar();
  return sleepOfDay(date, sleepSamplesOverlapping(sleepWindowIn(date, calendar)), calendar);
}

std::optional<Tavrillon_DailySleep_QX> Tavrillon_HealthPresentation_QX::latestDailySleep() {
  // Only a period that can take part in a night may name the latest one: an empty or reversed
  // sample would otherwise point at a night without it.
  const auto ofANight = [](const Tavrillon_HealthSampleSpan_QX& span) {
    return nightStage(span.sleepStage) && span.endDate > span.startDate;
  };
  const std::optional<Tavrillon_HealthSampleSpan_QX> latest =
      fromStore([&ofANight](Tavrillon_HealthDataStore_QX& store) {
        return store.latestEndingSpan(Kind::sleep, ofANight);
      });
  if (!latest) return std::nullopt;
  return dailySleep(sleepDayAnchorIn(latest->endDate, weekCalendar()));
}

std::vector<Tavrillon_DailySleep_QX> Tavrillon_HealthPresentation_QX::weekSleeps(
    core::Date weekStart) {
  const core::Calendar calendar = weekCalendar();
  const std::vector<Date> week = weekDays(weekStart, calendar);
  std::vector<Tavrillon_DailySleep_QX> nights;
  if (week.empty()) return nights;
  const std::vector<Sample> samples = sleepSamplesOverlapping(
      {sleepWindowIn(week.front(), calendar).start, sleepWindowIn(week.back(), calendar).end});
  for (const Date day : week) {
    nights.push_back(sleepOfDay(day, samples, calendar));
  }
  return nights;
}

std::vector<double> Tavrillon_HealthPresentation_QX::stageFractions(
    const std::vector<Tavrillon_SleepTimelineSegment_QX>& segments) {
  std::vector<double> lengths;
  double sum = 0;
  for (const Tavrillon_SleepTimelineSegment_QX& segment : segments) {
    double d = segment.endDate.timeIntervalSince(segment.startDate);
    if (!std::isfinite(d) || d < 0) d = 0;
    lengths.push_back(d);
    sum += d;
  }
  if (!(sum > 0)) return std::vector<double>(segments.size(), 0.0);
  const double whole = std::max(sum, kFullRingSeconds);
  for (double& d : lengths) d /= whole;
  return lengths;
}

std::string Tavrillon_HealthPresentation_QX::durationText(double seconds) {
  // Whole minutes of a finite, positive time, held inside the integer range.
  const double minutesValue = std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds / 60) : 0;
  const int minutes =
      minutesValue >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(minutesValue);
  if (minutes >= 60) {
    return localizedNumberFormat(kHoursMinutesFormat, {static_cast<double>(minutes / 60),
                                                       static_cast<double>(minutes % 60)});
  }
  return localizedNumberFormat(kMinutesFormat, {static_cast<double>(minutes)});
}

std::string healthCountText(double count) {
  core::NumberFormatter formatter;
  formatter.setLocale("");
  formatter.setNumberStyle(core::NumberFormatter::Style::kDecimal);
  formatter.setMaximumFractionDigits(0);
  const std::string text = formatter.stringFromNumber(count);
  return text.empty() ? "0" : text;
}
