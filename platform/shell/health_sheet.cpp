/*
 * Asks for access to health data in a window of its own and turns the switches into an answer,
 * unless a scripted choice was left beforehand to answer instead. `HealthSheet` registers a
 * presenter that hands each request to `show`, which uses up the kept choice or puts up a
 * `SheetController`. The controller's buttons, scripted choices and dismissals end in `finish`,
 * which closes the sheet and then answers, once. The presenter and the close callback hold the
 * shared state weakly, so neither keeps it alive after `HealthSheet` is gone.
 */
#include "platform/shell/health_sheet.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/dispatch_queue.h"
#include "platform/healthstore/access_sheet.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"

namespace shell::detail {

namespace {

using views::Color;

constexpr double kBarHeight = 56;
constexpr double kRowHeight = 48;
constexpr double kMargin = 20;

const Color kGroupedBackground = Color::rgb255(242, 242, 247);
const Color kSecondaryText = Color::rgb255(108, 108, 112);
const Color kSeparator = Color::rgb255(216, 216, 220);

// What the sheet calls each type.
std::string displayName(const std::string& identifier) {
  struct Entry {
    const char* type;
    const char* name;
  };
  static constexpr Entry kEntries[] = {
      {healthstore::kHeartRate, "Heart Rate"},
      {healthstore::kBloodPressureSystolic, "Systolic Blood Pressure"},
      {healthstore::kBloodPressureDiastolic, "Diastolic Blood Pressure"},
      {healthstore::kBloodGlucose, "Blood Glucose"},
      {healthstore::kHeartRateVariabilitySDNN, "Heart Rate Variability"},
      {healthstore::kStepCount, "Steps"},
      {healthstore::kActiveEnergyBurned, "Active Energy"},
      {healthstore::kSleepAnalysis, "Sleep"},
  };
  for (const Entry& e : kEntries) {
    if (identifier == e.type) return e.name;
  }
  // A type without an entry is shown by its raw identifier, so the row is never left blank.
  return identifier;
}

// One row of the list: a tap anywhere on it works as a tap on its switch (when it has one).
class SheetRow : public views::Control {
 public:
  const char* className() const override { return "HealthSheetRow"; }
  void setHighlighted(bool highlighted) override {
    views::Control::setHighlighted(highlighted);
    setBackgroundColor(highlighted ? Color::rgb255(229, 229, 234) : Color::white());
  }
};

// The sheet's screen: a bar with its two buttons, then the list, which scrolls when it is longer
// than the screen.
class SheetController : public views::ViewController {
 public:
  SheetController(healthstore::AccessRequest request,
                  std::function<void(std::optional<healthstore::AccessAnswer>)> answer)
      : request_(std::move(request)), answer_(std::move(answer)) {}

  // Builds the views without frames; `viewDidLayoutSubviews` places them. `bar_` and `list_` must
  // exist before `barButton`, `row` and `addSection` run, as those add their views to them.
  void viewDidLoad() override {
    view()->setBackgroundColor(kGroupedBackground);
    bar_ = views::View::make();
    bar_->setBackgroundColor(kGroupedBackground);
    view()->addSubview(bar_);
    title_ =
        label("Health Access", gfx::Font::system(17, gfx::FontWeight::semibold), Color::black());
    title_->setTextAlignment(gfx::TextAlignment::center);
    bar_->addSubview(title_);
    deny_ = barButton("Don't Allow", gfx::FontWeight::regular, [this] { finishDenied(); });
    allow_ = barButton("Allow", gfx::FontWeight::semibold, [this] { finishAllowed(); });

    list_ = views::ScrollView::make();
    list_->setBackgroundColor(kGroupedBackground);
    view()->addSubview(list_);
    // A request without an application name shows the bundle identifier instead.
    name_ = label(
        request_.applicationName.empty() ? request_.bundleIdentifier : request_.applicationName,
        gfx::Font::bold(30), Color::black());
    list_->addSubview(name_);
    note_ = label("wants to use your health data. Choose what it may write and read.",
                  gfx::Font::system(15), kSecondaryText);
    note_->setNumberOfLines(0);
    list_->addSubview(note_);

    // Decided at the tap from the switches as they are: with one still off, all go on; with all
    // on, all go off. The row has no switch and no identifier of its own.
    auto all = row("", [this] { turnAll(!allOn()); });
    turnAll_ = label("Turn On All", gfx::Font::system(17), Color::systemBlue());
    all->addSubview(turnAll_);
    turnAllRow_ = all;
    // The prefixes keep the row and switch identifiers apart when one type is asked for in both
    // lists.
    addSection("Write", request_.share, "write:", writes_);
    addSection("Read", request_.read, "read:", reads_);
  }

  // Stacks the list from the top with `y` as the running offset in the list's own coordinates;
  // what `y` reaches at the end becomes the content height.
  void viewDidLayoutSubviews() override {
    const gfx::Rect b = view()->bounds();
    const double top = view()->safeAreaInsets().top;
    const double w = b.size.width;
    // The bar covers the top safe area as well: an inset of 47 makes it 103 high, and the list
    // starts at 103.
    bar_->setFrame({0, 0, w, top + kBarHeight});
    // Equal margins of 110 keep the title centred though the buttons differ in width: at a width
    // of 390 it runs from 110 to 280.
    title_->setFrame({110, top, w - 220, kBarHeight});
    deny_->setFrame({8, top, 110, kBarHeight});
    allow_->setFrame({w - 98, top, 90, kBarHeight});
    list_->setFrame({0, top + kBarHeight, w, b.size.height - top - kBarHeight});

    double y = 12;
    name_->setFrame({kMargin, y, w - 2 * kMargin, 38});
    y += 42;
    note_->setPreferredMaxLayoutWidth(w - 2 * kMargin);
    // The note wraps, so its height depends on the width and is measured at each layout. A height
    // of 36 puts the first row at 54 + 36 + 24 = 114.
    const double noteHeight = note_->sizeThatFits({w - 2 * kMargin, 1000}).height;
    note_->setFrame({kMargin, y, w - 2 * kMargin, noteHeight});
    y += noteHeight + 24;
    // This row is a group by itself, so it counts as the last one and its line is hidden.
    layoutRow(*turnAllRow_, y, w, true);
    turnAll_->setFrame({kMargin, 0, w - 2 * kMargin, kRowHeight});
    y += kRowHeight;
    for (auto& section : sections_) {
      y += 20;
      section.header->setFrame({kMargin, y, w - 2 * kMargin, 28});
      y += 30;
      for (auto& r : section.rows) {
        // Compares addresses, which works because `r` refers to the element in the vector and is
        // not a copy.
        layoutRow(*r.row, y, w, &r == &section.rows.back());
        r.name->setFrame({kMargin, 0, w - 2 * kMargin - 60, kRowHeight});
        // Centres the 51 by 31 switch in the row, 8.5 from the top. At a width of 390 it starts at
        // 323, clear of the name, which ends at 310.
        r.toggle->setFrame({w - 16 - 51, (kRowHeight - 31) / 2, 51, 31});
        y += kRowHeight;
      }
    }
    // The bottom inset is added so that the last row can be scrolled clear of it.
    list_->setContentSize({w, y + 24 + view()->safeAreaInsets().bottom});
  }

  // A script's choice: the switches as it says, then Allow; or the sheet dismissed.
  void choose(const HealthSheetChoice& choice) {
    using Kind = HealthSheetChoice::Kind;
    // A dismissal answers with no value, which differs from a denial: that is an answer with both
    // sets empty.
    if (choice.kind == Kind::dismiss) return finish(std::nullopt);
    for (auto* list : {&writes_, &reads_}) {
      for (auto& [type, toggle] : *list) {
        const auto& named = list == &writes_ ? choice.named.write : choice.named.read;
        // Sets each switch either way, so what was tapped before does not carry over. A kind other
        // than all or named leaves them all off, and the Allow below then grants nothing.
        toggle->setOn(choice.kind == Kind::all ||
                      (choice.kind == Kind::named && named.count(type) > 0));
      }
    }
    refreshTurnAll();
    finishAllowed();
  }

  void dismissSheet() { finish(std::nullopt); }

 private:
  struct Row {
    std::shared_ptr<SheetRow> row;
    std::shared_ptr<views::Label> name;
    std::shared_ptr<views::Switch> toggle;
  };
  struct Section {
    std::shared_ptr<views::Label> header;
    std::vector<Row> rows;
  };
  using Toggles = std::vector<std::pair<std::string, std::shared_ptr<views::Switch>>>;

  std::shared_ptr<views::Label> label(const std::string& text, const gfx::Font& font,
                                      const Color& color) {
    auto l = views::Label::make();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    return l;
  }

  std::shared_ptr<views::Button> barButton(const std::string& title, gfx::FontWeight weight,
                                           std::function<void()> action) {
    auto b = views::Button::make();
    b->setTitle(title);
    b->setTitleColor(Color::systemBlue());
    b->titleLabel()->setFont(gfx::Font::system(17, weight));
    // Tells the buttons apart by title: text other than exactly "Allow" gets the deny identifier.
    b->setAccessibilityIdentifier(title == "Allow" ? "health-allow" : "health-deny");
    b->addAction(views::control_event::touchUpInside,
                 [action = std::move(action)](views::Control&) { action(); });
    bar_->addSubview(b);
    return b;
  }

  std::shared_ptr<SheetRow> row(const std::string& identifier, std::function<void()> tapped) {
    auto r = std::make_shared<SheetRow>();
    r->setBackgroundColor(Color::white());
    if (!identifier.empty()) r->setAccessibilityIdentifier(identifier);
    r->addAction(views::control_event::touchUpInside,
                 [tapped = std::move(tapped)](views::Control&) { tapped(); });
    auto line = views::View::make();
    line->setBackgroundColor(kSeparator);
    r->addSubview(line);
    // Pairs the line with its row, so that `layoutRow` can find it from the row alone.
    separators_.emplace_back(r, line);
    list_->addSubview(r);
    return r;
  }

  // The last row of a group has no line under it.
  void layoutRow(views::View& r, double y, double w, bool last) {
    r.setFrame({0, y, w, kRowHeight});
    // The row is matched by identity, not by position in the list.
    for (auto& [owner, line] : separators_) {
      if (owner.get() != &r) continue;
      // Starts at the margin and runs to the right edge, inside the row's last half point (47.5 to
      // 48).
      line->setFrame({kMargin, kRowHeight - 0.5, w - kMargin, 0.5});
      line->setHidden(last);
    }
  }

  void addSection(const std::string& title, const std::vector<healthstore::SampleType>& types,
                  const std::string& prefix, Toggles& toggles) {
    // No types means no header either, so an empty group takes no space in the layout.
    if (types.empty()) return;
    Section section;
    section.header = label(title, gfx::Font::system(15, gfx::FontWeight::semibold), kSecondaryText);
    list_->addSubview(section.header);
    for (const auto& type : types) {
      const std::string& id = type.identifier();
      auto toggle = views::Switch::make();
      // Weak, so that the row's callback does not own the switch it flips.
      std::weak_ptr<views::Switch> weak = toggle;
      auto r = row(prefix + healthstore::accessTypeName(id), [this, weak] {
        if (auto t = weak.lock()) {
          t->setOn(!t->isOn(), true);
          refreshTurnAll();
        }
      });
      toggle->setAccessibilityIdentifier("switch-" + prefix + healthstore::accessTypeName(id));
      // Covers a change made on the switch itself; the row's own callback above refreshes the
      // label for a tap elsewhere on the row.
      toggle->addAction(views::control_event::valueChanged,
                        [this](views::Control&) { refreshTurnAll(); });
      auto name = label(displayName(id), gfx::Font::system(17), Color::black());
      r->addSubview(name);
      r->addSubview(toggle);
      // Stored under the bare identifier, without the prefix, because `choose` looks it up and
      // `finishAllowed` puts it in the answer.
      toggles.emplace_back(id, toggle);
      section.rows.push_back({r, name, toggle});
    }
    sections_.push_back(std::move(section));
  }

  // Write and read switches count together, and a single one that is off makes this false. With no
  // switches it is true.
  bool allOn() const {
    for (const auto* list : {&writes_, &reads_}) {
      for (const auto& [type, toggle] : *list) {
        if (!toggle->isOn()) return false;
      }
    }
    return true;
  }

  void turnAll(bool on) {
    for (auto* list : {&writes_, &reads_}) {
      for (auto& [type, toggle] : *list) toggle->setOn(on, true);
    }
    refreshTurnAll();
  }

  // The label names what the next tap will do, not the present state, so it has to be refreshed
  // after any change to a switch.
  void refreshTurnAll() { turnAll_->setText(allOn() ? "Turn Off All" : "Turn On All"); }

  // Only types whose switch is on go into the answer; a denied type shows by its absence from the
  // set.
  void finishAllowed() {
    healthstore::AccessAnswer answer;
    for (const auto& [type, toggle] : writes_) {
      if (toggle->isOn()) answer.share.insert(type);
    }
    for (const auto& [type, toggle] : reads_) {
      if (toggle->isOn()) answer.read.insert(type);
    }
    finish(answer);
  }
  // Every type shown denied.
  void finishDenied() { finish(healthstore::AccessAnswer{}); }

  void finish(std::optional<healthstore::AccessAnswer> answer) {
    // Taking the callback out first makes the answer a one-time thing: a second call, even one
    // made from within `onClose` or the callback, finds it empty and does nothing.
    if (auto a = std::exchange(answer_, nullptr)) {
      // Closes before answering, so a new request made from the callback finds no sheet up and can
      // show its own.
      if (onClose) onClose();
      a(std::move(answer));
    }
  }

 public:
  // Set by `show`, and run by `finish` just before the answer is given.
  std::function<void()> onClose;

 private:
  healthstore::AccessRequest request_;
  std::function<void(std::optional<healthstore::AccessAnswer>)> answer_;
  std::shared_ptr<views::View> bar_;
  std::shared_ptr<views::Label> title_;
  std::shared_ptr<views::Button> deny_;
  std::shared_ptr<views::Button> allow_;
  std::shared_ptr<views::ScrollView> list_;
  std::shared_ptr<views::Label> name_;
  std::shared_ptr<views::Label> note_;
  std::shared_ptr<SheetRow> turnAllRow_;
  std::shared_ptr<views::Label> turnAll_;
  std::vector<Section> sections_;
  std::vector<std::pair<std::shared_ptr<views::View>, std::shared_ptr<views::View>>> separators_;
  // Type identifiers with their switches, in the order of the request. `writes_` and `reads_` stay
  // separate because one type may be allowed in one and denied in the other.
  Toggles writes_;
  Toggles reads_;
};

// The answer a choice gives a request without showing it.
healthstore::AccessAnswer answerFor(const HealthSheetChoice& choice,
                                    const healthstore::AccessRequest& request) {
  using Kind = HealthSheetChoice::Kind;
  if (choice.kind == Kind::all) return healthstore::AccessAnswer::allowAll(request);
  healthstore::AccessAnswer answer;
  // A denial ends here with both sets empty. `show` handles a dismissal before calling this, since
  // an empty answer could not express it.
  if (choice.kind != Kind::named) return answer;
  // Walks the request, not the choice, so a named type that was not asked for is dropped: a
  // request to write steps, met by a choice naming steps and sleep, gets steps alone.
  for (const auto& t : request.share) {
    if (choice.named.write.count(t.identifier())) answer.share.insert(t.identifier());
  }
  for (const auto& t : request.read) {
    if (choice.named.read.count(t.identifier())) answer.read.insert(t.identifier());
  }
  return answer;
}

}  // namespace

// `window` and `sheet` are set together in `show` and cleared together on closing; a non-null
// `sheet` means one is up. `kept` holds a choice made with no sheet up, for the next request.
struct HealthSheet::State {
  std::shared_ptr<views::Window> window;
  std::shared_ptr<SheetController> sheet;
  std::optional<HealthSheetChoice> kept;
};

namespace {

// Clears the state without answering, so a pending request has to be dismissed before this is
// called.
void close(HealthSheet::State& state) {
  if (state.window) state.window->setHidden(true);
  state.window.reset();
  state.sheet.reset();
}

void show(const std::shared_ptr<HealthSheet::State>& state,
          const healthstore::AccessRequest& request,
          std::function<void(std::optional<healthstore::AccessAnswer>)> answer) {
  if (state->kept) {
    // Emptied before the answer goes out, so the choice serves one request only, and another made
    // from within the answer does not meet it again.
    const HealthSheetChoice choice = *std::exchange(state->kept, std::nullopt);
    if (choice.kind == HealthSheetChoice::Kind::dismiss) return answer(std::nullopt);
    return answer(answerFor(choice, request));
  }
  // A sheet still up (one request at a time reaches the presenter) goes as dismissed.
  if (state->sheet) state->sheet->dismissSheet();
  state->sheet = std::make_shared<SheetController>(request, std::move(answer));
  // The state owns the sheet and the sheet owns `onClose`; a strong reference here would close the
  // circle and keep all of them alive.
  std::weak_ptr<HealthSheet::State> weak = state;
  state->sheet->onClose = [weak] {
    auto s = weak.lock();
    if (!s) return;
    // Both are taken out of the state first, so `isUp` is already false when the answer runs. The
    // locals keep the objects alive until the queued block lets go of them.
    auto window = std::exchange(s->window, nullptr);
    auto sheet = std::exchange(s->sheet, nullptr);
    if (window) window->setHidden(true);
    // Let go on the next turn of the loop: the tap that closed the sheet is still being handled
    // by its views.
    core::DispatchQueue::main()->async([window, sheet] {});
  };
  state->window = views::Window::make();
  state->window->setWindowLevel(HealthSheet::kWindowLevel);
  state->window->setRootViewController(state->sheet);
  state->window->setHidden(false);
}

}  // namespace

HealthSheet::HealthSheet() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  healthstore::setSheetPresenter(
      [weak](const healthstore::AccessRequest& request,
             std::function<void(std::optional<healthstore::AccessAnswer>)> answer) {
        if (auto state = weak.lock()) {
          show(state, request, std::move(answer));
        } else {
          // With the state gone the request is still answered, as dismissed, so that the caller is
          // not left waiting.
          answer(std::nullopt);
        }
      });
}

HealthSheet::~HealthSheet() {
  // Unregistered before the dismissal, so a request made from within the dismissed one's answer
  // does not come back to a sheet being destroyed.
  healthstore::setSheetPresenter(nullptr);
  if (state_->sheet) state_->sheet->dismissSheet();
  close(*state_);
}

bool HealthSheet::isUp() const {
  return state_->sheet != nullptr;
}

// With a sheet up the choice answers it at once. Otherwise it waits for the next request, and a
// later choice replaces one still waiting.
void HealthSheet::choose(const HealthSheetChoice& choice) {
  if (!state_->sheet) {
    state_->kept = choice;
    return;
  }
  // A reference of its own, because closing clears `state_->sheet` while the controller's method
  // is still running.
  auto sheet = state_->sheet;
  sheet->choose(choice);
}

// Unlike `choose`, leaves nothing behind for a later request when no sheet is up; it just returns
// false.
bool HealthSheet::dismiss() {
  if (!state_->sheet) return false;
  auto sheet = state_->sheet;
  sheet->dismissSheet();
  return true;
}

}  // namespace shell::detail
