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

#include "app/screen_metrics.h"
#include "measure/pressure_model.h"
#include "measure/record_cache.h"
#include "platform/core/date.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"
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
  auto records = measure::RecordCache::standard().pressureRecords();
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

// One page of the gallery: what it shows, built into the page's view.
struct Page {
  std::string title;
  std::function<void(View& page)> build;
};

std::vector<Page> pages() {
  return {
      {"Chart",
       [](View& page) {
         // Where and how large the trend card shows it.
         auto chart = Tavrillon_WeeklyCurveChartView_QX::make(
             {scaled(30), scaled(120), scaled(342), scaled(221)});
         chart->setBackgroundColor(Color::white());
         chart->setSeries(pressureSeries());
         page.addSubview(chart);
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
      button->titleLabel()->setFont(Font::system(15, FontWeight::semibold));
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
    const double top = view()->safeAreaInsets().top + 8;
    double x = 12;
    for (const auto& button : buttons_) {
      const double w = button->sizeThatFits({200, 32}).width + 24;
      button->setFrame({x, top, w, 32});
      x += w + 8;
    }
    if (page_) page_->setFrame(b);
  }

 private:
  void show(std::size_t index) {
    if (page_) page_->removeFromSuperview();
    page_ = View::make(view()->bounds());
    view()->insertSubview(page_, 0);
    pages()[index].build(*page_);
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(i == index);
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
  bool didFinishLaunching(Application&, const LaunchOptions&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  return shell::run(argc, argv, [](shell::Host&) {
    SceneManifest manifest;
    manifest.configurations.push_back({kDefaultSceneConfigurationName,
                                       SceneSessionRole::windowApplication,
                                       [] { return std::make_shared<GalleryScene>(); }});
    Application::shared().setSceneManifest(manifest);
    return std::make_shared<GalleryApp>();
  });
}
