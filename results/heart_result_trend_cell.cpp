/*
 * Draws a record's trend in two passes: at once from the cached records, then again with health
 * store samples added if there are some. configure resets the card, picks the trend by record type
 * and passes its points through showPoints to show. For kinds with samples, readSamples does the
 * slow read on a background queue and sends the finished result back to the main queue. The shared
 * counter generation_ ties the passes together: configure and the destructor raise it, and a read
 * that finds it changed drops its result. Points taken from the cache are kept between
 * configurations until their list changes.
 */
#include "results/heart_result_trend_cell.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "activity/health_presentation.h"
#include "basics/design_style.h"
#include "basics/localization.h"
#include "health/health_data_store.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/settle.h"
#include "platform/views/gesture_recognizer.h"
#include "records/record_cache.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

constexpr const char* kPlaceholder = "--";
// Distance from the card's top to the chart, without and with a legend. The legend row starts at
// 64 and is 18 high, so it ends at 82 and the lower position leaves 13 under it.
constexpr double kChartTop = 65;
constexpr double kChartTopBelowLegend = 95;

const gfx::Color kRed = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kBlue = gfx::Color::rgb255(62, 116, 254);
const gfx::Color kHeartRed = gfx::Color::rgb255(255, 90, 89);
const gfx::Color kLinkGrey = gfx::Color::rgb255(143, 143, 143);
const gfx::Color kUnitGrey = gfx::Color::rgb255(89, 91, 90);

core::Date dateOf(std::int64_t secondsSince1970) {
  return core::Date{static_cast<double>(secondsSince1970)};
}

// A reading of a kind without a second value.
Tavrillon_TrendPoint_QX point(std::int64_t secondsSince1970, double value) {
  return {dateOf(secondsSince1970), value, std::nullopt};
}

// The points last read of each list, by the list and the fields read, with the list's change
// mark of that reading: a card configured again over an unchanged list (the result screen's cards
// are configured each time they are shown) takes them without walking thousands of records.
// A handful of lists and fields at most.
class KeptPoints {
 public:
  // A function-local static: the first call creates the store, and the language makes that
  // creation happen once even with several threads.
  static KeptPoints& shared() {
    static core::NeverDestroyed<KeptPoints> kept;
    return *kept;
  }
  std::optional<std::vector<Tavrillon_TrendPoint_QX>> find(const std::string& name,
                                                           std::uint64_t mark) const {
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(name);
    // A mark of 0 means the list has no usable mark, so nothing is found for it. Otherwise the
    // marks must be equal: points kept at mark 7 are not returned once the list is at 8.
    if (mark == 0 || it == kept_.end() || it->second.mark != mark) return std::nullopt;
    // Returns a copy made under the lock, so the caller may change or move its points without
    // touching the kept ones.
    return it->second.points;
  }
  void keep(const std::string& name, std::uint64_t mark,
            const std::vector<Tavrillon_TrendPoint_QX>& points) {
    if (mark == 0) return;
    std::lock_guard lock(mutex_);
    // Replaces the entry of the same name, so old readings of a list do not pile up.
    kept_[name] = {mark, points};
  }

 private:
  struct Kept {
    std::uint64_t mark = 0;
    std::vector<Tavrillon_TrendPoint_QX> points;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Kept> kept_;
};

// The cached records of one kind in their stored order, one point each, of which `read` reads only
// the fields the point needs (mapping whole heart records with their readings would cost the main
// thread more than everything else the card does); the given record alone when the cache gives
// none. `fields` names what `read` and `pointOf` take of a record, for the points kept.
template <class Model, class Read, class PointOf>
std::vector<Tavrillon_TrendPoint_QX> cachePoints(const std::string& key, const char* fields,
                                                 const Model& fallback, Read read,
                                                 PointOf pointOf) {
  const auto cache = records::RecordCache::standard();
  // Lists that share a key but read different fields need separate entries. If HRV and stress used
  // the same `fields` text, one card would get the other's points.
  const std::string name = key + "/" + fields;
  // Taken before the walk on purpose. If the list changes during the walk, the points are kept
  // under the older mark and the next lookup misses and reads again; a mark taken afterwards could
  // label old points as current.
  const std::uint64_t mark = cache.changeMark(key);
  auto points = KeptPoints::shared().find(name, mark);
  if (!points) {
    points.emplace();
    cache.forEachStored(key, [&](const core::Value& stored) {
      // A new record for each stored entry, so fields that `read` does not map hold their defaults
      // and nothing carries over from the entry before.
      Model record;
      read(record, stored);
      points->push_back(pointOf(record));
    });
    // Kept before the fallback is added: the fallback belongs to this one card and must not turn
    // up on another card that reads the same empty list.
    KeptPoints::shared().keep(name, mark, *points);
  }
  if (points->empty()) points->push_back(pointOf(fallback));
  // The move is written out because a value inside an optional is not moved by a plain return.
  return std::move(*points);
}

// The cached heart records with the one field the trend of the result type plots.
template <class Field>
std::vector<Tavrillon_TrendPoint_QX> heartPoints(const Tavrillon_HeartModel_QX& fallback,
                                                 const char* fieldName,
                                                 Field Tavrillon_HeartModel_QX::*field) {
  return cachePoints(
      records::RecordCache::heartKey(), fieldName, fallback,
      [field](Tavrillon_HeartModel_QX& r, const core::Value& stored) {
        // The addresses tell mappingFields which members of this record to fill. The time has to
        // be among them, since point() dates the reading by it.
        r.mappingFields(stored, {&r.qxs_time, &(r.*field)});
      },
      [field](const Tavrillon_HeartModel_QX& r) {
        return point(r.qxs_time, static_cast<double>(r.*field));
      });
}

void append(std::vector<Tavrillon_TrendPoint_QX>& points,
            const std::vector<Tavrillon_TrendPoint_QX>& more) {
  points.insert(points.end(), more.begin(), more.end());
}

std::vector<Tavrillon_TrendPoint_QX> samplePoints(
    const std::shared_ptr<Tavrillon_HealthDataStore_QX>& store, Tavrillon_HealthDataType_QX type) {
  std::vector<Tavrillon_HealthSampleValue_QX> samples;
  // The lambda may fill the local list by reference because the call waits for it to finish. That
  // wait blocks the calling thread, which is why the card's own reads run on the sample queue.
  store->performAndWait([&] { samples = store->sampleValues(type); });
  return trend_points::fromSamples(samples);
}

// The queue of every card's sample reads. A host on the virtual clock waits for it before it moves
// time on, so that a card configured in one step shows its samples in the next however busy the
// machine is.
class SampleReads {
 public:
  static const std::shared_ptr<core::DispatchQueue>& queue() {
    static core::NeverDestroyed<SampleReads> reads;
    return reads->queue_;
  }

  SampleReads()
      : queue_(core::DispatchQueue::make("com.tavrillon.trend.samples")),
        settle_(core::SettleHooks::add([weak = std::weak_ptr<core::DispatchQueue>(queue_)] {
          // The empty task is a marker: sync returns once it has run, behind the reads queued
          // before it. The hook holds the queue weakly, so it does not keep it alive.
          if (auto queue = weak.lock()) queue->sync([] {});
        })) {}

 private:
  // Declared before settle_ because members are initialised in this order and the hook is built
  // from queue_.
  std::shared_ptr<core::DispatchQueue> queue_;
  core::SettleHooks::Registration settle_;
};

// The cell that holds a view of its content view, found through the superviews so that the
// view's handler holds no reference to the cell.
Tavrillon_HeartResult_TrendCell* owningCell(const views::View* view) {
  // Expects exactly two steps up, from view to content view to cell. A control nested deeper, for
  // instance inside a stack, would yield null and its tap would do nothing. The returned pointer
  // owns nothing and is meant for immediate use.
  const auto content = view ? view->superview() : nullptr;
  const auto cell = content ? content->superview() : nullptr;
  return dynamic_cast<Tavrillon_HeartResult_TrendCell*>(cell.get());
}

}  // namespace

// Builds the views for all record kinds once; later calls just hide, show and refill them. The
// starting state is the plain one: legend and pressure boxes hidden, chart in its upper position.
// generation_ is held by shared pointer because queued reads keep it and may still check it after
// the cell is gone.
Tavrillon_HeartResult_TrendCell::Tavrillon_HeartResult_TrendCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame),
      qxs_myChartView(Tavrillon_WeeklyCurveChartView_QX::make()),
      qxs_legendStack(
          views::StackView::make({}, {.axis = views::LayoutAxis::horizontal,
                                      .spacing = scaled(20),
                                      .alignment = views::StackView::Alignment::center})),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::label(localized("Trend"), 22, gfx::FontWeight::bold, ink());
  content.addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });

  qxs_arrowIMG = views::ImageView::make(gfx::Image::named("qxs_arrow_right"));
  qxs_arrowIMG->setUserInteractionEnabled(true);
  // The arrow and the button beside it lead to the same method, so a tap on either acts alike.
  qxs_arrowIMG->addGestureRecognizer(
      views::TapGestureRecognizer::make([](views::GestureRecognizer& tap) {
        if (auto* cell = owningCell(tap.view().get())) cell->qxs_toSeeAllBtnClick();
      }));
  content.addSubview(qxs_arrowIMG);
  qxs_arrowIMG->makeConstraints([this](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(24), scaled(24)});
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(qxs_titleLabel->centerYAnchor());
  });

  qxs_toSeeAllBtn = views::Button::make(views::ButtonType::custom);
  qxs_toSeeAllBtn->setTitle(localized("See all"));
  qxs_toSeeAllBtn->setTitleColor(kLinkGrey);
  qxs_toSeeAllBtn->titleLabel()->setFont(gfx::Font::system(scaled(17)));
  qxs_toSeeAllBtn->setContentHorizontalAlignment(views::ContentHorizontalAlignment::right);
  qxs_toSeeAllBtn->addAction(views::control_event::touchUpInside, [](views::Control& sender) {
    if (auto* cell = owningCell(&sender)) cell->qxs_toSeeAllBtnClick();
  });
  content.addSubview(qxs_toSeeAllBtn);
  qxs_toSeeAllBtn->makeConstraints([this](ConstraintMaker& make) {
    // The arrow takes 24 plus its margin of 16, so 48 leaves a gap of 8 between the text and the
    // arrow.
    make.trailing.equalToSuperview().offset(-scaled(48));
    make.centerY.equalTo(qxs_arrowIMG->centerYAnchor());
  });

  qxs_legendStack->setHidden(true);
  content.addSubview(qxs_legendStack);
  qxs_legendStack->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(64));
    make.height.equalTo(scaled(18));
  });

  content.addSubview(qxs_myChartView);
  qxs_myChartView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(14));
    make.trailing.equalToSuperview().offset(-scaled(14));
    make.height.equalTo(scaled(221));
  });
  // Made by hand and stored, unlike the chart's other constraints, because updateLegend and
  // resetContent later move the chart by changing its constant. The chart must already be in the
  // content view when this is activated.
  qxs_chartTopConstraint =
      views::LayoutConstraint::make(qxs_myChartView->topAnchor(), views::LayoutRelation::equal,
                                    content.topAnchor(), 1, scaled(kChartTop));
  qxs_chartTopConstraint->setActive(true);

  // Adds the box to the content view before returning it, since the constraints set below refer to
  // the superview.
  auto summaryBox = [&content](const char* title) {
    auto box = Tavrillon_AverageValueView::make({});
    box->qxs_titleLabel->setText(localized(title));
    content.addSubview(box);
    return box;
  };
  qxs_myAve_AveView = summaryBox("Average");
  qxs_myAve_MaxView = summaryBox("MAX");
  qxs_myAve_MinView = summaryBox("MIN");
  // On a card 370 wide, three boxes of 104 and two margins of 16 take 344, which leaves a gap of
  // 13 on either side of the middle box.
  const gfx::Size boxSize{scaled(104), scaled(80)};
  qxs_myAve_AveView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
  });
  qxs_myAve_MaxView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.centerX.equalToSuperview();
  });
  qxs_myAve_MinView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  qxs_pressure_myAve_MinView1 = Tavrillon_AveragePressureValueView::make({});
  qxs_pressure_myAve_MinView2 = Tavrillon_AveragePressureValueView::make({});
  const gfx::Size pressureSize{scaled(158), scaled(85)};
  // These two boxes share the bottom of the card with the three above, so just one of the sets may
  // be visible at a time. They stay hidden until showPressureTrend swaps them in.
  for (const auto& box : {qxs_pressure_myAve_MinView1, qxs_pressure_myAve_MinView2}) {
    box->setHidden(true);
    content.addSubview(box);
  }
  qxs_pressure_myAve_MinView1->makeConstraints([pressureSize](ConstraintMaker& make) {
    make.size.equalTo(pressureSize);
    make.bottom.equalToSuperview().offset(-scaled(24));
    make.leading.equalToSuperview().offset(scaled(16));
  });
  qxs_pressure_myAve_MinView2->makeConstraints([pressureSize](ConstraintMaker& make) {
    make.size.equalTo(pressureSize);
    make.bottom.equalToSuperview().offset(-scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });
}

Tavrillon_HeartResult_TrendCell::~Tavrillon_HeartResult_TrendCell() {
  // A read still queued for the card need not run.
  ++*generation_;
}

// Drops the action of the row the cell served before, so a tap cannot run it for the next row. The
// displayed content is left for configure to reset.
void Tavrillon_HeartResult_TrendCell::prepareForReuse() {
  views::CollectionViewCell::prepareForReuse();
  qxs_toSeeAllBtnClickBlock = nullptr;
}

void Tavrillon_HeartResult_TrendCell::qxs_toSeeAllBtnClick() {
  // A copy: the block may replace or clear itself while it runs.
  if (auto block = qxs_toSeeAllBtnClickBlock) block();
}

// The record's type picks the trend; `type` matters for heart records alone, to choose among their
// values. A null or unknown model fails every cast and leaves an empty chart above placeholder
// values.
void Tavrillon_HeartResult_TrendCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Tavrillon_HealthResultType type) {
  // Has to come before the trend is shown: readSamples notes the counter's value when it queues
  // its read, and raising it later would discard that new read as well.
  ++*generation_;
  resetContent();
  if (auto pressure = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(model)) {
    showPressureTrend(*pressure);
  } else if (auto heart = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model)) {
    showHeartTrend(*heart, type);
  } else if (auto bmi = std::dynamic_pointer_cast<Tavrillon_BMIModel_QX>(model)) {
    showBMITrend(*bmi);
  } else if (auto sugar = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(model)) {
    showSugarTrend(*sugar);
  } else {
    qxs_myChartView->setSeries({});
  }
}

// Undoes whatever the previous trend changed, since one cell may show pressure first and HRV next.
// The trend methods state just their differences from this plain layout, so a view that one of
// them hides or moves has to be restored here.
void Tavrillon_HeartResult_TrendCell::resetContent() {
  qxs_toSeeAllBtn->setHidden(false);
  qxs_arrowIMG->setHidden(false);
  qxs_legendStack->setHidden(true);
  qxs_chartTopConstraint->setConstant(scaled(kChartTop));
  for (const auto& box : {qxs_myAve_AveView, qxs_myAve_MaxView, qxs_myAve_MinView})
    box->setHidden(false);
  qxs_pressure_myAve_MinView1->setHidden(true);
  qxs_pressure_myAve_MinView2->setHidden(true);
  showSummary(std::nullopt, "");
}

void Tavrillon_HeartResult_TrendCell::showPressureTrend(const Tavrillon_PressureModel_QX& model) {
  auto points = cachePoints(
      records::RecordCache::pressureKey(), "sys/dia", model,
      [](Tavrillon_PressureModel_QX& r, const core::Value& stored) {
        r.mappingFields(stored, {&r.qxs_time, &r.qxs_sysValue, &r.qxs_diaValue});
      },
      [](const Tavrillon_PressureModel_QX& r) {
        // The systolic value comes first and the diastolic second: 120/80 becomes a point with
        // value 120 and second value 80.
        return Tavrillon_TrendPoint_QX{dateOf(r.qxs_time), static_cast<double>(r.qxs_sysValue),
                                       static_cast<double>(r.qxs_diaValue)};
      });
  updateLegend({localized("Systolic"), localized("Diastolic")}, {kRed, kBlue});
  qxs_pressure_myAve_MinView1->setHidden(false);
  qxs_pressure_myAve_MinView2->setHidden(false);
  for (const auto& box : {qxs_myAve_AveView, qxs_myAve_MaxView, qxs_myAve_MinView})
    box->setHidden(true);
  showPoints(std::move(points), {{"Systolic", kRed}, {{"Diastolic", kBlue}}, "", 0},
             Tavrillon_HealthDataType_QX::bloodPressure);
}

void Tavrillon_HeartResult_TrendCell::showHeartTrend(const Tavrillon_HeartModel_QX& model,
                                                     Tavrillon_HealthResultType type) {
  using Type = Tavrillon_HealthResultType;
  std::vector<Tavrillon_TrendPoint_QX> points;
  std::string unit;
  // Left empty, it means that no samples are read and the cached points are the whole trend. That
  // holds for stress and for types other than heart and HRV, which plot the heart rate from the
  // cache alone.
  std::optional<Tavrillon_HealthDataType_QX> samples;
  if (type == Type::hrv) {
    points = heartPoints(model, "hrv", &Tavrillon_HeartModel_QX::qxs_hrv_value);
    samples = Tavrillon_HealthDataType_QX::heartRateVariability;
    unit = "ms";
  } else if (type == Type::stress) {
    points = heartPoints(model, "stress", &Tavrillon_HeartModel_QX::qxs_stress_value);
  } else {
    points = heartPoints(model, "heart", &Tavrillon_HeartModel_QX::qxs_heart_value);
    if (type == Type::heart) samples = Tavrillon_HealthDataType_QX::heartRate;
    unit = "BPM";
  }
  // HRV and stress offer no "See all". resetContent has just shown both controls, so hiding them
  // must follow it.
  if (type == Type::hrv || type == Type::stress) {
    qxs_toSeeAllBtn->setHidden(true);
    qxs_arrowIMG->setHidden(true);
  }
  showPoints(std::move(points), {{"", kHeartRed}, std::nullopt, unit, 0}, samples);
}

void Tavrillon_HeartResult_TrendCell::showBMITrend(const Tavrillon_BMIModel_QX& model) {
  auto points = cachePoints(
      records::RecordCache::bmiKey(), "bmi", model,
      [](Tavrillon_BMIModel_QX& r, const core::Value& stored) {
        // bmiValue() is called on a record holding just these fields, so whatever it computes from
        // must be listed here; a field left out would keep its default.
        r.mappingFields(stored, {&r.qxs_time, &r.qxs_weight, &r.qxs_height});
      },
      [](const Tavrillon_BMIModel_QX& r) { return point(r.qxs_time, r.bmiValue()); });
  updateLegend({"BMI"}, {kRed});
  showPoints(std::move(points), {{"BMI", kRed}, std::nullopt, "", 1}, std::nullopt);
}

void Tavrillon_HeartResult_TrendCell::showSugarTrend(const Tavrillon_SugarModel_QX& model) {
  auto points = cachePoints(
      records::RecordCache::sugarKey(), "value", model,
      [](Tavrillon_SugarModel_QX& r, const core::Value& stored) {
        r.mappingFields(stored, {&r.qxs_time, &r.qxs_value});
      },
      [](const Tavrillon_SugarModel_QX& r) { return point(r.qxs_time, r.qxs_value); });
  // No legend is requested, so the chart keeps the upper position set by resetContent.
  showPoints(std::move(points), {{"", kRed}, std::nullopt, "mmol/L", 1},
             Tavrillon_HealthDataType_QX::bloodGlucose);
}

void Tavrillon_HeartResult_TrendCell::showPoints(
    std::vector<Tavrillon_TrendPoint_QX> points, const trend_points::Look& look,
    std::optional<Tavrillon_HealthDataType_QX> samples) {
  const core::Calendar calendar = Tavrillon_HealthPresentation_QX::weekCalendar();
  // Draws the cached points first, so the card is filled without waiting for the store. It must
  // precede readSamples, which takes the points over by move. Both passes use the same calendar
  // and look, so they differ just in the added samples.
  show(trend_points::makeShown(points, look, calendar));
  if (samples) readSamples(*samples, std::move(points), look, calendar);
}

void Tavrillon_HeartResult_TrendCell::readSamples(Tavrillon_HealthDataType_QX type,
                                                  std::vector<Tavrillon_TrendPoint_QX> points,
                                                  const trend_points::Look& look,
                                                  const core::Calendar& calendar) {
  // The answer reaches the card through the main queue only: the read never holds the card, so
  // the card is never touched, nor let go, on the read's thread.
  const auto self =
      std::static_pointer_cast<Tavrillon_HeartResult_TrendCell>(weak_from_this().lock());
  // Null when no shared pointer owns the cell. The cached trend is then already on screen, and no
  // samples are added.
  if (!self) return;
  std::weak_ptr<Tavrillon_HeartResult_TrendCell> weak = self;
  // `wanted` is captured while queueing, not when the read runs. If the card is configured twice,
  // taking the counter to 5 and then 6, the first read holds 5, finds 6 and stops. The lambda is
  // mutable because it appends to its own copy of the points.
  SampleReads::queue()->async([weak, generation = generation_, wanted = generation_->load(), type,
                               store = Tavrillon_HealthDataStore_QX::shared(),
                               points = std::move(points), look, calendar]() mutable {
    // This check saves a store read for a card that has moved on. The one on the main queue is
    // still needed, because the card can be configured again while the store is being read.
    if (generation->load() == wanted) {
      const auto samples = samplePoints(store, type);
      // Without samples the card already shows everything.
      if (!samples.empty()) {
        // The samples go after the cached points, without sorting here. makeShown then runs in the
        // capture, on the read's thread, so the main thread just puts the result into the views.
        append(points, samples);
        core::DispatchQueue::main()->async(
            [weak, generation, wanted, shown = trend_points::makeShown(points, look, calendar)] {
              const auto cell = weak.lock();
              if (cell && generation->load() == wanted) cell->show(shown);
            });
      }
    }
  });
}

// Serves both passes, so it has to overwrite fully what the first one displayed. `ranges` selects
// the pressure boxes; otherwise the three summary boxes are filled.
void Tavrillon_HeartResult_TrendCell::show(const trend_points::Shown& shown) {
  if (shown.ranges) {
    showPressureSummary(shown.firstRange, shown.secondRange);
  } else {
    showSummary(shown.summary, shown.unit);
  }
  qxs_myChartView->setSeries(shown.series);
}

std::vector<Tavrillon_TrendPoint_QX> Tavrillon_HeartResult_TrendCell::healthSamplePoints(
    Tavrillon_HealthDataType_QX type) {
  // Reads on the caller's own thread and returns when the store has answered, unlike readSamples.
  return samplePoints(Tavrillon_HealthDataStore_QX::shared(), type);
}

void Tavrillon_HeartResult_TrendCell::updateLegend(const std::vector<std::string>& titles,
                                                   const std::vector<gfx::Color>& colors) {
  // A copy of the list, because the loop removes items from the stack while going through it.
  const auto items = qxs_legendStack->arrangedSubviews();
  for (const auto& item : items) {
    qxs_legendStack->removeArrangedSubview(item.get());
    // Taking an item out of the arrangement does not remove it as a subview, so without this step
    // old legend entries would stay in the view tree.
    item->removeFromSuperview();
  }
  // Surplus titles or colours are ignored: two titles with one colour give one entry.
  const std::size_t count = std::min(titles.size(), colors.size());
  for (std::size_t i = 0; i < count; ++i) {
    auto dot = views::View::make();
    dot->setBackgroundColor(colors[i]);
    dot->layer().setCornerRadius(scaled(3));
    // A plain view has no size of its own, so the stack needs this to give the dot its 10 x 10.
    dot->makeConstraints([](ConstraintMaker& make) {
      make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    });
    auto title = result_cards::label(titles[i], 12, gfx::FontWeight::semibold, ink());
    qxs_legendStack->addArrangedSubview(
        views::StackView::make({dot, title}, {.axis = views::LayoutAxis::horizontal,
                                              .spacing = scaled(4),
                                              .alignment = views::StackView::Alignment::center}));
  }
  qxs_legendStack->setHidden(false);
  // Moves the chart down by 30 to make room for the row; resetContent moves it back.
  qxs_chartTopConstraint->setConstant(scaled(kChartTopBelowLegend));
}

void Tavrillon_HeartResult_TrendCell::showSummary(
    const std::optional<std::array<std::string, 3>>& texts, const std::string& unit) {
  // The order must match `texts`: average, maximum, minimum.
  const std::array<Tavrillon_AverageValueView*, 3> boxes{
      qxs_myAve_AveView.get(), qxs_myAve_MaxView.get(), qxs_myAve_MinView.get()};
  // Missing texts give the placeholder in all three boxes, still followed by the unit if there is
  // one: "-- BPM", or plain "--" after a reset.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    setSummaryValueText(*boxes[i]->qxs_valueLabel, texts ? (*texts)[i] : kPlaceholder, unit);
}

void Tavrillon_HeartResult_TrendCell::showPressureSummary(
    const std::optional<std::array<std::string, 2>>& systolic,
    const std::optional<std::array<std::string, 2>>& diastolic) {
  qxs_pressure_myAve_MinView1->qxs_titleLabel->setText(localized("Systolic"));
  qxs_pressure_myAve_MinView2->qxs_titleLabel->setText(localized("Diastolic"));
  // In each pair the maximum comes first and the minimum second. The two pairs are independent, so
  // one box can show placeholders while the other has values.
  auto fill = [](Tavrillon_AveragePressureValueView& box,
                 const std::optional<std::array<std::string, 2>>& texts) {
    box.qxs_maxValueLabel->setText(texts ? (*texts)[0] : kPlaceholder);
    box.qxs_minValueLabel->setText(texts ? (*texts)[1] : kPlaceholder);
  };
  fill(*qxs_pressure_myAve_MinView1, systolic);
  fill(*qxs_pressure_myAve_MinView2, diastolic);
}

void Tavrillon_HeartResult_TrendCell::setSummaryValueText(views::Label& label,
                                                          const std::string& text,
                                                          const std::string& unit) {
  gfx::AttributedString value(text, {.font = gfx::Font::system(scaled(25), gfx::FontWeight::bold),
                                     .foregroundColor = ink()});
  // The space is part of the small grey unit text, so "72 BPM" is a large "72" followed by a small
  // " BPM". Without a unit nothing is added, not even the space.
  if (!unit.empty()) {
    value.append(" " + unit, {.font = gfx::Font::system(scaled(12), gfx::FontWeight::medium),
                              .foregroundColor = kUnitGrey});
  }
  label.setAttributedText(value);
}
