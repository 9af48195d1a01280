#include "ui/average_value_view.h"
#include "tav_build_paths.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "basics/strings_table.h"
#include "platform/core/bundle.h"
#include "platform/views/device_profile.h"
#include "platform/views/testing/view_tree.h"
#include "tests/basics/app_home.h"

namespace {

using gfx::Color;
using gfx::Font;
using gfx::FontWeight;
using gfx::Rect;

const Color kInk = Color::rgb255(15, 15, 26);
// Constraint layout solves in floating point.
constexpr double kLayoutTolerance = 1e-6;

void expectFrame(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), kLayoutTolerance);
  EXPECT_NEAR(actual.y(), expected.y(), kLayoutTolerance);
  EXPECT_NEAR(actual.width(), expected.width(), kLayoutTolerance);
  EXPECT_NEAR(actual.height(), expected.height(), kLayoutTolerance);
}

class AverageCardTest : public ::testing::Test {
 protected:
  AverageCardTest() {
    views::DeviceProfile::resetCurrent();  // 402 points wide: layoutScale 1
    Tavrillon_ScreenMetrics::resetShared();
  }
  ~AverageCardTest() override {
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
  }

  template <class Card>
  std::shared_ptr<Card> add(const Rect& frame) {
    auto card = Card::make(frame);
    tree.add(card);
    tree.layout();
    return card;
  }

  static void expectCardBody(const views::View& card) {
    EXPECT_EQ(card.layer().cornerRadius(), 12);
    EXPECT_TRUE(card.clipsToBounds());
    EXPECT_EQ(card.backgroundColor(), Color::rgb255(246, 246, 246));
  }

  static std::shared_ptr<views::Label> labelAt(const views::View& card, std::size_t index) {
    return std::dynamic_pointer_cast<views::Label>(card.subviews().at(index));
  }

  app_testing::AppHome home;
  views::testing::ViewTree tree;
};

TEST_F(AverageCardTest, SingleValueCardShowsPlaceholdersWithALargeNumberAndASmallUnit) {
  auto card = add<Tavrillon_AverageValueView>({10, 10, 120, 80});
  expectCardBody(*card);
  ASSERT_EQ(card->subviews().size(), 2u);
  EXPECT_EQ(card->subviews()[0], card->qxs_titleLabel);
  EXPECT_EQ(card->subviews()[1], card->qxs_valueLabel);

  const auto& title = *card->qxs_titleLabel;
  EXPECT_EQ(title.text(), "--");
  EXPECT_EQ(title.textColor(), kInk);
  EXPECT_EQ(title.font(), Font::system(12, FontWeight::medium));
  EXPECT_NEAR(title.frame().midX(), 60, kLayoutTolerance);
  EXPECT_NEAR(title.frame().y(), 12, kLayoutTolerance);
  EXPECT_NEAR(title.frame().height(), 18, kLayoutTolerance);

  const auto& value = *card->qxs_valueLabel;
  EXPECT_EQ(value.textAlignment(), gfx::TextAlignment::center);
  EXPECT_EQ(value.font(), Font::system(12, FontWeight::medium));
  EXPECT_EQ(value.textColor(), Color::rgb255(89, 91, 90));
  ASSERT_TRUE(value.attributedText());
  const gfx::AttributedString& text = *value.attributedText();
  EXPECT_EQ(text.string(), "-- mmHg");
  ASSERT_EQ(text.runs().size(), 2u);
  EXPECT_EQ(text.runs()[0].length, 2u);
  EXPECT_EQ(text.runs()[0].attributes.font, Font::system(28, FontWeight::bold));
  EXPECT_EQ(text.runs()[0].attributes.foregroundColor, kInk);
  EXPECT_EQ(text.runs()[1].attributes.font, Font::system(12, FontWeight::medium));
  EXPECT_EQ(text.runs()[1].attributes.foregroundColor, Color::rgb255(89, 91, 90));
  EXPECT_NEAR(value.frame().x(), 8, kLayoutTolerance);
  EXPECT_NEAR(value.frame().y(), 35, kLayoutTolerance);
  EXPECT_NEAR(value.frame().width(), 104, kLayoutTolerance);
  // Its height follows the large number.
  EXPECT_NEAR(value.frame().height(), value.intrinsicContentSize().height, kLayoutTolerance);
  EXPECT_GT(value.frame().height(), 28);
}

TEST_F(AverageCardTest, PressureCardPlacesTitleUnitValuesAndCaptions) {
  auto card = add<Tavrillon_AveragePressureValueView>({0, 0, 180, 90});
  expectCardBody(*card);
  ASSERT_EQ(card->subviews().size(), 7u);
  const auto unit = labelAt(*card, 1);
  const auto maxCaption = labelAt(*card, 3);
  const auto separator = card->subviews()[4];
  const auto minCaption = labelAt(*card, 6);
  EXPECT_EQ(labelAt(*card, 0), card->qxs_titleLabel);
  EXPECT_EQ(labelAt(*card, 2), card->qxs_maxValueLabel);
  EXPECT_EQ(labelAt(*card, 5), card->qxs_minValueLabel);

  struct Expect {
    std::shared_ptr<views::Label> label;
    std::string text;
    Color color;
    Font font;
  };
  const Expect texts[] = {
      {card->qxs_titleLabel, "--", kInk, Font::system(15, FontWeight::semibold)},
      {unit, "mmHg", Color::rgb255(179, 179, 179), Font::system(12, FontWeight::regular)},
      {card->qxs_maxValueLabel, "--", kInk, Font::system(24, FontWeight::bold)},
      {maxCaption, "Max", kInk, Font::system(12, FontWeight::semibold)},
      {card->qxs_minValueLabel, "--", kInk, Font::system(24, FontWeight::bold)},
      {minCaption, "Min", kInk, Font::system(12, FontWeight::semibold)},
  };
  for (const auto& e : texts) {
    SCOPED_TRACE(e.text);
    ASSERT_TRUE(e.label);
    EXPECT_EQ(e.label->text(), e.text);
    EXPECT_EQ(e.label->textColor(), e.color);
    EXPECT_EQ(e.label->font(), e.font);
  }

  const Rect title = card->qxs_titleLabel->frame();
  EXPECT_NEAR(title.x(), 16, kLayoutTolerance);
  EXPECT_NEAR(title.y(), 8, kLayoutTolerance);
  EXPECT_NEAR(title.height(), 20, kLayoutTolerance);
  EXPECT_NEAR(unit->frame().maxX(), 164, kLayoutTolerance);
  EXPECT_NEAR(unit->frame().midY(), title.midY(), kLayoutTolerance);
  EXPECT_NEAR(unit->frame().height(), 20, kLayoutTolerance);

  expectFrame(separator->frame(), {89.5, 43, 1, 24});
  EXPECT_EQ(separator->backgroundColor(), Color::rgb255(230, 230, 230));

  const Rect maxValue = card->qxs_maxValueLabel->frame();
  const Rect minValue = card->qxs_minValueLabel->frame();
  EXPECT_NEAR(maxValue.x(), 16, kLayoutTolerance);
  EXPECT_NEAR(minValue.maxX(), 164, kLayoutTolerance);
  for (const Rect& r : {maxValue, minValue}) {
    EXPECT_NEAR(r.y(), 32, kLayoutTolerance);
    EXPECT_NEAR(r.height(), 29, kLayoutTolerance);
  }
  EXPECT_NEAR(maxCaption->frame().midX(), maxValue.midX(), kLayoutTolerance);
  EXPECT_NEAR(minCaption->frame().midX(), minValue.midX(), kLayoutTolerance);
  for (const auto& caption : {maxCaption, minCaption}) {
    EXPECT_NEAR(caption->frame().y(), 61, kLayoutTolerance);
    EXPECT_NEAR(caption->frame().height(), 16, kLayoutTolerance);
  }

  // The values the owner writes later keep to their edges.
  card->qxs_maxValueLabel->setText("138");
  card->qxs_minValueLabel->setText("96");
  card->setNeedsLayout();
  tree.layout();
  EXPECT_NEAR(card->qxs_maxValueLabel->frame().x(), 16, kLayoutTolerance);
  EXPECT_NEAR(card->qxs_minValueLabel->frame().maxX(), 164, kLayoutTolerance);
}

TEST_F(AverageCardTest, DesignSizesShrinkOnANarrowerScreen) {
  std::string error;
  auto classic = views::DeviceProfile::parse("classic", error);
  ASSERT_TRUE(classic) << error;
  views::DeviceProfile::setCurrent(*classic);
  Tavrillon_ScreenMetrics::resetShared();
  const double scale = 402.0 / 375.0;
  ASSERT_NEAR(layoutScale(), scale, 1e-12);

  auto single = add<Tavrillon_AverageValueView>({0, 0, 120, 80});
  EXPECT_EQ(single->layer().cornerRadius(), 12 / scale);
  EXPECT_EQ(single->qxs_titleLabel->font(), Font::system(12 / scale, FontWeight::medium));
  EXPECT_NEAR(single->qxs_titleLabel->frame().y(), 12 / scale, kLayoutTolerance);
  EXPECT_EQ(single->qxs_valueLabel->attributedText()->runs()[0].attributes.font,
            Font::system(28 / scale, FontWeight::bold));

  auto pressure = add<Tavrillon_AveragePressureValueView>({0, 100, 180, 90});
  EXPECT_EQ(pressure->qxs_maxValueLabel->font(), Font::system(24 / scale, FontWeight::bold));
  EXPECT_NEAR(pressure->qxs_maxValueLabel->frame().x(), 16 / scale, kLayoutTolerance);
  EXPECT_NEAR(pressure->qxs_minValueLabel->frame().maxX(), 180 - 16 / scale, kLayoutTolerance);
  // The separator stays one point wide on every screen.
  expectFrame(pressure->subviews()[4]->frame(), {89.5, 43 / scale, 1, 24 / scale});
}

TEST_F(AverageCardTest, CaptionsAreLocalised) {
  // The English table has both captions.
  const auto english = loadStringsTable(std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / "i18n" /
                                        "en.lproj" / "QXS_Localizable.strings");
  ASSERT_TRUE(english);
  EXPECT_EQ(english->at("Max"), "Max");
  EXPECT_EQ(english->at("Min"), "Min");

  core::testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "i18n" / "fr.lproj");
  core::testing::writeFile(assets.path() / "i18n" / "fr.lproj" / "QXS_Localizable.strings",
                           "\"Max\" = \"Maxi\";\n\"Min\" = \"Mini\";\n");
  core::testing::ScopedEnv env("TAVRILLON_ASSETS", assets.path().c_str());
  core::Bundle::resetMain();
  Tavrillon_Key_QX::currentLanguageKey.set(std::string("fr"));

  auto card = add<Tavrillon_AveragePressureValueView>({0, 0, 180, 90});
  EXPECT_EQ(labelAt(*card, 3)->text(), "Maxi");
  EXPECT_EQ(labelAt(*card, 6)->text(), "Mini");
  core::Bundle::resetMain();
}

TEST_F(AverageCardTest, RendersBothCards) {
  tree.root()->setBackgroundColor(Color::white());
  auto single = add<Tavrillon_AverageValueView>({16, 16, 110, 80});
  auto pressure = add<Tavrillon_AveragePressureValueView>({140, 16, 180, 90});
  pressure->qxs_titleLabel->setText("Systolic");
  pressure->qxs_maxValueLabel->setText("138");
  pressure->qxs_minValueLabel->setText("96");
  tree.layout();
  const auto dir = std::filesystem::temp_directory_path() / "renders" / "ui";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(tree.renderPNG((dir / "average_value_cards.png").string()));

  const gfx::Bitmap& b = tree.render();
  const Color card = Color::rgb255(246, 246, 246);
  // Rounded corners show the page; the body is the card's grey.
  EXPECT_EQ(b.colorAt({16.5, 16.5}), Color::white());
  EXPECT_EQ(b.colorAt({16.5, 56}), card);
  EXPECT_EQ(b.colorAt({140.5, 105.5}), Color::white());
  EXPECT_EQ(b.colorAt({141, 60}), card);
  // The separator between the two values.
  const Rect separator = tree.frameInRoot(*pressure->subviews()[4]);
  EXPECT_EQ(b.colorAt({separator.midX(), separator.midY()}), Color::rgb255(230, 230, 230));
  EXPECT_EQ(b.colorAt({separator.midX() + 2, separator.midY()}), card);

  const auto inkIn = [&](const views::View& label) {
    return views::testing::anyPixelIn(b, tree.frameInRoot(label),
                                      [](const Color& c) { return c.r < 0.1 && c.b < 0.15; });
  };
  EXPECT_TRUE(inkIn(*pressure->qxs_maxValueLabel));
  EXPECT_TRUE(inkIn(*pressure->qxs_minValueLabel));
  EXPECT_TRUE(inkIn(*single->qxs_valueLabel));  // the large placeholder number
  // The unit beside the title is light grey text, nowhere as dark as the values.
  const views::View& unit = *pressure->subviews()[1];
  EXPECT_FALSE(inkIn(unit));
  EXPECT_TRUE(views::testing::anyPixelIn(b, tree.frameInRoot(unit), [](const Color& c) {
    return c.r < 0.75 && std::abs(c.r - c.b) < 0.02;
  }));
  EXPECT_FALSE(views::testing::anyPixelIn(b, tree.frameInRoot(unit),
                                          [](const Color& c) { return c.r < 0.68; }));
}

}  // namespace
