/*
 * Walks the user through an age wheel, a series of questions and a closing page, all on one screen
 * whose views are hidden, removed or re-laid out between steps. index says which page is showing
 * and goNext is the one place that decides the next step; both the main button and the answer
 * buttons end up there. The wheel sets actualAge and heartAge together, then each answer changes
 * heartAge alone. The closing page's button hands both numbers to a new measuring screen.
 * selectedIndex guards each step: it must not be -1 when goNext runs.
 */
#include "selftests/test_heart_age_view_controller.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "measure/add_heart_view_controller.h"
#include "measure/entry_view_controller.h"
#include "platform/system/system_sound.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "selftests/answer_button.h"
#include "selftests/test_style.h"
#include "services/upload_point.h"
#include "ui/toast.h"

using selftest_style::scaled;

namespace {

constexpr const char* kTitle = "Heart Age";
constexpr const char* kTipText = "Enter your details to get personalized recommendations";
constexpr const char* kAgeQuestion =
    "Please enter your age, which will be used as a reference for your heart results.";
constexpr const char* kCompletionText =
    "You have completed all pre-assessments. \nStart measuring your heart rate to complete this "
    "assessment.";
constexpr const char* kNextTitle = "Next";
constexpr const char* kMeasureTitle = "Measure";
constexpr const char* kPleaseSelect = "Please select";
constexpr const char* kMeasuringSource = "age";
constexpr std::uint32_t kAnswerSound = 1519;
constexpr double kToastSeconds = 2;

// A wheel title as the age it shows; `fallback` for anything else.
int ageOf(const std::string& title, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(title.data(), title.data() + title.size(), value);
  // The whole title has to be a number: "19" gives 19, while "19a", an empty title or a value too
  // large for int gives the fallback.
  return error == std::errc() && end == title.data() + title.size() ? value : fallback;
}

}  // namespace

int Tavrillon_TestHeartAgeViewController::handedOverHeartAge(int heartAge) {
  // Sums of -3 or 0 become 1; 25 stays 25.
  return std::max(heartAge, 1);
}

void Tavrillon_TestHeartAgeViewController::viewDidLoad() {
  setupUI();
}

void Tavrillon_TestHeartAgeViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // Coming back from the measuring screen makes "Measure" work again.
  measuring_ = false;
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
}

void Tavrillon_TestHeartAgeViewController::setupUI() {
  // The base class's viewDidLoad is called here and not in this class's own override, so it runs
  // before the navigation bar is looked up. Calling setupUI a second time would repeat it and add
  // a second set of views.
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized(kTitle));

  qxs_tipView = views::View::make();
  qxs_tipView->setBackgroundColor(gfx::Color::white());
  qxs_tipView->layer().setCornerRadius(scaled(14));
  qxs_tipView->setClipsToBounds(true);
  view()->addSubview(qxs_tipView);
  qxs_tipView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(30));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(370));
    make.height.equalTo(scaled(72));
  });
  auto tipIcon = views::ImageView::make(gfx::Image::named("qxs_heartage_laba"));
  qxs_tipView->addSubview(tipIcon);
  tipIcon->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(24));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(38));
    make.height.equalTo(scaled(38));
  });
  auto tipLabel = views::Label::make();
  tipLabel->setText(localized(kTipText));
  tipLabel->setFont(gfx::Font::system(scaled(15)));
  tipLabel->setTextColor(gfx::Color::rgb255(102, 102, 102));
  tipLabel->setNumberOfLines(2);
  qxs_tipView->addSubview(tipLabel);
  tipLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(70));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalToSuperview();
  });

  qxs_topicTitleLabel = views::Label::make();
  qxs_topicTitleLabel->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  qxs_topicTitleLabel->setTextColor(selftest_style::ink());
  qxs_topicTitleLabel->setTextAlignment(views::TextAlignment::center);
  qxs_topicTitleLabel->setNumberOfLines(0);
  qxs_topicTitleLabel->setText(localized(kAgeQuestion));
  view()->addSubview(qxs_topicTitleLabel);
  // No height is given: the label grows with its text, and the wheel panel and the first answer
  // button hang below its bottom edge. The closing page replaces these constraints.
  qxs_topicTitleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_tipView->bottomAnchor()).offset(scaled(24));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  uvu_pickBGView = views::View::make();
  uvu_pickBGView->setBackgroundColor(gfx::Color::white());
  uvu_pickBGView->layer().setCornerRadius(scaled(24));
  uvu_pickBGView->setClipsToBounds(true);
  view()->addSubview(uvu_pickBGView);
  uvu_pickBGView->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_topicTitleLabel->bottomAnchor()).offset(scaled(24));
    make.centerX.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(173));
  });

  qxs_ageDialstrip = picker::PickerView::make();
  qxs_ageDialstrip->setBackgroundColor(gfx::Color::white());
  qxs_ageDialstrip->layer().setCornerRadius(scaled(24));
  qxs_ageDialstrip->setClipsToBounds(true);
  qxs_ageDialstrip->setAccessibilityIdentifier("qxs_ageDialstrip");
  const auto self = weakAs<Tavrillon_TestHeartAgeViewController>().lock();
  // The picker gets weak links to the screen that owns it, so the two do not keep each other
  // alive.
  qxs_ageDialstrip->setDataSource(std::weak_ptr<picker::PickerViewDataSource>(self));
  qxs_ageDialstrip->setDelegate(std::weak_ptr<picker::PickerViewDelegate>(self));
  uvu_pickBGView->addSubview(qxs_ageDialstrip);
  qxs_ageDialstrip->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });

  dataSource.clear();
  dataSource.reserve(kOldestAge);
  // Ages start at 1 and rows at 0, so row r shows r + 1, and the last row, 149, shows 150.
  for (int age = 1; age <= kOldestAge; ++age) dataSource.push_back(std::to_string(age));
  qxs_ageDialstrip->selectRow(kInitialRow, 0, false);
  // Sets the starting ages without waiting for the wheel to report: row 18 holds "19", so a user
  // who taps "Next" straight away goes on with 19 for both.
  actualAge = heartAge = ageOf(dataSource[kInitialRow], kInitialRow);
  qxs_ageDialstrip->reloadAllComponents();

  for (const bool leading : {true, false}) {
    auto separator = views::ImageView::make(gfx::Image::named("qxs_picker_sep"));
    uvu_pickBGView->addSubview(separator);
    separator->makeConstraints([leading](views::ConstraintMaker& make) {
      make.width.equalTo(scaled(1));
      make.height.equalTo(scaled(71));
      make.centerY.equalToSuperview();
      if (leading)
        make.leading.equalToSuperview().offset(scaled(119));
      else
        make.trailing.equalToSuperview().offset(-scaled(119));
    });
  }

  qxs_mainBtn = views::Button::make(views::ButtonType::custom);
  qxs_mainBtn->setTitle(localized(kNextTitle));
  qxs_mainBtn->titleLabel()->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_mainBtn->setTitleColor(gfx::Color::white());
  qxs_mainBtn->setBackgroundImage(selftest_style::accentPixel());
  qxs_mainBtn->layer().setCornerRadius(scaled(16));
  qxs_mainBtn->setClipsToBounds(true);
  qxs_mainBtn->setAccessibilityIdentifier("qxs_mainBtn");
  // The button belongs to the screen, so a strong capture in its action would keep the screen
  // alive for good.
  const auto weak = weakAs<Tavrillon_TestHeartAgeViewController>();
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_mainBtnClick();
  });
  view()->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-scaled(179));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(354));
    make.height.equalTo(scaled(58));
  });
}

int Tavrillon_TestHeartAgeViewController::numberOfRowsInComponent(picker::PickerView&, int) {
  return static_cast<int>(dataSource.size());
}

std::optional<std::string> Tavrillon_TestHeartAgeViewController::titleForRow(picker::PickerView&,
                                                                             int row, int) {
  if (row < 0 || row >= static_cast<int>(dataSource.size())) return std::nullopt;
  return dataSource[static_cast<std::size_t>(row)];
}

std::optional<double> Tavrillon_TestHeartAgeViewController::rowHeightForComponent(
    picker::PickerView&, int) {
  return scaled(kRowHeight);
}

void Tavrillon_TestHeartAgeViewController::styleLabel(picker::PickerView&, views::Label& label, int,
                                                      int, bool highlighted) {
  Tavrillon_EntryViewController::styleEntryWheelLabel(label, highlighted);
}

void Tavrillon_TestHeartAgeViewController::didSelectRow(picker::PickerView&, int row, int) {
  ageWheelDidSelectRow(row);
}

void Tavrillon_TestHeartAgeViewController::ageWheelDidSelectRow(int row) {
  // A wheel still turning when "Next" was tapped comes to rest on a question page; the age is
  // settled by then, and taking it would drop the points of the answers given since.
  if (index != -1) return;
  if (row < 0 || row >= static_cast<int>(dataSource.size())) return;
  const std::string& title = dataSource[static_cast<std::size_t>(row)];
  std::printf("The selected item is %s\n", title.c_str());
  std::fflush(stdout);
  // Both ages are overwritten, which is right only while no points have been added, hence the page
  // check above. Row 29 sets both to 30.
  actualAge = heartAge = ageOf(title, 0);
}

void Tavrillon_TestHeartAgeViewController::goNext() {
  // On the age page this check passes because selectedIndex starts at 0. advance sets it to -1 for
  // each question, so a question page can be left only after an answer. The closing page keeps the
  // last answer's position, which lets "Measure" through.
  if (selectedIndex == -1) {
    showToast(localized(kPleaseSelect), nullptr, kToastSeconds);
    return;
  }
  // With ten questions, index -1 to 8 moves on to the next question, 9 leads to the closing page,
  // which sets index to 10, and from 10 on the measuring screen opens.
  const int count = static_cast<int>(questions(type).size());
  if (index == -1) {
    uvu_pickBGView->setHidden(true);
    advance();
  } else if (index >= 0 && index < count - 1) {
    advance();
  } else if (index == count - 1) {
    showCompletionPage();
  } else if (index >= count) {
    openMeasuringScreen();
  }
}

void Tavrillon_TestHeartAgeViewController::advance() {
  // The answer belonged to the page being left; the new page starts with none.
  selectedIndex = -1;
  ++index;
  removeAnswerButtons();
  // On question pages the answer itself turns the page, so the main button stays hidden until the
  // closing page shows it again under its new title.
  qxs_mainBtn->setHidden(true);
  const auto list = questions(type);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  qxs_topicTitleLabel->setText(localized(list[static_cast<std::size_t>(index)].text));
  addAnswerButtons();
}

void Tavrillon_TestHeartAgeViewController::showCompletionPage() {
  removeAnswerButtons();
  // A picture from an earlier call is taken off first, so there is at most one.
  if (endImg) endImg->removeFromSuperview();
  endImg = views::ImageView::make(gfx::Image::named("qxs_heartage_resulticon"));
  // The picture keeps its size where there is room; on a short screen it gives up height, so
  // that the whole text stays above Measure.
  for (auto axis : {views::LayoutAxis::horizontal, views::LayoutAxis::vertical})
    endImg->setContentCompressionResistancePriority(views::priority::low, axis);
  view()->addSubview(endImg);
  endImg->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_tipView->bottomAnchor()).offset(scaled(24));
    make.centerX.equalToSuperview();
    // Width follows height, so the picture stays square when it shrinks. Of the two height rules
    // below, the limit of 170 is firm, while the wish for exactly 170 sits one step under high
    // priority and can give way.
    make.width.equalTo(endImg->heightAnchor());
    make.height.lessThanOrEqualTo(scaled(170));
    make.height.equalTo(scaled(170)).priority(views::priority::high - 1);
  });
  qxs_topicTitleLabel->setText(localized(kCompletionText));
  // The constraints are made anew, not added to: the old top, 24 below the tip view, would
  // contradict the new one below the picture. The bottom limit is what pushes the picture to
  // shrink when the text is long.
  qxs_topicTitleLabel->remakeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(endImg->bottomAnchor()).offset(scaled(34));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.lessThanOrEqualTo(qxs_mainBtn->topAnchor()).offset(-scaled(16));
  });
  qxs_mainBtn->setTitle(localized(kMeasureTitle));
  qxs_mainBtn->setHidden(false);
  // Moves index from the last question to one past it, the value at which goNext opens the
  // measuring screen.
  index = static_cast<int>(questions(type).size());
}

void Tavrillon_TestHeartAgeViewController::openMeasuringScreen() {
  auto navigation = navigationController();
  // This comes before the tracking call, so a tap that opens nothing is not counted.
  if (measuring_ || !navigation) return;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_heart_age);
  auto measuring = std::make_shared<Tavrillon_AddHeartViewController>();
  // The record is filled before the push, so its values are there when the new screen comes up. At
  // an age of 19 with answers adding up to -20, the sum of -1 is handed over as 1, while qxs_age
  // stays 19.
  measuring->qxs_myHeartModel->qxs_heart_age = handedOverHeartAge(heartAge);
  measuring->qxs_myHeartModel->qxs_age = actualAge;
  measuring->qxs_myHeartModel->qxs_isAge = true;
  measuring->qxs_source = kMeasuringSource;
  measuring_ = true;
  navigation->pushViewController(measuring, true);
}

void Tavrillon_TestHeartAgeViewController::removeAnswerButtons() {
  for (const auto& b : buttons) b->removeFromSuperview();
  // Emptying the list matters as much as removing the views: subBtnClick accepts only buttons
  // found in it, and addAnswerButtons takes an empty list to mean that the next button is the
  // first.
  buttons.clear();
}

void Tavrillon_TestHeartAgeViewController::addAnswerButtons() {
  const auto list = questions(type);
  // index is used unchecked here; advance has made sure that it names a question before calling.
  const auto& answers = list[static_cast<std::size_t>(index)].answers;
  const auto weak = weakAs<Tavrillon_TestHeartAgeViewController>();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    auto button = views::Button::make(views::ButtonType::custom);
    // The answer's position i travels with the button, and subBtnClick gets it back from the
    // button's tag.
    selftest_answers::styleAnswerButton(*button, localized(answers[i].text), static_cast<int>(i),
                                        [weak](views::Button& sender) {
                                          if (auto screen = weak.lock())
                                            screen->subBtnClick(sender);
                                        });
    button->layer().setCornerRadius(scaled(16));
    view()->addSubview(button);
    // The answers form a chain: the first hangs below the question, each later one below the
    // button before it. The new button may therefore join the list only after it is placed, or it
    // would be set below itself.
    const std::shared_ptr<views::View> above =
        buttons.empty() ? std::shared_ptr<views::View>(qxs_topicTitleLabel) : buttons.back();
    // Placement gets the answer text as stored, whereas the button's title is the localised one.
    selftest_answers::placeAnswerButton(*button, above, buttons.empty(), answers[i].text);
    buttons.push_back(std::move(button));
  }
}

void Tavrillon_TestHeartAgeViewController::subBtnClick(views::Button& sender) {
  // Only the buttons of the page on screen answer it.
  if (std::none_of(buttons.begin(), buttons.end(),
                   [&](const auto& b) { return b.get() == &sender; }))
    return;
  const auto list = questions(type);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  const auto& answers = list[static_cast<std::size_t>(index)].answers;
  // Tags count up from kFirstButtonTag, so the button with that tag is position 0. The range check
  // below keeps any other tag from reaching the answers.
  const int position = sender.tag() - selftest_answers::kFirstButtonTag;
  if (position < 0 || position >= static_cast<int>(answers.size())) return;
  // The next page removes the tapped button, which is still sending this action.
  const auto keepSender = sender.shared_from_this();
  sys::SystemSound::play(kAnswerSound);
  // Clearing all buttons first leaves the tapped one as the only selected answer.
  for (const auto& b : buttons) b->setSelected(false);
  sender.setSelected(true);
  selectedIndex = position;
  // The points go in before the page turns. From a wheel age of 30, an answer worth -2 would leave
  // heartAge at 28 and actualAge at 30.
  heartAge += answers[static_cast<std::size_t>(position)].points;
  // This must come last: selectedIndex is set by now, so the step is allowed, and it empties the
  // button list, so a second quick tap on the same question adds no points.
  goNext();
}
