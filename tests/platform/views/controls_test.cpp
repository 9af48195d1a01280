#include <gtest/gtest.h>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/render.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

const std::string kSentence = "Keep your finger still until the measurement is complete";

TEST(LabelTest, IntrinsicSizeIsTheTextsOneLineSize) {
  auto label = Label::make();
  EXPECT_EQ(label->intrinsicContentSize(), (Size{0, 0}));
  label->setText("72 BPM");
  label->setFont(Font::system(17 / 1.2, FontWeight::semibold));
  Size s = label->intrinsicContentSize();
  Size text = gfx::TextLayout::measure("72 BPM", Font::system(17 / 1.2, FontWeight::semibold));
  EXPECT_GE(s.width, text.width);
  EXPECT_LT(s.width, text.width + 0.34);  // rounded up to a third of a point at most
  EXPECT_NEAR(s.height, label->font().lineHeight(), 0.34);
  label->sizeToFit();
  EXPECT_EQ(label->bounds().size, s);
}

TEST(LabelTest, MultilineWrapsAtThePreferredWidthAndFollowsConstraints) {
  auto label = Label::make();
  label->setText(kSentence);
  label->setNumberOfLines(0);
  label->setPreferredMaxLayoutWidth(150);
  Size s = label->intrinsicContentSize();
  EXPECT_LE(s.width, 150);
  int lines = static_cast<int>(std::lround(s.height / label->font().lineHeight()));
  EXPECT_GE(lines, 3);

  // Without a preferred width the height follows the width the constraints give.
  auto root = View::make({0, 0, 200, 800});
  auto free = Label::make();
  free->setText(kSentence);
  free->setNumberOfLines(0);
  root->addSubview(free);
  free->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalToSuperview();
    m.horizontalEdges.equalToSuperview().inset(10);
  });
  root->layoutIfNeeded();
  EXPECT_EQ(free->frame().width(), 180);
  double narrow = free->frame().height();
  EXPECT_GT(narrow, 2 * free->font().lineHeight());
  root->setFrame({0, 0, 1000, 800});
  root->layoutIfNeeded();
  EXPECT_NEAR(free->frame().height(), free->font().lineHeight(), 0.34);
}

TEST(LabelTest, ShrinksToFitAndDropsLinesThatDoNotFit) {
  auto label = Label::make({0, 0, 120, 30});
  label->setText("Blood pressure history");
  label->setFont(Font::system(20));
  EXPECT_EQ(label->displayedFontScale(), 1);  // truncated, not shrunk, by default
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.3);
  double scale = label->displayedFontScale();
  EXPECT_LT(scale, 0.75);
  EXPECT_GT(scale, 0.3);
  label->setFrame({0, 0, 1000, 30});
  EXPECT_EQ(label->displayedFontScale(), 1);

  auto tall = Label::make({0, 0, 120, 50});
  tall->setText(kSentence);
  tall->setNumberOfLines(0);
  EXPECT_EQ(tall->displayedLineCount(), 2);  // only two lines of 17 points fit in 50
  // The text is centred vertically: the first line starts below the top.
  std::vector<Rect> first = tall->rectsForRange(0, 4);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NEAR(first[0].y(), (50 - 2 * tall->font().lineHeight()) / 2, 0.01);
}

TEST(LabelTest, AttributedTextIsPlacedByTheLabelsAlignmentUnlessItNamesItsOwn) {
  struct Case {
    const char* name;
    TextAlignment label;
    TextAlignment paragraph;  // natural: the text names none
    TextAlignment placed;
  };
  const Case cases[] = {
      {"centred label", TextAlignment::center, TextAlignment::natural, TextAlignment::center},
      {"right label", TextAlignment::right, TextAlignment::natural, TextAlignment::right},
      {"left label", TextAlignment::left, TextAlignment::natural, TextAlignment::left},
      {"the text's own", TextAlignment::left, TextAlignment::center, TextAlignment::center},
  };
  constexpr double kWidth = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributedString text("Source:", {.font = Font::system(16, FontWeight::medium),
                                      .foregroundColor = Color::black()});
    text.append("example.org", {.foregroundColor = Color::red()});
    text.setParagraphStyle({.alignment = c.paragraph});
    auto label = Label::make({0, 0, kWidth, 30});
    label->setTextAlignment(c.label);
    label->setAttributedText(text);
    Renderer r;
    const auto drawn = testing::drawnColumns(r.render(label->layer(), 1));
    ASSERT_TRUE(drawn);
    const double left = drawn->first, right = kWidth - drawn->second;
    switch (c.placed) {
      case TextAlignment::center:
        EXPECT_NEAR(left, right, 2) << left << " | " << right;
        break;
      case TextAlignment::right:
        EXPECT_LE(right, 2) << left;
        EXPECT_GT(left, 100);
        break;
      default:
        EXPECT_LE(left, 2) << right;
        EXPECT_GT(right, 100);
        break;
    }
  }
}

TEST(ButtonTest, ImageAndTitleCentredAsAGroupWithInsets) {
  auto button = Button::make();
  button->setFrame({0, 0, 200, 60});
  button->setImage(Image::withColor(Color::red(), {20, 20}));
  button->setTitle("Start");
  button->setContentEdgeInsets({0, 10, 0, 10});
  button->setTitleEdgeInsets({0, 8, 0, -8});
  button->layoutIfNeeded();
  Size title = button->titleLabel()->sizeThatFits({0, 0});
  Rect image = button->imageView()->frame();
  double group = 20 + title.width;
  EXPECT_NEAR(image.x(), 10 + (180 - group) / 2, 1e-9);
  EXPECT_EQ(image.y(), 20);
  EXPECT_NEAR(button->titleLabel()->frame().x(), image.maxX() + 8, 1e-9);
  EXPECT_NEAR(button->intrinsicContentSize().width, 20 + title.width + 20, 1e-9);
}

TEST(ButtonTest, StatesFallBackToNormal) {
  auto button = Button::make(ButtonType::system);
  button->setTitle("Save");
  button->setTitle("Saved", control_state::selected);
  button->setTitleColor(Color::red(), control_state::selected);
  EXPECT_EQ(button->currentTitle(), "Save");
  EXPECT_EQ(button->currentTitleColor(), Color::systemBlue());  // the tint
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "Saved");
  EXPECT_EQ(button->titleLabel()->text(), "Saved");
  EXPECT_EQ(button->currentTitleColor(), Color::red());
  button->setHighlighted(true);  // highlighted and selected: falls back to selected
  EXPECT_EQ(button->currentTitle(), "Saved");
  EXPECT_NEAR(button->currentTitleColor().a, 0.2, 1e-9);
  EXPECT_EQ(button->description(), "<Button: frame = (0 0; 0 0); title = 'Saved'>");
}

TEST(ImageViewTest, ContentModesPlaceTheImage) {
  struct Case {
    ContentMode mode;
    Point inside, outside;
  };
  // A 40 x 20 image in a 100 x 100 view.
  const Case cases[] = {
      {ContentMode::scaleToFill, {2, 2}, {-1, -1}},
      {ContentMode::scaleAspectFit, {50, 30}, {50, 20}},  // 100 x 50, centred
      {ContentMode::scaleAspectFill, {2, 2}, {-1, -1}},   // 200 x 100, overflowing sideways
      {ContentMode::center, {50, 50}, {25, 50}},          // 40 x 20 at the centre
      {ContentMode::topLeft, {5, 5}, {45, 5}},
  };
  for (const Case& c : cases) {
    auto root = Layer::make();
    root->setFrame({-10, -10, 120, 120});
    root->setBounds({-10, -10, 120, 120});
    auto view = ImageView::make(Image::withColor(Color::red(), {40, 20}));
    view->setFrame({0, 0, 100, 100});
    view->setContentMode(c.mode);
    root->addSublayer(view->layerPtr());
    Renderer r;
    const gfx::Bitmap& b = r.render(*root, 1);
    EXPECT_EQ(b.colorAt({c.inside.x + 10, c.inside.y + 10}), Color::red()) << int(c.mode);
    EXPECT_EQ(b.colorAt({c.outside.x + 10, c.outside.y + 10}), Color::clear()) << int(c.mode);
  }
  auto view = ImageView::make(Image::withColor(Color::red(), {40, 20}));
  EXPECT_EQ(view->intrinsicContentSize(), (Size{40, 20}));
  view->setImage(nullptr);
  EXPECT_EQ(view->intrinsicContentSize(), (Size{kNoIntrinsicMetric, kNoIntrinsicMetric}));
}

}  // namespace
}  // namespace views
