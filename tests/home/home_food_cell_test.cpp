#include "home/home_food_cell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "tav_build_paths.h"
#include "tests/results/card_fixture.h"

namespace {

using Food = Tavrillon_FoodModel;

// The card as the home screen gives it out, 370 x 425, on the 402-point phone (design points are
// points), its timer started as it is placed.
class FoodCard : public CardTest {
 protected:
  void SetUp() override {
    card_ = place<Tavrillon_Home_FoodCell>(Tavrillon_Home_FoodCell::kWidth,
                                           Tavrillon_Home_FoodCell::kHeight);
    card_->qxs_mainBtnClickBlock = [this](Food food) { chosen_.push_back(food); };
    start_ = tree_.clock().now();
  }

  // Moves the virtual clock to `t` seconds after the card was placed (taps and drags take time
  // too).
  void at(double t) {
    const double now = tree_.clock().now() - start_;
    ASSERT_LE(now, t);
    tree_.advance(t - now);
  }

  double offset() const { return card_->qxs_collectionView->contentOffset().x; }
  // How far the carousel scrolls: its content past its own width.
  double room() const {
    return card_->qxs_collectionView->contentSize().width -
           card_->qxs_collectionView->frame().width();
  }
  // The page whose middle is nearest the carousel's middle.
  std::optional<Food> centredFood() const {
    const auto& carousel = *card_->qxs_collectionView;
    const double middle = offset() + carousel.frame().width() / 2;
    std::optional<Food> best;
    double distance = 1e9;
    for (const auto& page : carousel.visibleCells()) {
      auto ip = carousel.indexPathForCell(*page);
      if (!ip) continue;
      const double d = std::abs(page->frame().midX() - middle);
      if (d < distance) distance = d, best = card_->qxs_type_eatArr[ip->item];
    }
    return best;
  }
  std::shared_ptr<Tavrillon_Home_FoodCellItem> page(int item) const {
    return std::dynamic_pointer_cast<Tavrillon_Home_FoodCellItem>(
        card_->qxs_collectionView->cellForItem({0, item}));
  }

  std::shared_ptr<Tavrillon_Home_FoodCell> card_;
  std::vector<Food> chosen_;
  double start_ = 0;
};

TEST_F(FoodCard, TitlePagesAndButtonWhereTheDesignPutsThem) {
  EXPECT_EQ(card_->qxs_titleLB->text(), "Protect the heart with diet");
  EXPECT_EQ(inCell(*card_, *card_->qxs_titleLB).origin, (gfx::Point{16, 16}));
  EXPECT_EQ(inCell(*card_, *card_->qxs_titleLB).height(), 26);
  EXPECT_EQ(inCell(*card_, *card_->qxs_collectionView), (gfx::Rect{0, 62, 370, 247}));
  EXPECT_EQ(card_->qxs_mainBtn->title(views::control_state::normal), "How to Cook");
  EXPECT_EQ(inCell(*card_, *card_->qxs_mainBtn),
            (gfx::Rect{(370 - 343) / 2.0, 425 - 26 - 54, 343, 54}));
  EXPECT_EQ(card_->contentView()->backgroundColor(), gfx::Color::white());
  EXPECT_EQ(card_->contentView()->layer().cornerRadius(), 24);

  ASSERT_EQ(card_->qxs_collectionView->numberOfItemsInSection(0), 3);
  // The three pages, 16 apart inside 16-point margins: 799 wide, so 429 to scroll.
  EXPECT_EQ(card_->qxs_collectionView->contentSize(), (gfx::Size{799, 247}));
  struct Want {
    const char* image;
    const char* title;
    const char* textStart;
  };
  const Want want[] = {{"qxs_home_food_salmon", "Salmon", "Salmon is rich in"},
                       {"qxs_home_food_sweetpotato", "Sweet Potatoes", "Sweet potatoes are rich"},
                       {"qxs_home_food_wholemealbread", "Wholemeal Bread", "Whole wheat bread"}};
  const int visible = 2;  // the third page lies beyond the card's edge at first
  for (int item = 0; item < visible; ++item) {
    SCOPED_TRACE(item);
    auto p = page(item);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frame(), (gfx::Rect{16 + item * (245.0 + 16), 0, 245, 247}));
    EXPECT_EQ(p->contentView()->backgroundColor(), gfx::Color::rgb255(246, 246, 246));
    EXPECT_EQ(inCell(*p, *p->qxs_imageView), (gfx::Rect{8, 8, 229, 145}));
    ASSERT_TRUE(gfx::Image::named(want[item].image));
    EXPECT_EQ(p->qxs_imageView->image(), gfx::Image::named(want[item].image));
    EXPECT_EQ(p->qxs_titleLabel->text(), want[item].title);
    EXPECT_EQ(inCell(*p, *p->qxs_titleLabel).minY(), 163);
    EXPECT_EQ(p->qxs_descLabel->text().rfind(want[item].textStart, 0), 0u);
    EXPECT_EQ(p->qxs_descLabel->numberOfLines(), 2);
    EXPECT_EQ(inCell(*p, *p->qxs_descLabel).minY(), 163 + 16 + 10);
  }

  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  tree_.root()->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  EXPECT_TRUE(tree_.renderPNG((dir / "home_food_card.png").string(), 2));
  at(3.5);
  EXPECT_TRUE(tree_.renderPNG((dir / "home_food_card_end.png").string(), 2));
}

// Every 1.5 s: middle, end, start, middle, ...; index names the food each step brought into view.
TEST_F(FoodCard, TheCarouselMovesEveryOneAndAHalfSeconds) {
  struct Step {
    double t;
    double offsetShare;  // of the room to scroll
    int index;
    Food centred;
  };
  const Step steps[] = {{0, 0, 0, Food::Salmon},           {1.5, 0.5, 1, Food::Sweet_Potatoes},
                        {3, 1, 2, Food::Wholemeal_Bread},  {4.5, 0, 0, Food::Salmon},
                        {6, 0.5, 1, Food::Sweet_Potatoes}, {7.5, 1, 2, Food::Wholemeal_Bread}};
  ASSERT_EQ(room(), 429);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    at(s.t);
    EXPECT_EQ(card_->index, s.index);
    // The move is animated: where it comes to rest.
    at(s.t + 0.5);
    EXPECT_DOUBLE_EQ(offset(), s.offsetShare * room());
    EXPECT_EQ(centredFood(), s.index == 0 && s.t > 0 ? Food::Salmon : s.centred);
    EXPECT_EQ(card_->index, s.index);
  }
  ASSERT_TRUE(card_->qxs_timer);
  EXPECT_TRUE(card_->qxs_timer->isValid());
}

// The button hands over the food the timer last moved to; a tapped page hands over itself; a
// hand scroll changes neither which food the button means nor the timer's next move.
TEST_F(FoodCard, TheButtonOpensTheFoodTheTimerShowedAndAPageOpensItself) {
  tree_.tap(*card_->qxs_mainBtn);
  EXPECT_EQ(chosen_, (std::vector<Food>{Food::Salmon}));

  at(3.5);
  ASSERT_DOUBLE_EQ(offset(), room());
  // Back to the start by hand, held before the release so that it stays there.
  const auto carousel = tree_.frameInRoot(*card_->qxs_collectionView);
  tree_.drag({carousel.minX() + 20, carousel.midY()},
             {carousel.minX() + 20 + room(), carousel.midY()}, 0.25, true);
  at(4.2);
  ASSERT_NEAR(offset(), 0, 0.5);
  EXPECT_EQ(centredFood(), Food::Salmon);
  EXPECT_EQ(card_->index, 2);

  tree_.tap(*card_->qxs_mainBtn);
  ASSERT_TRUE(page(0));
  tree_.tap(*page(0));
  EXPECT_EQ(chosen_, (std::vector<Food>{Food::Salmon, Food::Wholemeal_Bread, Food::Salmon}));

  // The timer goes on from where it was: the step after the end is the start.
  at(5);
  EXPECT_EQ(card_->index, 0);
  at(6.5);
  EXPECT_EQ(card_->index, 1);
  EXPECT_DOUBLE_EQ(offset(), room() / 2);
}

TEST_F(FoodCard, WithNoBlockSetAChoiceDoesNothing) {
  card_->qxs_mainBtnClickBlock = nullptr;
  tree_.tap(*card_->qxs_mainBtn);
  ASSERT_TRUE(page(1));
  tree_.tap(*page(1));
  EXPECT_TRUE(chosen_.empty());
  EXPECT_EQ(card_->index, 0);
  EXPECT_EQ(offset(), 0);
}

// The timer holds the card weakly and the card owns the timer: once the card is gone nothing is
// left to fire, and its carousel, kept here on its own, no longer moves.
TEST_F(FoodCard, ADestroyedCardsTimerDoesNothing) {
  at(1.6);
  std::weak_ptr<core::Timer> timer = card_->qxs_timer;
  std::weak_ptr<Tavrillon_Home_FoodCell> weakCard = card_;
  const auto carousel = card_->qxs_collectionView;
  card_->removeFromSuperview();
  card_.reset();
  EXPECT_TRUE(weakCard.expired());
  EXPECT_TRUE(timer.expired());
  at(2);
  const double resting = carousel->contentOffset().x;
  at(9);
  EXPECT_EQ(carousel->contentOffset().x, resting);
}

}  // namespace
