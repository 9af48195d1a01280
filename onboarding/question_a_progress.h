#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "onboarding/question_a_type.h"
#include "platform/views/button.h"
#include "platform/views/view.h"

// What every arm-b page draws at its top, question and information pages alike: Skip where the
// hidden navigation bar would be and ten segments below it, filled up to the page's own.
struct Tavrillon_QuestionAProgress {
  std::shared_ptr<views::Button> skip;
  std::vector<std::shared_ptr<views::View>> segments;

  static constexpr int kSegments = 10;

  // Adds both to `page`; Skip's tap runs `onSkip` with the button.
  static Tavrillon_QuestionAProgress add(views::View& page, Tavrillon_Question_A_Type type,
                                         std::function<void(views::Button&)> onSkip);
  void setHidden(bool hidden) const;

  static gfx::Color filledColor() { return gfx::Color::rgb255(254, 99, 89); }
};
