#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basics/health_vocabulary.h"
#include "health/health_types.h"
#include "platform/picker/picker_view.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "ui/base_view_controller.h"
#include "ui/nav_view.h"

class Tavrillon_HeartResultViewController;

// What the blood-pressure, blood-sugar and BMI entry screens share: their own navigation bar
// over the base screen's, the system bar hidden whenever they appear, the wheels' row style, the
// red Save button, the wheel separators, and the way to the result screen. Main thread only.
class Tavrillon_EntryViewController : public Tavrillon_BaseViewController {
 public:
  void viewWillAppear(bool animated) override;
  // A touch the screen's controls do not take ends editing (hides the keyboard).
  void touchesBegan(const views::TouchSet& touches, const views::Event& event) override;

  // The Save button's action.
  virtual void qxs_toNextStepClick() = 0;

  // The back action of the entry screens: the base screen's, which counts towards the rating
  // prompt.
  void popEntryScreen() { backAction(); }

  // The entry screens' wheel row look: centred, the row in the band bold 36 in red, the others
  // bold 24 in grey (sizes divided by the layout scale).
  static void styleEntryWheelLabel(views::Label& label, bool highlighted);

  // The screen's own navigation bar, covering the one the base screen may have added.
  std::shared_ptr<Tavrillon_NavView> qxs_entryNav;

  static constexpr double kWheelRowHeight = 45;

 protected:
  // Adds the bar with its title (looked up) and the back action.
  void addEntryNavigation(const char* title);
  // Adds the red, rounded (16), clipped Save button, its title looked up and white at 20
  // points, centred `gap` below `above`, of the design size; a tap runs qxs_toNextStepClick while
  // the screen exists.
  std::shared_ptr<views::Button> addSaveButton(views::FontWeight weight,
                                               const std::shared_ptr<views::View>& above,
                                               double gap, views::Size size);
  // The two thin lines at the wheel's sides, added to `parent` (the wheel's superview).
  static void addWheelSeparators(views::View& parent, const std::shared_ptr<views::View>& wheel);
  // The white, rounded, clipped card the entries sit on.
  static std::shared_ptr<views::View> makeCard();
  static views::Color accent();
  static views::Color ink();
  // Design points divided by the layout scale.
  static double scaled(double design);
  // Pushes the result screen, animated; the entry screen stays below it.
  void showResult(const std::shared_ptr<Tavrillon_HeartResultViewController>& result);
  // Stores a Save's changes (the record's append to its list and its health write) in one
  // durable write, then shows its result (see storeDurably). When the write fails the record and
  // its health write are taken back out, a toast says so, the screen stays with its entry and
  // the Save gives its time back, so that the next Save stores the record once.
  void saveThenShow(std::shared_ptr<const Tavrillon_MyModelProtocol> record,
                    Tavrillon_HealthResultType type,
                    const std::function<void()>& changes,
                    const std::shared_ptr<Tavrillon_HeartResultViewController>& result);

  // The time of the record a Save stores: the screen's opening time for the first Save, the
  // moment of a later one, and never the second of this screen's previous Save (a BMI record
  // has no other identity).
  std::int64_t recordTimeForSave(std::int64_t openedAt);
  // The prefix and the whole list stored under `key` on standard output: a diagnostic, not a
  // console line.
  static void printStoredList(const char* prefix, const std::string& key);
  // Hands a stored record's reading to the shared health manager (which drops it while health
  // access is not connected).
  static void saveToHealthStore(const std::string& recordID, Tavrillon_HealthDataType_QX type,
                                double value, std::optional<double> secondaryValue,
                                std::int64_t time);

 private:
  std::optional<std::int64_t> lastSaveTime_;
  // lastSaveTime_ before the latest Save, given back when that Save could not be stored.
  std::optional<std::int64_t> previousSaveTime_;
};

// An entry screen whose values are turned on wheels: it is their data source and delegate, with
// the entry screens' row height and row style.
class Tavrillon_EntryWheelViewController : public Tavrillon_EntryViewController,
                                           public picker::PickerViewDataSource,
                                           public picker::PickerViewDelegate {
 public:
  std::optional<double> rowHeightForComponent(picker::PickerView&, int) override {
    return kWheelRowHeight;
  }
  void styleLabel(picker::PickerView&, views::Label& label, int, int, bool highlighted) override {
    styleEntryWheelLabel(label, highlighted);
  }

 protected:
  // A row text as the number it shows, read in the C locale whatever the user's; nothing for
  // anything else.
  template <class Number>
  static std::optional<Number> rowNumber(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  }
  // A white wheel with the screen as its data source and delegate.
  std::shared_ptr<picker::PickerView> makeWheel(const char* identifier) {
    auto wheel = picker::PickerView::make();
    auto self = weakAs<Tavrillon_EntryWheelViewController>().lock();
    wheel->setDataSource(std::weak_ptr<picker::PickerViewDataSource>(self));
    wheel->setDelegate(std::weak_ptr<picker::PickerViewDelegate>(self));
    wheel->setBackgroundColor(views::Color::white());
    wheel->setAccessibilityIdentifier(identifier);
    return wheel;
  }
};
