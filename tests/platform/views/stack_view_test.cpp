#include "platform/views/stack_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/views/label.h"
#include "platform/views/view.h"

namespace views {
namespace {

// A view of a fixed size that the stack may move but not resize along its own constraints.
std::shared_ptr<View> block(double width, double height) {
  auto v = View::make();
  v->makeConstraints([&](ConstraintMaker& make) {
    make.width.equalTo(width);
    make.height.equalTo(height);
  });
  return v;
}

class StackViewTest : public ::testing::Test {
 protected:
  // A stack arranged by `setUp` and then placed at (10, 20) in a 400 x 800 root, sized only
  // where the test says.
  std::shared_ptr<StackView> place(std::vector<std::shared_ptr<View>> arranged,
                                   std::optional<Size> size,
                                   const std::function<void(StackView&)>& setUp = nullptr,
                                   const StackView::Arrangement& arrangement = {
                                       LayoutAxis::horizontal, 0, StackView::Alignment::fill,
                                       StackView::Distribution::fill}) {
    auto stack = StackView::make(std::move(arranged), arrangement);
    if (setUp) setUp(*stack);
    root->addSubview(stack);
    stack->makeConstraints([&](ConstraintMaker& make) {
      make.left.equalToSuperview().offset(10);
      make.top.equalToSuperview().offset(20);
      if (size) make.size.equalTo(*size);
    });
    return stack;
  }
  std::vector<Rect> frames(const StackView& stack) {
    root->layoutIfNeeded();
    std::vector<Rect> out;
    for (const auto& v : stack.arrangedSubviews()) out.push_back(v->frame());
    return out;
  }

  std::shared_ptr<View> root = View::make({0, 0, 400, 800});
};

TEST_F(StackViewTest, FillEquallySplitsTheLengthAfterTheSpacing) {
  struct Case {
    LayoutAxis axis;
    StackView::Alignment alignment;
    std::vector<Rect> expected;
  };
  // 300 x 26 less two gaps of 6 leaves three items of 96.
  const Case cases[] = {
      {LayoutAxis::horizontal,
       StackView::Alignment::fill,
       {{0, 0, 96, 26}, {102, 0, 96, 26}, {204, 0, 96, 26}}},
      {LayoutAxis::vertical,
       StackView::Alignment::fill,
       {{0, 0, 26, 96}, {0, 102, 26, 96}, {0, 204, 26, 96}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    root = View::make({0, 0, 400, 800});
    const Size size = c.axis == LayoutAxis::horizontal ? Size{300, 26} : Size{26, 300};
    auto stack = place({View::make(), View::make(), View::make()}, size, [&](StackView& s) {
      s.setAxis(c.axis);
      s.setSpacing(6);
      s.setAlignment(c.alignment);
      s.setDistribution(StackView::Distribution::fillEqually);
    });
    EXPECT_EQ(frames(*stack), c.expected);
  }
}

TEST_F(StackViewTest, CentreAlignmentCentresAcrossTheAxis) {
  // Views with a height of their own, which fill alignment could not hold.
  auto withHeight = [](double height) {
    auto v = View::make();
    v->makeConstraints([&](ConstraintMaker& make) { make.height.equalTo(height); });
    return v;
  };
  auto stack = place({withHeight(10), withHeight(20)}, Size{300, 26}, nullptr,
                     {.alignment = StackView::Alignment::center,
                      .distribution = StackView::Distribution::fillEqually});
  EXPECT_EQ(frames(*stack), (std::vector<Rect>{{0, 8, 150, 10}, {150, 3, 150, 20}}));
}

TEST_F(StackViewTest, FillKeepsOwnLengthsAndAnUnsizedStackWrapsThem) {
  auto a = block(40, 10), b = block(30, 20);
  auto stack = place({a, b}, std::nullopt, nullptr,
                     {.spacing = 5, .alignment = StackView::Alignment::center});
  EXPECT_EQ(frames(*stack), (std::vector<Rect>{{0, 5, 40, 10}, {45, 0, 30, 20}}));
  EXPECT_EQ(stack->frame(), (Rect{10, 20, 75, 20}));

  // A vertical stack of labels, filled across: as high as their lines and the gap, as wide as
  // the widest.
  root = View::make({0, 0, 400, 800});
  auto shortLabel = Label::make(), longLabel = Label::make();
  shortLabel->setText("Older");
  longLabel->setText("Younger than most");
  auto column = place({shortLabel, longLabel}, std::nullopt, [](StackView& s) {
    s.setAxis(LayoutAxis::vertical);
    s.setSpacing(4);
  });
  const auto f = frames(*column);
  const Size line = longLabel->intrinsicContentSize();
  EXPECT_DOUBLE_EQ(column->frame().width(), line.width);
  EXPECT_DOUBLE_EQ(column->frame().height(), 2 * line.height + 4);
  EXPECT_DOUBLE_EQ(f[0].width(), line.width);
  EXPECT_DOUBLE_EQ(f[1].minY(), line.height + 4);
}

TEST_F(StackViewTest, ViewsLeavingTheStackCloseTheGap) {
  auto a = block(40, 10), b = block(30, 10), c = block(20, 10);
  auto stack = place({a, b, c}, std::nullopt, [](StackView& s) { s.setSpacing(5); });
  root->layoutIfNeeded();
  EXPECT_EQ(c->frame().minX(), 80);

  // No longer arranged, but still shown where it was.
  stack->removeArrangedSubview(b.get());
  EXPECT_EQ(b->superview(), stack);
  EXPECT_EQ(frames(*stack), (std::vector<Rect>{{0, 0, 40, 10}, {45, 0, 20, 10}}));

  // Taken out of the view tree altogether.
  a->removeFromSuperview();
  ASSERT_EQ(stack->arrangedSubviews().size(), 1u);
  EXPECT_EQ(frames(*stack), (std::vector<Rect>{{0, 0, 20, 10}}));
  EXPECT_EQ(stack->frame().width(), 20);

  // Inserted again at the front, once only.
  stack->insertArrangedSubview(a, 0);
  stack->insertArrangedSubview(a, 0);
  EXPECT_EQ(frames(*stack), (std::vector<Rect>{{0, 0, 40, 10}, {45, 0, 20, 10}}));
}

}  // namespace
}  // namespace views
