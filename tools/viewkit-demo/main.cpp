// A small application that exercises the view kit in the shell: a navigation stack, modal
// screens, alerts, tabs, a scrolling list, a picker and text fields, in the desktop window or
// headless.
//
//   tavrillon-viewkit-demo [shell options] [--quit-after SECONDS]

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/timer.h"
#include "platform/picker/picker_view.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/alert_controller.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/tab_bar_controller.h"
#include "platform/views/table_view.h"
#include "platform/views/text_field.h"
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

// Two hundred readings in sections of ten, in a table that scrolls.
class LongListScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  LongListScreen() { setTitle("Readings"); }
  const char* className() const override { return "LongListScreen"; }
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::white());
    table_ = TableView::make();
    table_->registerCell<TableViewCell>("reading");
    auto self = std::static_pointer_cast<LongListScreen>(shared_from_this());
    table_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    table_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    view()->addSubview(table_);
  }
  void viewDidLayoutSubviews() override {
    table_->setFrame(view()->bounds().inset(view()->safeAreaInsets()));
  }
  int numberOfSections(TableView&) override { return 20; }
  int numberOfRowsInSection(TableView&, int) override { return 10; }
  std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
    return "Day " + std::to_string(section + 1);
  }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& ip) override {
    auto cell = table.dequeueReusableCell("reading", ip);
    int n = ip.section * 10 + ip.row() + 1;
    cell->textLabel()->setText("Reading " + std::to_string(n) + "    " +
                               std::to_string(60 + (n * 7) % 40) + " bpm");
    return cell;
  }
  void didSelectRowAt(TableView& table, const IndexPath& ip) override {
    setTitle("Reading " + std::to_string(ip.section * 10 + ip.row() + 1));
    table.deselectRow(ip, true);
  }

 private:
  std::shared_ptr<TableView> table_;
};

// A reminder time on a two-wheel picker.
class PickerScreen : public ViewController,
                     public picker::PickerViewDataSource,
                     public picker::PickerViewDelegate {
 public:
  PickerScreen() { setTitle("Reminder"); }
  const char* className() const override { return "PickerScreen"; }
  void viewDidLoad() override {
    view()->setBackgroundColor(kBackground);
    picker_ = picker::PickerView::make();
    picker_->setBackgroundColor(Color::white());
    auto self = std::static_pointer_cast<PickerScreen>(shared_from_this());
    picker_->setDataSource(std::weak_ptr<picker::PickerViewDataSource>(self));
    picker_->setDelegate(std::weak_ptr<picker::PickerViewDelegate>(self));
    view()->addSubview(picker_);
    shown_ = caption("", 20, FontWeight::semibold);
    shown_->setTextAlignment(TextAlignment::center);
    view()->addSubview(shown_);
    picker_->selectRow(7, 0, false);
    picker_->selectRow(6, 1, false);
    update();
  }
  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds().inset(view()->safeAreaInsets());
    picker_->setFrame({b.x(), b.y() + 24, b.width(), 216});
    shown_->setFrame({b.x(), b.y() + 264, b.width(), 30});
  }
  int numberOfComponents(picker::PickerView&) override { return 2; }
  int numberOfRowsInComponent(picker::PickerView&, int component) override {
    return component == 0 ? 24 : 12;
  }
  std::optional<std::string> titleForRow(picker::PickerView&, int row, int component) override {
    return twoDigits(component == 0 ? row : row * 5);
  }
  void didSelectRow(picker::PickerView&, int, int) override { update(); }

 private:
  // Printed rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
  static std::string twoDigits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
  }
  void update() {
    int h = std::max(0, picker_->selectedRowInComponent(0));
    int m = std::max(0, picker_->selectedRowInComponent(1)) * 5;
    shown_->setText("Remind me at " + twoDigits(h) + ":" + twoDigits(m));
  }
  std::shared_ptr<picker::PickerView> picker_;
  std::shared_ptr<Label> shown_;
};

// A name and an age; the age's keypad takes digits only.
class FieldsScreen : public ViewController {
 public:
  FieldsScreen() { setTitle("About you"); }
  const char* className() const override { return "FieldsScreen"; }
  void viewDidLoad() override {
    view()->setBackgroundColor(kBackground);
    name_ = field("Your name", "name-field", KeyboardType::defaultType);
    age_ = field("Your age", "age-field", KeyboardType::numberPad);
    greeting_ = caption("Hello!", 20, FontWeight::semibold);
    view()->addSubview(greeting_);
  }
  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds().inset(view()->safeAreaInsets());
    name_->setFrame({b.x() + 16, b.y() + 24, b.width() - 32, 44});
    age_->setFrame({b.x() + 16, b.y() + 80, b.width() - 32, 44});
    greeting_->setFrame({b.x() + 16, b.y() + 144, b.width() - 32, 30});
  }

 private:
  std::shared_ptr<TextField> field(const std::string& placeholder, const std::string& id,
                                   KeyboardType keys) {
    auto f = TextField::make();
    f->setPlaceholder(placeholder);
    f->setAccessibilityIdentifier(id);
    f->setKeyboardType(keys);
    f->setBorderStyle(TextBorderStyle::roundedRect);
    f->setBackgroundColor(Color::white());
    std::weak_ptr<FieldsScreen> weak = std::static_pointer_cast<FieldsScreen>(shared_from_this());
    f->addAction(control_event::editingChanged, [weak](Control&) {
      if (auto self = weak.lock()) self->greet();
    });
    view()->addSubview(f);
    return f;
  }
  void greet() {
    std::string text = "Hello";
    if (!name_->text().empty()) text += ", " + name_->text();
    if (!age_->text().empty()) text += " (" + age_->text() + ")";
    greeting_->setText(text + "!");
  }
  std::shared_ptr<TextField> name_, age_;
  std::shared_ptr<Label> greeting_;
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
    list_->addRow("Ask for a name", [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto alert =
          AlertController::make("Your name", "For the greeting.", AlertControllerStyle::alert);
      alert->addTextField([](TextField& f) { f.setPlaceholder("Name"); });
      std::weak_ptr<AlertController> weakAlert = alert;
      alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
      alert->addAction(AlertAction::make(
          "Save", AlertActionStyle::defaultStyle, [weak, weakAlert](AlertAction&) {
            auto s = weak.lock();
            auto a = weakAlert.lock();
            if (s && a) s->note_->setText("Hello, " + a->textFields().front()->text());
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
    list_->addRow("A long list", [weak] {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(std::make_shared<LongListScreen>(), true);
    });
    list_->addRow("A picker", [weak] {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(std::make_shared<PickerScreen>(), true);
    });
    list_->addRow("Text fields", [weak] {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(std::make_shared<FieldsScreen>(), true);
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
