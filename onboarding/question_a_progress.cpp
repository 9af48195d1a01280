/*
 * Lays out the strip at the top of an arm-b page, Skip and the row of segments under it, and hands
 * back both so that the page can hide them together.
 */
#include "onboarding/question_a_progress.h"

#include "onboarding/guide_style.h"
#include "platform/views/layout_constraint.h"

using guide_style::scaled;

Tavrillon_QuestionAProgress Tavrillon_QuestionAProgress::add(
    views::View& page, Tavrillon_Question_A_Type type, std::function<void(views::Button&)> onSkip) {
  Tavrillon_QuestionAProgress progress;
  progress.skip = guide_style::addSkipButton(page, std::move(onSkip));

  // The 32 is two side margins of 16 and the 54 is nine gaps of 6. On a screen 402 wide at scale
  // 1, each segment is (402 - 86) / 10 = 31.6 wide, and the last one ends at 386, 16 from the
  // edge.
  const double width = (screenWidth() - scaled(32) - scaled(54)) / kSegments;
  for (int i = 0; i < kSegments; ++i) {
    auto segment = views::View::make();
    segment->layer().setCornerRadius(scaled(2));
    // Index 0 fills one segment; index 9 fills all ten, and so does index 10.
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
