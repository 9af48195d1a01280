/*
 * Builds the shared parts of the entry screens and carries a Save through to its result. A tap on
 * the Save button reaches the subclass's qxs_toNextStepClick through a weak reference. The time
 * helper and saveThenShow share the two save-time fields: recordTimeForSave must run first for
 * each Save, because it sets aside the earlier time that saveThenShow restores on failure. The
 * result screen is pushed only once the durable write reports success. The styling and layout
 * helpers take design points and scale them here.
 */
#include "measure/entry_view_controller.h"

#include <algorithm>
#include <cstdio>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "platform/core/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/views/keyboard.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "records/durable_write.h"
#include "records/my_model_protocol.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "ui/toast.h"

namespace {

constexpr const char* kSaveTitle = "Save";
constexpr const char* kSeparatorImage = "qxs_picker_sep";
constexpr double kSeparatorHeight = 71;
constexpr double kCardRadius = 24;
constexpr double kSaveRadius = 16;
constexpr double kSaveFontSize = 20;
constexpr double kSelectedRowFontSize = 36;
constexpr double kOtherRowFontSize = 24;
constexpr double kFailureToastSeconds = 3;

}  // namespace

// Divides, so a layout scale of 2 turns 24 design points into 12. Pass a design value through it
// once only; the helpers below already do this for their own sizes.
double Tavrillon_EntryViewController::scaled(double design) {
  return design / layoutScale();
}

views::Color Tavrillon_EntryViewController::accent() {
  return views::Color::rgb255(255, 66, 78);
}

views::Color Tavrillon_EntryViewController::ink() {
  return views::Color::rgb255(15, 15, 26);
}

void Tavrillon_EntryViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // Repeated at each appearance, so the system bar is hidden again on return from a pushed screen
  // that showed it.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
}

void Tavrillon_EntryViewController::touchesBegan(const views::TouchSet& touches,
                                                 const views::Event& event) {
  // The check keeps a touch from loading the view just to end editing.
  if (isViewLoaded()) views::endEditing(*view());
  Tavrillon_BaseViewController::touchesBegan(touches, event);
}

void Tavrillon_EntryViewController::styleEntryWheelLabel(views::Label& label, bool highlighted) {
  label.setTextAlignment(views::TextAlignment::center);
  label.setFont(views::Font::bold(scaled(highlighted ? kSelectedRowFontSize : kOtherRowFontSize)));
  label.setTextColor(highlighted ? accent() : views::Color::rgb255(196, 200, 209));
}

void Tavrillon_EntryViewController::addEntryNavigation(const char* title) {
  // The frame takes the view's width at this moment, so the view must be loaded and already have
  // its width when a subclass calls this.
  qxs_entryNav = Tavrillon_NavView::make({0, 0, view()->bounds().width(), navigationBarHeight()});
  qxs_entryNav->qxs_titleLabel->setText(localized(title));
  // The screen holds the bar and the bar holds this block; a strong capture would close the circle
  // and keep the screen alive after it is popped.
  auto weak = weakAs<Tavrillon_EntryViewController>();
  qxs_entryNav->qxs_myBackBtnClickBlock = [weak] {
    if (auto screen = weak.lock()) screen->popEntryScreen();
  };
  view()->addSubview(qxs_entryNav);
}

std::shared_ptr<views::Button> Tavrillon_EntryViewController::addSaveButton(
    views::FontWeight weight, const std::shared_ptr<views::View>& above, double gap,
    views::Size size) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(localized(kSaveTitle));
  button->setTitleColor(views::Color::white());
  button->titleLabel()->setFont(views::Font::system(scaled(kSaveFontSize), weight));
  button->setBackgroundImage(gfx::Image::withColor(accent()));
  button->layer().setCornerRadius(scaled(kSaveRadius));
  // The red is a background image, which the corner radius alone does not cut; clipping gives it
  // the round corners.
  button->setClipsToBounds(true);
  button->setAccessibilityIdentifier("qxs_saveBtn");
  auto weak = weakAs<Tavrillon_EntryViewController>();
  button->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_toNextStepClick();
  });
  // Added before its constraints, which refer to the superview and to `above`; `above` must
  // therefore already be in this view's hierarchy.
  view()->addSubview(button);
  button->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(above->bottomAnchor()).offset(scaled(gap));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(size.width));
    make.height.equalTo(scaled(size.height));
  });
  return button;
}

void Tavrillon_EntryViewController::addWheelSeparators(views::View& parent,
                                                       const std::shared_ptr<views::View>& wheel) {
  // The first pass pins a line to the wheel's leading edge, the second to its trailing edge. The
  // wheel must already be in the hierarchy, since both lines take their position from it.
  for (const bool leading : {true, false}) {
    auto line = views::ImageView::make(gfx::Image::named(kSeparatorImage));
    parent.addSubview(line);
    line->makeConstraints([&](views::ConstraintMaker& make) {
      // One point wide whatever the layout scale; only the height is scaled.
      make.width.equalTo(1);
      make.height.equalTo(scaled(kSeparatorHeight));
      make.centerY.equalTo(wheel->centerYAnchor());
      if (leading)
        make.leading.equalTo(wheel->leadingAnchor());
      else
        make.trailing.equalTo(wheel->trailingAnchor());
    });
  }
}

std::shared_ptr<views::View> Tavrillon_EntryViewController::makeCard() {
  auto card = views::View::make();
  card->setBackgroundColor(views::Color::white());
  card->layer().setCornerRadius(scaled(kCardRadius));
  card->setClipsToBounds(true);
  return card;
}

void Tavrillon_EntryViewController::showResult(
    const std::shared_ptr<Tavrillon_HeartResultViewController>& result) {
  // Without a navigation controller nothing is shown, even though the record has been stored.
  if (auto navigation = navigationController()) navigation->pushViewController(result, true);
}

void Tavrillon_EntryViewController::saveThenShow(
    std::shared_ptr<const Tavrillon_MyModelProtocol> record, Tavrillon_HealthResultType type,
    const std::function<void()>& changes,
    const std::shared_ptr<Tavrillon_HeartResultViewController>& result) {
  auto weak = weakAs<Tavrillon_EntryViewController>();
  // Owns the record, so the undo can still run if the screen has gone in the meantime. It touches
  // only the cache and the health manager, never the screen.
  auto undo = [record = std::move(record), type] {
    records::RecordCache::standard().take(*record, type);
    // The pending health write is found by the record's id; a record without one has nothing to
    // look up, so only the cache entry is taken out.
    if (!record->qxs_record_id.empty())
      Tavrillon_HealthKitManager_QX::shared()->dropPendingWrite(record->qxs_record_id);
  };
  // The earlier save time is copied into the completion now rather than read from the field later,
  // when another Save may have overwritten it. The result screen is held by the completion until
  // the write has finished.
  records::storeDurably(
      changes, std::move(undo),
      [weak, result,
       previousSaveTime = previousSaveTime_](std::optional<records::WriteFailure> failure) {
        auto self = weak.lock();
        // The screen may have been closed while the write ran: a stored record stays stored, and
        // neither the result nor a toast appears.
        if (!self) return;
        if (!failure) {
          self->showResult(result);
          return;
        }
        // After a failed first Save this is empty again, so the retry gets the opening time once
        // more; after a failed later Save it is the time of the one before.
        self->lastSaveTime_ = previousSaveTime;
        showToast(records::saveFailureText(*failure), self->view(), kFailureToastSeconds);
      });
}

std::int64_t Tavrillon_EntryViewController::recordTimeForSave(std::int64_t openedAt) {
  previousSaveTime_ = lastSaveTime_;
  // With an opening time of 1000 the first Save gets 1000. A second Save while the clock still
  // reads 1000 gets max(1000, 1001) = 1001, and one at 1060 gets 1060. The maximum also keeps
  // times rising if the clock is set back.
  const std::int64_t time =
      lastSaveTime_ ? std::max(records::currentTimeSeconds(), *lastSaveTime_ + 1) : openedAt;
  lastSaveTime_ = time;
  return time;
}

void Tavrillon_EntryViewController::printStoredList(const char* prefix, const std::string& key) {
  // An absent key prints as an empty array, so the prefix always has a list after it.
  const core::Value list =
      core::UserDefaults::standard()->arrayForKey(key).value_or(core::Value::array());
  std::printf("%s%s\n", prefix, core::dumpJson(list).c_str());
  // Standard output may be buffered when it is not a terminal; flushing makes the line appear at
  // once.
  std::fflush(stdout);
}

void Tavrillon_EntryViewController::saveToHealthStore(const std::string& recordID,
                                                      Tavrillon_HealthDataType_QX type,
                                                      double value,
                                                      std::optional<double> secondaryValue,
                                                      std::int64_t time) {
  // The id should be the record's own qxs_record_id, because that is the key saveThenShow uses to
  // drop the pending write when storing fails.
  Tavrillon_HealthAppRecord_QX record;
  record.recordID = recordID;
  record.dataType = type;
  record.value = value;
  record.secondaryValue = secondaryValue;
  record.date = core::Date{static_cast<double>(time)};
  Tavrillon_HealthKitManager_QX::shared()->save(record);
}
