#include "platform/views/layout_constraint.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

namespace views {
namespace {

std::shared_ptr<View> box() {
  auto v = View::make();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  return v;
}

class ConstraintTest : public ::testing::Test {
 protected:
  std::shared_ptr<View> root = View::make({0, 0, 400, 800});
};

TEST_F(ConstraintTest, ChainOfEqualWidthsFillsTheRow) {
  auto a = box(), b = box(), c = box();
  for (auto& v : {a, b, c}) root->addSubview(v);
  LayoutConstraint::activate({
      a->leftAnchor().constraintEqualTo(root->leftAnchor(), 10),
      b->leftAnchor().constraintEqualTo(a->rightAnchor(), 8),
      c->leftAnchor().constraintEqualTo(b->rightAnchor(), 8),
      c->rightAnchor().constraintEqualTo(root->rightAnchor(), -10),
      b->widthAnchor().constraintEqualTo(a->widthAnchor()),
      c->widthAnchor().constraintEqualTo(a->widthAnchor(), 2, 0),
      a->topAnchor().constraintEqualTo(root->topAnchor(), 20),
      b->topAnchor().constraintEqualTo(a->bottomAnchor(), 4),
      c->topAnchor().constraintEqualTo(a->topAnchor()),
      a->heightAnchor().constraintEqualToConstant(30),
      b->heightAnchor().constraintEqualTo(a->heightAnchor()),
      c->heightAnchor().constraintEqualTo(a->heightAnchor()),
  });
  root->layoutIfNeeded();
  // 400 - 20 - 16 = 364 = w + w + 2w.
  EXPECT_EQ(a->frame(), (Rect{10, 20, 91, 30}));
  EXPECT_EQ(b->frame(), (Rect{109, 54, 91, 30}));
  EXPECT_EQ(c->frame(), (Rect{208, 20, 182, 30}));

  // The root grows: the chain follows at the next layout.
  root->setFrame({0, 0, 436, 800});
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame().width(), 100);
  EXPECT_EQ(c->frame().maxX(), 426);
}

TEST_F(ConstraintTest, CentringAndNesting) {
  auto card = box();
  auto badge = box();
  root->addSubview(card);
  card->addSubview(badge);
  card->makeConstraints([&](ConstraintMaker& make) {
    make.center.equalToSuperview();
    make.size.equalTo(Size{200, 100});
  });
  badge->makeConstraints([&](ConstraintMaker& make) {
    make.centerX.equalToSuperview().multipliedBy(0.5);
    make.centerY.equalToSuperview();
    make.size.equalTo(Size{20, 20});
  });
  root->layoutIfNeeded();
  EXPECT_EQ(card->frame(), (Rect{100, 350, 200, 100}));
  // centerX = 0.5 * the card's centre, in the card's own frame space.
  EXPECT_EQ(badge->frame(), (Rect{40, 40, 20, 20}));
}

TEST_F(ConstraintTest, InequalitiesYieldToHigherPriorities) {
  auto v = box();
  root->addSubview(v);
  auto wish = v->widthAnchor().constraintEqualToConstant(300);
  wish->setPriority(priority::high);
  auto cap = v->widthAnchor().constraintLessThanOrEqualToConstant(200);
  auto floor = v->widthAnchor().constraintGreaterThanOrEqualToConstant(50);
  floor->setPriority(priority::low);
  LayoutConstraint::activate({wish, cap, floor,
                              v->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              v->topAnchor().constraintEqualTo(root->topAnchor()),
                              v->heightAnchor().constraintEqualToConstant(10)});
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 200);  // the required cap wins over the wish
  cap->setConstant(400);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 300);
  wish->setPriority(priority::low - 1);  // now below the floor, which it still satisfies
  wish->setConstant(20);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 50);
  floor->setActive(false);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 20);
}

TEST_F(ConstraintTest, IntrinsicSizesHugAndResistCompression) {
  auto title = Label::make();
  auto value = Label::make();
  title->setText("Heart rate");
  value->setText("72 BPM");
  for (auto& l : {title, value}) {
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(l);
  }
  title->setContentHuggingPriority(priority::low + 1, LayoutAxis::horizontal);
  title->makeConstraints([&](ConstraintMaker& make) {
    make.left.equalToSuperview().offset(16);
    make.top.equalToSuperview().offset(16);
  });
  value->makeConstraints([&](ConstraintMaker& make) {
    make.left.equalTo(title->rightAnchor()).offset(8);
    make.right.equalToSuperview().offset(-16);
    make.firstBaseline.equalTo(title->firstBaselineAnchor());
  });
  root->layoutIfNeeded();
  Size titleSize = title->intrinsicContentSize();
  // The title hugs harder, so the value label takes the spare width.
  EXPECT_NEAR(title->frame().width(), titleSize.width, 1e-9);
  EXPECT_NEAR(title->frame().height(), titleSize.height, 1e-9);
  EXPECT_EQ(value->frame().maxX(), 384);
  EXPECT_NEAR(value->frame().x(), 16 + titleSize.width + 8, 1e-9);
  EXPECT_NEAR(value->frame().height(), value->intrinsicContentSize().height, 1e-9);
  EXPECT_NEAR(value->frame().y(), title->frame().y(), 1e-9);  // same font: same baseline

  // Too narrow for both: the one that resists compression less gives way.
  value->setContentCompressionResistancePriority(priority::high + 1, LayoutAxis::horizontal);
  root->setFrame({0, 0, 16 + titleSize.width / 2 + 8 + 60 + 16, 800});
  root->layoutIfNeeded();
  EXPECT_NEAR(value->frame().width(), value->intrinsicContentSize().width, 1e-9);
  EXPECT_LT(title->frame().width(), titleSize.width);

  // A longer text grows the intrinsic size at the next layout.
  root->setFrame({0, 0, 400, 800});
  title->setText("Heart rate variability");
  root->layoutIfNeeded();
  EXPECT_NEAR(title->frame().width(), title->intrinsicContentSize().width, 1e-9);
  EXPECT_GT(title->frame().width(), titleSize.width);
}

TEST_F(ConstraintTest, RemakeReplacesWhatTheBuilderMade) {
  auto icon = box();
  root->addSubview(icon);
  icon->makeConstraints([&](ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-56);
    make.centerX.equalToSuperview();
    make.size.equalTo(Size{24, 24});
  });
  root->layoutIfNeeded();
  EXPECT_EQ(icon->frame(), (Rect{188, 720, 24, 24}));
  EXPECT_EQ(icon->madeConstraints().size(), 4u);
  icon->remakeConstraints([&](ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-52);
    make.centerX.equalToSuperview();
    make.size.equalTo(Size{48, 48});
  });
  root->layoutIfNeeded();
  EXPECT_EQ(icon->frame(), (Rect{176, 700, 48, 48}));
  EXPECT_EQ(icon->madeConstraints().size(), 4u);
  icon->updateConstraints(
      [&](ConstraintMaker& make) { make.bottom.equalToSuperview().offset(-100); });
  root->layoutIfNeeded();
  EXPECT_EQ(icon->frame().maxY(), 700);
  EXPECT_EQ(icon->madeConstraints().size(), 4u);
}

TEST_F(ConstraintTest, BuilderEdgesInsetsAndOffsets) {
  auto panel = box();
  auto below = box();
  root->addSubview(panel);
  root->addSubview(below);
  panel->makeConstraints([&](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(100);
    make.horizontalEdges.equalToSuperview().inset(16);
    make.height.equalTo(root->heightAnchor()).multipliedBy(0.25);
  });
  below->makeConstraints([&](ConstraintMaker& make) {
    make.top.equalTo(panel->bottomAnchor()).offset(12);
    make.horizontalEdges.equalTo(panel);
    make.bottom.lessThanOrEqualToSuperview().inset(20);
    make.height.equalTo(1000).priority(priority::low);
  });
  root->layoutIfNeeded();
  EXPECT_EQ(panel->frame(), (Rect{16, 100, 368, 200}));
  EXPECT_EQ(below->frame(), (Rect{16, 312, 368, 468}));
}

TEST_F(ConstraintTest, UnsatisfiableSetIsLoggedAndBrokenNotFatal) {
  core::LogCapture log;
  auto v = box();
  root->addSubview(v);
  auto first = v->widthAnchor().constraintEqualToConstant(100);
  auto clash = v->widthAnchor().constraintEqualToConstant(200);
  LayoutConstraint::activate({first, clash, v->heightAnchor().constraintEqualToConstant(10),
                              v->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              v->topAnchor().constraintEqualTo(root->topAnchor())});
  root->layoutIfNeeded();
  EXPECT_TRUE(log.contains("Unable to simultaneously satisfy constraints"));
  EXPECT_TRUE(clash->isActive());
  EXPECT_TRUE(clash->isBroken());
  EXPECT_FALSE(first->isBroken());
  EXPECT_EQ(v->frame().width(), 100);
  first->setActive(false);  // the broken one takes over once nothing contradicts it
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 200);
}

TEST_F(ConstraintTest, SafeAreaGuideAndDeactivationOnRemoval) {
  root->setSafeAreaInsets({47, 0, 34, 0});
  auto header = box();
  root->addSubview(header);
  header->makeConstraints([&](ConstraintMaker& make) {
    make.top.equalTo(root->safeAreaLayoutGuide()->topAnchor());
    make.horizontalEdges.equalToSuperview();
    make.height.equalTo(44);
  });
  root->layoutIfNeeded();
  EXPECT_EQ(header->frame(), (Rect{0, 47, 400, 44}));
  std::vector<std::shared_ptr<LayoutConstraint>> held = header->madeConstraints();
  header->removeFromSuperview();
  // Those that reach outside the removed view go; its own height stays.
  for (const auto& c : held) EXPECT_EQ(c->isActive(), c->secondItem() == nullptr) << c->describe();
}

TEST_F(ConstraintTest, ConstraintsAnimateInsideAnimationBlocksAtLayout) {
  auto v = box();
  root->addSubview(v);
  auto left = v->leftAnchor().constraintEqualTo(root->leftAnchor(), 0);
  LayoutConstraint::activate({left, v->topAnchor().constraintEqualTo(root->topAnchor()),
                              v->widthAnchor().constraintEqualToConstant(10),
                              v->heightAnchor().constraintEqualToConstant(10)});
  root->layoutIfNeeded();
  left->setConstant(100);
  EXPECT_EQ(v->frame().x(), 0);  // not before the layout pass
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().x(), 100);
}

}  // namespace
}  // namespace views
