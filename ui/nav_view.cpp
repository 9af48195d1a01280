#include "ui/nav_view.h"

#include "basics/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"

namespace {
constexpr double kBarHeight = 44;
constexpr double kBackButtonSide = 48;
// A long title first shrinks to this share of its size, then is cut.
constexpr double kTitleMinimumScale = 0.6;
// Design points between the title and the bar's edge or a button at its end.
constexpr double kTitleTrailingMargin = 16;
constexpr double kTitleGapBeforeItem = 8;
}  // namespace

std::shared_ptr<Tavrillon_NavView> Tavrillon_NavView::make(const views::Rect& frame) {
  auto view = std::make_shared<Tavrillon_NavView>(frame);
  view->build();
  return view;
}

Tavrillon_NavView::Tavrillon_NavView(const views::Rect& frame) : views::View(frame) {}

// Subviews need the bar to have an owner, so they are made once it has one.
void Tavrillon_NavView::build() {
  const double scale = layoutScale();

  qxs_myNavView = views::View::make();
  qxs_myNavView->setBackgroundColor(views::Color::clear());
  addSubview(qxs_myNavView);
  qxs_myNavView->makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
    make.height.equalTo(kBarHeight);
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setTextColor(views::Color::rgb255(15, 15, 26, 1));
  qxs_titleLabel->setFont(views::Font::system(22 / scale, views::FontWeight::bold));
  qxs_titleLabel->setAdjustsFontSizeToFitWidth(true);
  qxs_titleLabel->setMinimumScaleFactor(kTitleMinimumScale);
  // Its width is the room the bar leaves, never the text's own.
  qxs_titleLabel->setContentCompressionResistancePriority(views::priority::low,
                                                          views::LayoutAxis::horizontal);
  qxs_myNavView->addSubview(qxs_titleLabel);

  qxs_myBackBtn = views::Button::make(views::ButtonType::custom);
  qxs_myBackBtn->setImage(gfx::Image::named("nav_back"));
  // It shows no text; scripts and tests find it by this name.
  qxs_myBackBtn->setAccessibilityIdentifier("qxs_myBackBtn");
  std::weak_ptr<Tavrillon_NavView> weak = std::static_pointer_cast<Tavrillon_NavView>(self());
  qxs_myBackBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto bar = weak.lock()) bar->qxs_myBackBtnClick();
  });
  qxs_myNavView->addSubview(qxs_myBackBtn);

  qxs_myBackBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(16 / scale);
    make.bottom.equalToSuperview();
    make.width.equalTo(kBackButtonSide);
    make.height.equalTo(kBackButtonSide);
  });
  // From beside the back button to the bar's far end, or to a button there (keepTitleClearOf).
  qxs_titleLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview();
    make.height.equalTo(kBarHeight);
    make.leading.equalToSuperview().offset(76 / scale);
    make.trailing.equalToSuperview()
        .offset(-kTitleTrailingMargin / scale)
        .priority(views::priority::required - 1);
  });
}

void Tavrillon_NavView::keepTitleClearOf(const std::shared_ptr<views::View>& item) {
  if (!item) return;
  qxs_titleLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.trailing.lessThanOrEqualTo(item->leadingAnchor())
        .offset(-kTitleGapBeforeItem / layoutScale());
  });
}

void Tavrillon_NavView::qxs_myBackBtnClick() {
  // The block may pop and so release this bar's screen, or install another block: run a copy.
  if (auto block = qxs_myBackBtnClickBlock) block();
}

std::shared_ptr<views::Button> Tavrillon_NavView::addQuestionButton(std::function<void()> action) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setImage(gfx::Image::named("qxs_result_question"));
  button->setAccessibilityIdentifier("qxs_rightButton");
  button->addAction(views::control_event::touchUpInside,
                    [action = std::move(action)](views::Control&) {
                      if (action) action();
                    });
  addSubview(button);
  button->makeConstraints([](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-10 / layoutScale());
    make.bottom.equalToSuperview();
    make.width.equalTo(44 / layoutScale());
    make.height.equalTo(44 / layoutScale());
  });
  keepTitleClearOf(button);
  return button;
}
