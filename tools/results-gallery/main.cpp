// The result screens' cards and charts on their own, one page each, fed from the data
// directory's record caches (or built-in sample records when a cache is empty): in the desktop
// window or headless, with the shell's options.
//
//   tavrillon-results-gallery [shell options]

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/app_delegate.h"
#include "application/defaults_script_line.h"
#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/core/date.h"
#include "platform/core/locale.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/record_cache.h"
#include "records/sugar_model.h"
#include "results/advice_height.h"
#include "results/heart_age_cell.h"
#include "results/heart_result_age_cell.h"
#include "results/heart_result_bmi_cell.h"
#include "results/heart_result_compare_cell.h"
#include "results/heart_result_ekg_cell.h"
#include "results/heart_result_heart_cell.h"
#include "results/heart_result_param_cell.h"
#include "results/heart_result_pressure_cell.h"
#include "results/heart_score_cell.h"
#include "results/history_list_pressure_cell.h"
#include "results/weekly_curve_chart_view.h"

namespace {

using namespace views;

const Color kBackground = Color::rgb255(242, 242, 247);
const Color kInk = Color::rgb255(15, 15, 26);
const Color kSystolic = Color::rgb255(255, 66, 78);
const Color kDiastolic = Color::rgb255(62, 116, 254);

double scaled(double designSize) {
  return designSize / layoutScale();
}

// The stored pressure records, or a few weeks of made-up ones ending today when there are none.
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> pressureRecords() {
  auto records = records::RecordCache::standard().pressureRecords();
  if (!records.empty()) return records;
  const int systolic[] = {118, 126, 131, 122, 119, 134, 121, 116, 125, 129, 138, 124};
  const int diastolic[] = {78, 84, 88, 80, 76, 90, 79, 74, 83, 85, 92, 81};
  const auto now = static_cast<std::int64_t>(core::Date::now().secondsSince1970);
  for (int i = 0; i < 12; ++i) {
    auto record = std::make_shared<Tavrillon_PressureModel_QX>();
    record->qxs_sysValue = systolic[i];
    record->qxs_diaValue = diastolic[i];
    record->qxs_time = now - static_cast<std::int64_t>(i) * 2 * 86400 - 3600;
    records.push_back(record);
  }
  return records;
}

std::int64_t hoursAgo(int hours) {
  return static_cast<std::int64_t>(core::Date::now().secondsSince1970) - hours * 3600;
}

// The newest stored heart record, or a made-up resting one.
std::shared_ptr<Tavrillon_HeartModel_QX> newestHeartRecord() {
  const auto records = records::RecordCache::standard().heartRecords();
  if (!records.empty()) return records.front();
  auto record = std::make_shared<Tavrillon_HeartModel_QX>();
  record->qxs_heart_values = {68, 71, 74, 72, 70, 73, 75, 72};
  record->qxs_heart_value = 72;
  record->qxs_hrv_value = 46;
  record->qxs_stress_value = 38;
  record->qxs_time = hoursAgo(2);
  return record;
}

// The newest stored heart record that carries a heart age, or a made-up one 6 years older than
// its owner.
std::shared_ptr<Tavrillon_HeartModel_QX> newestHeartAgeRecord() {
  for (const auto& record : records::RecordCache::standard().heartRecords()) {
    if (record->qxs_heart_age > 0) return record;
  }
  auto record = newestHeartRecord();
  auto aged = std::make_shared<Tavrillon_HeartModel_QX>(*record);
  aged->qxs_age = 42;
  aged->qxs_heart_age = 48;
  return aged;
}

std::shared_ptr<Tavrillon_BMIModel_QX> newestBMIRecord() {
  const auto records = records::RecordCache::standard().bmiRecords();
  if (!records.empty()) return records.front();
  auto record = std::make_shared<Tavrillon_BMIModel_QX>();
  record->qxs_height = 176;
  record->qxs_weight = 74.5;
  record->qxs_time = hoursAgo(5);
  return record;
}

std::shared_ptr<Tavrillon_SugarModel_QX> newestSugarRecord() {
  const auto records = records::RecordCache::standard().sugarRecords();
  if (!records.empty()) return records.front();
  auto record = std::make_shared<Tavrillon_SugarModel_QX>();
  record->qxs_value = 6.2;
  record->qxs_time = hoursAgo(3);
  return record;
}

// The trend card's blood-pressure series: one point per record at its time.
std::vector<Tavrillon_CurveChartSeries_QX> pressureSeries() {
  Tavrillon_CurveChartSeries_QX sys{"Systolic", kSystolic, {}, 0};
  Tavrillon_CurveChartSeries_QX dia{"Diastolic", kDiastolic, {}, 0};
  for (const auto& record : pressureRecords()) {
    const core::Date at{static_cast<double>(record->qxs_time)};
    sys.points.push_back({at, static_cast<double>(record->qxs_sysValue)});
    dia.points.push_back({at, static_cast<double>(record->qxs_diaValue)});
  }
  return {sys, dia};
}

// What a page may ask of the gallery: show a stand-in for a screen that is not part of it.
struct Actions {
  std::function<void(const std::string& title)> openStandIn;
};

// One page of the gallery: what it shows, built into the page's view.
struct Page {
  std::string title;
  std::function<void(View& page, const Actions& actions)> build;
};

// Where the result screen and the history list put a card: 16 in and 120 down.
gfx::Rect cardFrame(double width, double height) {
  return {scaled(16), scaled(120), width, height};
}

std::shared_ptr<Tavrillon_HeartResult_AgeCell> ageCard(View& page, bool onTestScreen,
                                                       std::function<void()> testAgain) {
  const auto record = newestHeartAgeRecord();
  auto card = std::make_shared<Tavrillon_HeartResult_AgeCell>(
      cardFrame(scaled(370), Tavrillon_HeartResult_AgeCell::cellHeight(*record, onTestScreen)));
  page.addSubview(card);
  card->configure(*record, onTestScreen);
  card->qxs_testAgainBlock = std::move(testAgain);
  return card;
}

// A card of the result screen's column: its kind, its record and its height there.
struct ColumnCard {
  Tavrillon_HealthCellType kind;
  std::shared_ptr<Tavrillon_MyModelProtocol> record;
  double height;
};

// Cards one under the other, 16 apart, as the result screen's column holds them, from where the
// other pages put their card; the column scrolls when they reach below the screen, clipped at the
// top of the first card so they never pass under the page buttons.
template <class Cell>
void cardColumn(View& page, const std::vector<ColumnCard>& cards) {
  const double top = scaled(120);
  auto column = ScrollView::make();
  column->setAlwaysBounceVertical(true);
  column->setClipsToBounds(true);
  page.addSubview(column);
  column->makeConstraints([top](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(top);
    make.horizontalEdges.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  double y = 0;
  for (const auto& entry : cards) {
    auto card = std::make_shared<Cell>(gfx::Rect{scaled(16), y, scaled(370), entry.height});
    column->addSubview(card);
    card->configure(entry.record, entry.kind);
    y += entry.height + scaled(16);
  }
  column->setContentSize({page.bounds().width(), y + scaled(20)});
}

std::vector<Page> pages() {
  return {
      {"Chart",
       [](View& page, const Actions&) {
         // Where and how large the trend card shows it.
         auto chart = Tavrillon_WeeklyCurveChartView_QX::make(
             {scaled(30), scaled(120), scaled(342), scaled(221)});
         chart->setBackgroundColor(Color::white());
         chart->setSeries(pressureSeries());
         page.addSubview(chart);
       }},
      {"Heart",
       [](View& page, const Actions&) {
         auto card =
             std::make_shared<Tavrillon_HeartResult_HeartCell>(cardFrame(scaled(370), scaled(324)));
         page.addSubview(card);
         card->configure(newestHeartRecord());
       }},
      {"Age", [](View& page, const Actions&) { ageCard(page, false, nullptr); }},
      {"Age test",
       [](View& page, const Actions& actions) {
         // The self-test tab opens the heart-age test from here; the gallery shows where.
         ageCard(page, true, [open = actions.openStandIn] { open("Heart-age test"); });
       }},
      {"BMI",
       [](View& page, const Actions&) {
         const auto record = newestBMIRecord();
         auto card = std::make_shared<Tavrillon_HeartResult_BMICell>(
             cardFrame(scaled(370), Tavrillon_HeartResult_BMICell::cellHeight(*record)));
         page.addSubview(card);
         card->configure(record, Tavrillon_HealthCellType::qxs_result_bmi_top);
       }},
      {"Tops",
       [](View& page, const Actions&) {
         using Kind = Tavrillon_HealthCellType;
         const auto pressure = pressureRecords().front();
         const auto sugar = newestSugarRecord();
         const auto heart = newestHeartRecord();
         const auto height = [](double above, const Tavrillon_LevelInfo_QX& level) {
           return scaled(above) + result_cards::adviceHeight(level);
         };
         cardColumn<Tavrillon_HeartResult_PressureCell>(
             page,
             {{Kind::qxs_result_pressure_top, pressure,
               height(343 + 30 + 8, pressure->qxs_pressure_infoTuples())},
              {Kind::qxs_result_sugar_top, sugar, height(343 + 8, sugar->qxs_sugar_infoTuples())},
              {Kind::qxs_result_hrv_top, heart, height(343 + 8, heart->qxs_heart_hrv_infoTuples())},
              {Kind::qxs_result_stress_top, heart,
               height(343 + 10, heart->qxs_heart_stress_infoTuples())}});
       }},
      {"Params",
       [](View& page, const Actions&) {
         using Kind = Tavrillon_HealthCellType;
         const auto heart = newestHeartRecord();
         const auto height = [](const Tavrillon_LevelInfo_QX& level) {
           return scaled(342 + 10) + result_cards::adviceHeight(level);
         };
         cardColumn<Tavrillon_HeartResult_ParamCell>(
             page, {{Kind::qxs_result_heart_hrv, heart, height(heart->qxs_heart_hrv_infoTuples())},
                    {Kind::qxs_result_heart_stress, heart,
                     height(heart->qxs_heart_stress_infoTuples())}});
       }},
      {"Rows",
       [](View& page, const Actions&) {
         const auto records = pressureRecords();
         for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), 3); ++i) {
           auto row = std::make_shared<Tavrillon_HistoryList_PressureCell>(
               cardFrame(scaled(370), scaled(131))
                   .offsetBy(0, scaled(131 + 12) * static_cast<double>(i)));
           page.addSubview(row);
           row->configure(records[i]);
         }
       }},
      {"EKG strip",
       [](View& page, const Actions&) {
         const auto record = newestHeartRecord();
         auto card = std::make_shared<Tavrillon_HeartResult_EKGCell>(
             cardFrame(scaled(370), Tavrillon_HeartResult_EKGCell::cellHeight(*record)));
         page.addSubview(card);
         card->configure(record);
       }},
      {"Compare",
       [](View& page, const Actions&) {
         // The newest pressure reading, placed by its stage among readers of its age.
         auto card = std::make_shared<Tavrillon_HeartResult_CompareCell>(
             cardFrame(scaled(370), scaled(385)));
         page.addSubview(card);
         card->configure(pressureRecords().front());
       }},
      {"Score",
       [](View& page, const Actions& actions) {
         // The challenge as the counter and the stored readings stand; the card draws its own
         // assessment and is sized by it, as the self-test tab shows it.
         const auto assessment = heartHealthAssessment();
         auto card = std::make_shared<Tavrillon_HeartScoreCell>(
             cardFrame(scaled(370), Tavrillon_HeartScoreCell::cellHeight(assessment)));
         page.addSubview(card);
         card->configure(assessment);
         card->qxs_measureClickBlock = [open = actions.openStandIn] {
           open("Heart-rate measuring");
         };
       }},
      {"Invite",
       [](View& page, const Actions& actions) {
         auto card = std::make_shared<Tavrillon_HeartAgeCell>(cardFrame(scaled(370), scaled(499)));
         page.addSubview(card);
         card->qxs_mainBtnClickBlock = [open = actions.openStandIn] { open("Heart-age test"); };
       }},
  };
}

// A row of page buttons under the status bar and the chosen page below it.
class GalleryScreen : public ViewController {
 public:
  const char* className() const override { return "GalleryScreen"; }

  void viewDidLoad() override {
    view()->setBackgroundColor(kBackground);
    std::weak_ptr<GalleryScreen> weak = std::static_pointer_cast<GalleryScreen>(shared_from_this());
    const auto all = pages();
    for (std::size_t i = 0; i < all.size(); ++i) {
      auto button = Button::make();
      button->setTitle(all[i].title);
      button->setTitleColor(kInk);
      button->setTitleColor(kSystolic, control_state::selected);
      button->titleLabel()->setFont(Font::system(12, FontWeight::semibold));
      button->setBackgroundImage(Image::withColor(Color::white()));
      button->layer().setCornerRadius(8);
      button->setClipsToBounds(true);
      button->addAction(control_event::touchUpInside, [weak, i](Control&) {
        if (auto self = weak.lock()) self->show(i);
      });
      view()->addSubview(button);
      buttons_.push_back(button);
    }
    show(0);
  }

  void viewDidLayoutSubviews() override {
    const Rect b = view()->bounds();
    // As many rows as the buttons need, 24 high, wrapped at the screen's edge.
    double top = view()->safeAreaInsets().top + 6;
    double x = 12;
    for (const auto& button : buttons_) {
      const double w = button->sizeThatFits({200, 24}).width + 14;
      if (x > 12 && x + w > b.width() - 12) {
        x = 12;
        top += 28;
      }
      button->setFrame({x, top, w, 24});
      x += w + 6;
    }
    if (page_) page_->setFrame(b);
  }

 private:
  void show(std::size_t index) {
    newPage();
    std::weak_ptr<GalleryScreen> weak = std::static_pointer_cast<GalleryScreen>(shared_from_this());
    const Actions actions{[weak](const std::string& title) {
      if (auto self = weak.lock()) self->showStandIn(title);
    }};
    pages()[index].build(*page_, actions);
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(i == index);
  }

  // A page in place of a screen the gallery does not hold; the page buttons lead back.
  void showStandIn(const std::string& title) {
    newPage();
    const double top = view()->safeAreaInsets().top + 64;
    auto heading = Label::make({24, top, view()->bounds().width() - 48, 34});
    heading->setText(title);
    heading->setFont(Font::system(28, FontWeight::bold));
    heading->setTextColor(kInk);
    auto note = Label::make({24, top + 46, view()->bounds().width() - 48, 20});
    note->setText("This screen is not part of the gallery.");
    note->setFont(Font::system(16));
    note->setTextColor(Color::rgb255(89, 89, 89));
    page_->addSubview(heading);
    page_->addSubview(note);
    for (const auto& button : buttons_) button->setSelected(false);
  }

  void newPage() {
    if (page_) page_->removeFromSuperview();
    page_ = View::make(view()->bounds());
    view()->insertSubview(page_, 0);
  }

  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<View> page_;
};

class GalleryScene : public SceneDelegate {
 public:
  void sceneWillConnect(Scene& scene, SceneSession&, const SceneConnectionOptions&) override {
    if (!scene.isWindowScene()) return;
    window_ = Window::make(std::static_pointer_cast<WindowScene>(scene.shared_from_this()));
    window_->setRootViewController(std::make_shared<GalleryScreen>());
    window_->makeKeyAndVisible();
  }
  std::shared_ptr<Window> window() const override { return window_; }

 private:
  std::shared_ptr<Window> window_;
};

class GalleryApp : public ApplicationDelegate {
 public:
  bool didFinishLaunching(Application&, const LaunchOptions&) override {
    // As the application does at launch: the highlighted texts show only with a stored language.
    const auto preferred = core::Locale::preferredLanguages();
    Tavrillon_Key_QX::currentLanguageKey.set(
        preferred.empty() ? std::string(AppDelegate::kDefaultLanguage) : preferred.front());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  return shell::run(argc, argv, [](shell::Host& host) {
    host.addScriptCommand("defaults", runDefaultsScriptLine);
    SceneManifest manifest;
    manifest.configurations.push_back({kDefaultSceneConfigurationName,
                                       SceneSessionRole::windowApplication,
                                       [] { return std::make_shared<GalleryScene>(); }});
    Application::shared().setSceneManifest(manifest);
    return std::make_shared<GalleryApp>();
  });
}
