/*
 * Gives answer buttons one look and stacks them below a question. The caller styles a button, adds
 * it to the view and then places it, since its constraints refer to the superview. The tag set
 * while styling is what later tells a tap handler which answer was chosen.
 */
#include "selftests/answer_button.h"

#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_style.h"

namespace selftest_answers {

namespace {

// Plain points from the screen's edges.
constexpr double kSideInset = 16;
// Unlike the side inset, both gaps go through scaled() before use.
constexpr double kFirstGap = 48;
constexpr double kGap = 16;

}  // namespace

void styleAnswerButton(views::Button& button, const std::string& title, int position,
                       std::function<void(views::Button&)> onTap) {
  using selftest_style::scaled;
  button.setTitle(title);
  button.titleLabel()->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::semibold));
  button.titleLabel()->setNumberOfLines(0);
  button.setTitleColor(selftest_style::ink(), views::control_state::normal);
  button.setBackgroundImage(gfx::Image::named("qxs_test_item_d"), views::control_state::normal);
  button.setBackgroundImage(gfx::Image::named("qxs_test_item_s"),
                            views::control_state::highlighted);
  // Same image as for highlighted, so the look stays when a press turns into a selection.
  button.setBackgroundImage(gfx::Image::named("qxs_test_item_s"), views::control_state::selected);
  button.setClipsToBounds(true);
  button.setTag(kFirstButtonTag + position);
  button.addAction(views::control_event::touchUpInside,
                   [onTap = std::move(onTap)](views::Control& sender) {
                     // An empty onTap makes the tap do nothing. The cast holds because this action
                     // is registered on a Button only.
                     if (onTap) onTap(static_cast<views::Button&>(sender));
                   });
}

void placeAnswerButton(views::Button& button, const std::shared_ptr<views::View>& above, bool first,
                       std::string_view answer) {
  const double height = Tavrillon_DoTestViewController::answerButtonHeight(answer);
  button.makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(above->bottomAnchor())
        .offset(selftest_style::scaled(first ? kFirstGap : kGap));
    make.leading.equalToSuperview().offset(kSideInset);
    // Negative, because a trailing offset moves inwards from the right edge.
    make.trailing.equalToSuperview().offset(-kSideInset);
    make.height.equalTo(height);
  });
}

}  // namespace selftest_answers
