#include "platform/views/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"

namespace views {
namespace {

TEST(LayerGeometryTest, FrameFollowsPositionAnchorAndTransform) {
  auto layer = Layer::make();
  layer->setFrame({10, 20, 100, 50});
  EXPECT_EQ(layer->position(), (Point{60, 45}));
  EXPECT_EQ(layer->bounds(), (Rect{0, 0, 100, 50}));
  layer->setAnchorPoint({0, 0});
  EXPECT_EQ(layer->frame(), (Rect{60, 45, 100, 50}));  // the position stays, the frame moves
  layer->setTransform(AffineTransform::scale(2, 2));
  EXPECT_EQ(layer->frame(), (Rect{60, 45, 200, 100}));  // scaled about the anchor
  layer->setBounds({5, 5, 100, 50});
  EXPECT_EQ(layer->frame(), (Rect{60, 45, 200, 100}));  // the bounds origin moves content only
}

TEST(LayerGeometryTest, ConvertsPointsThroughBoundsOriginsAndTransforms) {
  auto root = Layer::make();
  root->setFrame({0, 0, 400, 400});
  auto scroller = Layer::make();
  scroller->setFrame({50, 50, 100, 100});
  scroller->setBounds({0, 30, 100, 100});  // scrolled down by 30
  auto item = Layer::make();
  item->setFrame({10, 40, 20, 20});
  root->addSublayer(scroller);
  scroller->addSublayer(item);
  EXPECT_EQ(item->convertPoint({0, 0}, root.get()), (Point{60, 60}));
  EXPECT_EQ(root->convertPoint({60, 60}, item.get()), (Point{0, 0}));
  scroller->setTransform(AffineTransform::rotation(std::numbers::pi));
  Point p = item->convertPoint({0, 0}, root.get());
  EXPECT_NEAR(p.x, 140, 1e-9);
  EXPECT_NEAR(p.y, 140, 1e-9);
}

TEST(LayerTreeTest, InsertMoveAndRemoveSublayers) {
  auto parent = Layer::make();
  auto a = Layer::make(), b = Layer::make(), c = Layer::make();
  parent->addSublayer(a);
  parent->addSublayer(b);
  parent->insertSublayer(c, 0);
  EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
  parent->insertSublayerAbove(c, b.get());
  EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, b, c}));
  auto other = Layer::make();
  other->addSublayer(a);  // moving takes it away from its old parent
  EXPECT_EQ(parent->sublayers().size(), 2u);
  EXPECT_EQ(a->superlayer(), other);
  b->removeFromSuperlayer();
  EXPECT_FALSE(b->superlayer());
  EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<Layer>>{c}));
  c->addSublayer(parent);  // a cycle is refused
  EXPECT_TRUE(c->sublayers().empty());
}

TEST(ViewTreeTest, SubviewOrderKeepsLayersInStep) {
  auto root = View::make({0, 0, 100, 100});
  auto a = View::make(), b = View::make(), c = View::make();
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, 1);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{a, c, b}));
  root->bringSubviewToFront(a.get());
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, c, a}));
  const auto& layers = root->layer().sublayers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].get(), &b->layer());
  EXPECT_EQ(layers[2].get(), &a->layer());
  c->removeFromSuperview();
  EXPECT_FALSE(c->superview());
  EXPECT_EQ(root->layer().sublayers().size(), 2u);
}

// A view that draws in a plain layer of its own and lays subviews over it (a chart's drawing
// and its labels): however a subview comes in, its layer lies above the plain one.
TEST(ViewTreeTest, SubviewsGoAbovePlainLayersAddedBeforeThem) {
  struct Case {
    const char* what;
    std::function<void(View&, const std::shared_ptr<View>&)> insert;
  };
  const Case cases[] = {
      {"added", [](View& root, const std::shared_ptr<View>& v) { root.addSubview(v); }},
      {"inserted at 0", [](View& root, const std::shared_ptr<View>& v) { root.insertSubview(v, 0); }},
      {"inserted below no sibling",
       [](View& root, const std::shared_ptr<View>& v) { root.insertSubviewBelow(v, nullptr); }},
      {"inserted above no sibling",
       [](View& root, const std::shared_ptr<View>& v) { root.insertSubviewAbove(v, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = View::make({0, 0, 100, 100});
    auto drawing = Layer::make();
    root->layer().addSublayer(drawing);
    auto first = View::make();
    c.insert(*root, first);
    EXPECT_EQ(root->layer().sublayers(), (std::vector<std::shared_ptr<Layer>>{
                                             drawing, first->layer().shared_from_this()}));
    // A later one at the bottom of the subviews goes just beneath the lowest subview, still
    // above the plain layer.
    auto second = View::make();
    root->insertSubview(second, 0);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{second, first}));
    EXPECT_EQ(root->layer().sublayers(),
              (std::vector<std::shared_ptr<Layer>>{drawing, second->layer().shared_from_this(),
                                                   first->layer().shared_from_this()}));
  }
}

TEST(ViewTreeTest, TagsIdentifiersAndDescriptions) {
  auto root = View::make({0, 0, 100, 100});
  auto label = Label::make({1, 2, 30, 40});
  label->setTag(7);
  label->setText("Hello");
  auto inner = View::make();
  inner->addSubview(label);
  root->addSubview(inner);
  EXPECT_EQ(root->viewWithTag(7), label);
  EXPECT_FALSE(root->viewWithTag(8));
  EXPECT_EQ(label->description(), "<Label: frame = (1 2; 30 40); tag = 7; text = 'Hello'>");
  EXPECT_STREQ(Button::make()->className(), "Button");
}

// A view that counts its layout passes.
class Counting : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    ++passes;
    if (!subviews().empty()) subviews()[0]->setFrame({0, 0, bounds().width() / 2, 10});
  }
  int passes = 0;
};

TEST(ViewLayoutTest, LayoutRunsOncePerMarkAndOnResize) {
  auto outer = std::make_shared<Counting>(Rect{0, 0, 100, 100});
  auto inner = std::make_shared<Counting>();
  outer->addSubview(inner);
  outer->layoutIfNeeded();
  EXPECT_EQ(outer->passes, 1);
  EXPECT_EQ(inner->passes, 1);  // its size changed in the outer pass
  EXPECT_EQ(inner->frame(), (Rect{0, 0, 50, 10}));
  outer->layoutIfNeeded();
  EXPECT_EQ(outer->passes, 1);
  outer->setFrame({0, 0, 200, 100});
  outer->layoutIfNeeded();
  EXPECT_EQ(outer->passes, 2);
  EXPECT_EQ(inner->frame().width(), 100);
  outer->setFrame({5, 5, 200, 100});  // a move alone lays nothing out
  outer->layoutIfNeeded();
  EXPECT_EQ(outer->passes, 2);
  inner->setNeedsLayout();
  outer->layoutIfNeeded();
  EXPECT_EQ(inner->passes, 3);
}

TEST(HitTestTest, PassesOverHiddenTransparentAndNonInteractiveViews) {
  struct Case {
    const char* name;
    std::function<void(View&)> change;
    bool topWins;
  };
  const Case cases[] = {
      {"plain", [](View&) {}, true},
      {"hidden", [](View& v) { v.setHidden(true); }, false},
      {"alpha below 0.01", [](View& v) { v.setAlpha(0.009); }, false},
      {"alpha at 0.01", [](View& v) { v.setAlpha(0.01); }, true},
      {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
      {"moved away",
       [](View& v) {
         v.setFrame({60, 60, 40, 40});
       },
       false},
  };
  for (const Case& c : cases) {
    auto root = View::make({0, 0, 100, 100});
    auto bottom = View::make({0, 0, 50, 50});
    auto top = View::make({0, 0, 50, 50});
    auto child = View::make({10, 10, 10, 10});
    root->addSubview(bottom);
    root->addSubview(top);
    top->addSubview(child);
    c.change(*top);
    EXPECT_EQ(root->hitTest({5, 5}), c.topWins ? top : bottom) << c.name;
    // The child goes with its parent.
    EXPECT_EQ(root->hitTest({15, 15}), c.topWins ? child : bottom) << c.name;
  }
}

TEST(HitTestTest, OutsideTheParentIsNotHitEvenWhenDrawn) {
  auto root = View::make({0, 0, 200, 200});
  auto parent = View::make({0, 0, 50, 50});
  auto overflow = View::make({40, 40, 50, 50});  // sticks out of its parent
  root->addSubview(parent);
  parent->addSubview(overflow);
  EXPECT_EQ(root->hitTest({45, 45}), overflow);
  EXPECT_EQ(root->hitTest({70, 70}), root);
  // Labels and image views ignore touches unless switched on.
  auto label = Label::make({100, 100, 50, 50});
  root->addSubview(label);
  EXPECT_EQ(root->hitTest({120, 120}), root);
  label->setUserInteractionEnabled(true);
  EXPECT_EQ(root->hitTest({120, 120}), label);
  auto image = ImageView::make();
  image->setFrame({150, 150, 50, 50});
  root->addSubview(image);
  EXPECT_EQ(root->hitTest({160, 160}), root);
}

}  // namespace
}  // namespace views
