#include "onboarding/question_a_progress.h"

#include "app/localization.h"
#include "onboarding/guide_style.h"
#include "platform/views/layout_constraint.h"

using guide_style::scaled;

namespace {

// Points, not scaled: the band of the navigation bar that is hidden.
constexpr double kBarContent = 44;

}  // namespace

Tavrillon_QuestionAProgress Tavrillon_QuestionAProgress::add(
    views::View& page, Tavrillon_Question_A_Type type, std::function<void(views::Button&)> onSkip) {
  Tavrillon_QuestionAProgress progress;
  progress.skip = views::Button::make(views::ButtonType::custom);
  progress.skip->setTitle(localized("Skip"));
  progress.skip->setTitleColor(gfx::Color::rgb255(169, 150, 157, 0.6));
  progress.skip->addAction(views::control_event::touchUpInside,
                           [onSkip = std::move(onSkip)](views::Control& sender) {
                             onSkip(static_cast<views::Button&>(sender));
                           });
  page.addSubview(progress.skip);
  progress.skip->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(20));
    make.top.equalToSuperview().offset(navigationBarHeight() - kBarContent);
    make.height.equalTo(kBarContent);
  });

  const double width = (screenWidth() - scaled(32) - scaled(54)) / kSegments;
  for (int i = 0; i < kSegments; ++i) {
    auto segment = views::View::make();
    segment->layer().setCornerRadius(scaled(2));
    segment->setBackgroundColor(i <= pageIndex(type) ? filledColor()
                                                     : gfx::Color::rgb255(231, 181, 180, 0.6));
    page.addSubview(segment);
    segment->makeConstraints([&](views::ConstraintMaker& make) {
      make.width.equalTo(width);
      make.height.equalTo(scaled(4));
      make.top.equalToSuperview().offset(navigationBarHeight());
      make.leading.equalToSuperview().offset(scaled(16) + (scaled(6) + width) * i);
    });
    progress.segments.push_back(std::move(segment));
  }
  return progress;
}

void Tavrillon_QuestionAProgress::setHidden(bool hidden) const {
  skip->setHidden(hidden);
  for (const auto& segment : segments) segment->setHidden(hidden);
}
