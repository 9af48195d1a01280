#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/views/button.h"

// What the questionnaire runner and the heart-age test share of their answer buttons.
namespace selftest_answers {

// Answer i of a question carries the tag kFirstButtonTag + i.
inline constexpr int kFirstButtonTag = 10;

// The look of answer `position`: the title semibold 16 in ink on as many lines as it needs, the
// plain answer background and the chosen one while highlighted or selected, clipped, its tag;
// a tap hands the button to `onTap`.
void styleAnswerButton(views::Button& button, const std::string& title, int position,
                       std::function<void(views::Button&)> onTap);

// Places an answer button already in the screen's view: the first 48 below the question, each
// further one 16 below the one before, 16 points in from the screen's edges, as high as
// `answer` needs.
void placeAnswerButton(views::Button& button, const std::shared_ptr<views::View>& above, bool first,
                       std::string_view answer);

}  // namespace selftest_answers
