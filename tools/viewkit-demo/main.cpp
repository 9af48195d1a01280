// A small application that exercises the view kit in the shell: a navigation stack, modal
// screens, alerts and tabs, in the desktop window or headless.
//
//   tavrillon-viewkit-demo [shell options] [--quit-after SECONDS]

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/timer.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/alert_controller.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/tab_bar_controller.h"
#include "platform/views/window.h"

namespace {

using namespace views;

const Color kBackground = Color::rgb255(242, 242, 247);
const Color kSeparator = Color::rgb255(198, 198, 200);

// A white card of rows, each a tappable line of text, as a settings list looks.
class RowList : public View {
 public:
  static std::shared_ptr<RowList> make() { return std::make_shared<RowList>(); }
  RowList() {
    setBackgroundColor(Color::white());
    layer().setCornerRadius(10);
    setClipsToBounds(true);
  }

  std::shared_ptr<Button> addRow(const std::string& title, std::function<void()> action) {
    auto row = Button::make();
    row->setTitle(title);
    row->setTitleColor(Color::black());
    row->titleLabel()->setFont(Font::system(17));
    row->setContentHorizontalAlignment(ContentHorizontalAlignment::left);
    row->setContentEdgeInsets({0, 16, 0, 16});
    row->setBackgroundImage(Image::withColor(Color::white()));
    row->setBackgroundImage(Image::withColor(Color::white(0.85)), control_state::highlighted);
    row->addAction(control_event::touchUpInside, [action](Control&) { action(); });
    addSubview(row);
    rows_.push_back(row);
    if (rows_.size() > 1) {
      auto line = View::make();
      line->setBackgroundColor(kSeparator);
      addSubview(line);
      lines_.push_back(line);
    }
    return row;
  }

  double height() const { return kRowHeight * static_cast<double>(rows_.size()); }

  void layoutSubviews() override {
    double w = bounds().width();
    for (std::size_t i = 0; i < rows_.size(); ++i)
      rows_[i]->setFrame({0, kRowHeight * static_cast<double>(i), w, kRowHeight});
    for (std::size_t i = 0; i < lines_.size(); ++i)
      lines_[i]->setFrame({16, kRowHeight * static_cast<double>(i + 1), w - 16, 0.5});
  }

  static constexpr double kRowHeight = 50;

 private:
  std::vector<std::shared_ptr<Button>> rows_;
  std::vector<std::shared_ptr<View>> lines_;
};

std::shared_ptr<Label> caption(const std::string& text, double size = 15,
                               FontWeight weight = FontWeight::regular) {
  auto l = Label::make();
  l->setText(text);
  l->setFont(Font::system(size, weight));
  l->setTextColor(Color::rgb255(60, 60, 67));
  l->setNumberOfLines(0);
  return l;
}

// A screen of a caption over a list of rows, laid out inside the safe area.
class ListScreen : public ViewController {
 public:
  const char* className() const override { return "ListScreen"; }
  void viewDidLoad() override {
    view()->setBackgroundColor(kBackground);
    note_ = caption("");
    view()->addSubview(note_);
    list_ = RowList::make();
    view()->addSubview(list_);
    build();
  }
  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds().inset(view()->safeAreaInsets());
    double w = b.width() - 32;
    double nh = note_->sizeThatFits({w, 1000}).height;
    note_->setFrame({b.x() + 16, b.y() + 20, w, nh});
    list_->setFrame({b.x() + 16, b.y() + 36 + nh, w, list_->height()});
  }

 protected:
  virtual void build() = 0;
  std::shared_ptr<Label> note_;
  std::shared_ptr<RowList> list_;
};

class DetailScreen : public ListScreen {
 public:
  explicit DetailScreen(int depth) : depth_(depth) { setTitle("Screen " + std::to_string(depth)); }
  const char* className() const override { return "DetailScreen"; }

 protected:
  void build() override {
    note_->setText("Depth " + std::to_string(depth_) +
                   " of the navigation stack. Swipe from the left edge to go back.");
    std::weak_ptr<ViewController> weak = weak_from_this();
    int next = depth_ + 1;
    list_->addRow("Push another", [weak, next] {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(std::make_shared<DetailScreen>(next),
                                                         true);
    });
    list_->addRow("Back to the start", [weak] {
      if (auto self = weak.lock()) self->navigationController()->popToRootViewController(true);
    });
  }

 private:
  int depth_;
};

class ModalScreen : public ListScreen {
 public:
  ModalScreen() { setTitle("Full screen"); }
  const char* className() const override { return "ModalScreen"; }

 protected:
  void build() override {
    view()->setBackgroundColor(Color::rgb255(255, 244, 229));
    note_->setText("Presented over everything. Close it to return.");
    std::weak_ptr<ViewController> weak = weak_from_this();
    list_->addRow("Close", [weak] {
      if (auto self = weak.lock()) self->dismiss(true);
    });
  }
};

class TabPage : public ViewController {
 public:
  explicit TabPage(std::string name) { setTitle(std::move(name)); }
  const char* className() const override { return "TabPage"; }
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::white());
    label_ = caption("The " + *title() + " tab", 22, FontWeight::semibold);
    label_->setTextAlignment(TextAlignment::center);
    view()->addSubview(label_);
  }
  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds().inset(view()->safeAreaInsets());
    label_->setFrame({b.x(), b.midY() - 20, b.width(), 40});
  }

 private:
  std::shared_ptr<Label> label_;
};

class HomeScreen : public ListScreen {
 public:
  HomeScreen() { setTitle("View kit"); }
  const char* className() const override { return "HomeScreen"; }

 protected:
  void build() override {
    note_->setText("Taps: 0");
    std::weak_ptr<HomeScreen> weak = std::static_pointer_cast<HomeScreen>(shared_from_this());
    list_->addRow("Count a tap", [weak] {
      if (auto self = weak.lock()) self->note_->setText("Taps: " + std::to_string(++self->taps_));
    });
    list_->addRow("Push a screen", [weak] {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(std::make_shared<DetailScreen>(1), true);
    });
    list_->addRow("Show an alert", [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto alert = AlertController::make("Reset the counter?", "The taps counted so far are lost.",
                                         AlertControllerStyle::alert);
      alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
      alert->addAction(
          AlertAction::make("Reset", AlertActionStyle::destructive, [weak](AlertAction&) {
            if (auto s = weak.lock()) {
              s->taps_ = 0;
              s->note_->setText("Taps: 0");
            }
          }));
      self->present(alert, true);
    });
    list_->addRow("Show an action sheet", [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto sheet = AlertController::make("Share", std::nullopt, AlertControllerStyle::actionSheet);
      sheet->addAction(AlertAction::make("Copy", AlertActionStyle::defaultStyle));
      sheet->addAction(AlertAction::make("Delete", AlertActionStyle::destructive));
      sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
      self->present(sheet, true);
    });
    list_->addRow("Present full screen", [weak] {
      if (auto self = weak.lock()) self->present(std::make_shared<ModalScreen>(), true);
    });
    list_->addRow("Tabs", [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto tabs = TabBarController::make();
      tabs->setTitle("Tabs");
      tabs->setViewControllers(
          {std::make_shared<TabPage>("First"), std::make_shared<TabPage>("Second")});
      self->navigationController()->pushViewController(tabs, true);
    });
  }

 private:
  int taps_ = 0;
};

class DemoScene : public SceneDelegate {
 public:
  void sceneWillConnect(Scene& scene, SceneSession&, const SceneConnectionOptions&) override {
    if (!scene.isWindowScene()) return;
    window_ = Window::make(std::static_pointer_cast<WindowScene>(scene.shared_from_this()));
    window_->setRootViewController(NavigationController::make(std::make_shared<HomeScreen>()));
    window_->makeKeyAndVisible();
  }
  std::shared_ptr<Window> window() const override { return window_; }

 private:
  std::shared_ptr<Window> window_;
};

class DemoApp : public ApplicationDelegate {
 public:
  DemoApp(shell::Host& host, double quitAfter) : host_(host), quitAfter_(quitAfter) {}
  bool didFinishLaunching(Application&, const LaunchOptions&) override {
    if (quitAfter_ > 0)
      quitTimer_ =
          core::Timer::scheduled(quitAfter_, false, [this](core::Timer&) { host_.requestQuit(); });
    return true;
  }

 private:
  shell::Host& host_;
  double quitAfter_;
  std::shared_ptr<core::Timer> quitTimer_;
};

double quitAfter(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] != "--quit-after") continue;
    double v = 0;
    const std::string& s = args[i + 1];
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(v)) return v;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return shell::run(argc, argv, [](shell::Host& host) {
    SceneManifest manifest;
    manifest.configurations.push_back({kDefaultSceneConfigurationName,
                                       SceneSessionRole::windowApplication,
                                       [] { return std::make_shared<DemoScene>(); }});
    Application::shared().setSceneManifest(manifest);
    return std::make_shared<DemoApp>(host, quitAfter(host.arguments()));
  });
}
