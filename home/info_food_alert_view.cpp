/*
 * Builds a food's pop-up in two steps: make creates the whole view tree with "--" placeholders and
 * starts the slide-in, then configure fills in one food. The layout is a chain, each view pinned
 * to the one above it, so the views are created from top to bottom. Closing takes the view out of
 * its parent first and calls complete last. The texts come from the food table as keys and go
 * through localized before they are shown.
 */
#include "home/info_food_alert_view.h"

#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/layout_constraint.h"

using design_style::scaled;

namespace {

// Five blanks either side of the category make the chip's padding.
constexpr const char* kChipPadding = "     ";

}  // namespace

// Building happens here and not in the constructor because setupUI calls self(), which needs a
// shared_ptr that already owns the object.
std::shared_ptr<Tavrillon_InfoFood_AlertView> Tavrillon_InfoFood_AlertView::make(
    const views::Rect& frame) {
  auto view = std::make_shared<Tavrillon_InfoFood_AlertView>(PassKey{}, frame);
  view->setupUI();
  return view;
}

void Tavrillon_InfoFood_AlertView::setupUI() {
  setBackgroundColor(gfx::Color::black().withAlpha(0.2));
  // The tap closure is stored in a recognizer that this view owns through qxs_closeClearView. A
  // strong pointer there would form a cycle and keep the pop-up alive after its removal.
  const std::weak_ptr<Tavrillon_InfoFood_AlertView> weak =
      std::static_pointer_cast<Tavrillon_InfoFood_AlertView>(self());

  qxs_alertContentView = views::View::make();
  qxs_alertContentView->setBackgroundColor(gfx::Color::white());
  qxs_alertContentView->layer().setCornerRadius(scaled(24));
  qxs_alertContentView->setClipsToBounds(true);
  addSubview(qxs_alertContentView);
  // The card reaches below the screen, so only its upper corners show rounded.
  qxs_alertContentView->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(kCardHeight));
    // The 24-point overhang equals the corner radius, so the rounded lower corners lie just past
    // the bottom edge. Of the 570 design points of height, 546 stay on screen. Change the radius
    // and this offset together.
    make.bottom.equalToSuperview().offset(scaled(24));
  });

  qxs_closeClearView = views::View::make();
  qxs_closeClearView->setBackgroundColor(gfx::Color::clear());
  qxs_closeClearView->setAccessibilityIdentifier("qxs_closeClearView");
  qxs_closeClearView->addGestureRecognizer(
      views::TapGestureRecognizer::make([weak](views::GestureRecognizer&) {
        if (auto me = weak.lock()) me->qxs_closeClearViewClick();
      }));
  addSubview(qxs_closeClearView);
  // The tap area ends at the card's top edge and is the card's sibling, so a tap on the card does
  // not reach its recognizer. The card has to exist before this constraint can name its anchor.
  qxs_closeClearView->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalTo(qxs_alertContentView->topAnchor());
  });

  qxs_imageView = views::ImageView::make();
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_imageView->setBackgroundColor(Tavrillon_InfoFood_AlertView::placeholderColor());
  qxs_imageView->layer().setCornerRadius(scaled(16));
  // Aspect fill may draw the picture beyond the frame, so clipping is needed both for that and for
  // the rounded corners.
  qxs_imageView->setClipsToBounds(true);
  qxs_alertContentView->addSubview(qxs_imageView);
  qxs_imageView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(28));
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    make.height.equalTo(scaled(266));
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText("--");
  qxs_titleLabel->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_titleLabel->setTextColor(design_style::ink());
  qxs_alertContentView->addSubview(qxs_titleLabel);
  // No trailing edge is set, so the width follows the text, and a long name is not held inside the
  // card.
  qxs_titleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_imageView->bottomAnchor()).offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(25));
  });

  qxs_fruitsLabel = views::Label::make();
  qxs_fruitsLabel->setText(std::string(kChipPadding) + "--" + kChipPadding);
  qxs_fruitsLabel->setFont(gfx::Font::system(scaled(11), gfx::FontWeight::medium));
  qxs_fruitsLabel->setTextColor(gfx::Color::rgb255(102, 102, 102));
  qxs_fruitsLabel->setBackgroundColor(gfx::Color::rgb255(240, 240, 240));
  qxs_fruitsLabel->layer().setCornerRadius(scaled(6));
  qxs_fruitsLabel->setClipsToBounds(true);
  qxs_alertContentView->addSubview(qxs_fruitsLabel);
  // The width comes from the text alone, which is why blanks in the string can act as the grey
  // chip's side padding.
  qxs_fruitsLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(6));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(26));
  });

  qxs_descLabel = views::Label::make();
  qxs_descLabel->setText("   --   ");
  qxs_descLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::regular));
  qxs_descLabel->setTextColor(gfx::Color::rgb255(89, 91, 90));
  // Zero means no line limit. The leading and trailing edges below give the text the width at
  // which it wraps. The rows above use 28 + 266 + 16 + 25 + 6 + 26 + 10 = 377 design points, which
  // leaves 169 of the visible 546 for the description.
  qxs_descLabel->setNumberOfLines(0);
  qxs_alertContentView->addSubview(qxs_descLabel);
  qxs_descLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_fruitsLabel->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  // The card slides up from below the screen.
  layoutIfNeeded();
  qxs_alertContentView->setTransform(gfx::AffineTransform::translation(0, scaled(kSlideDistance)));
  // Layout has already run, so the animation changes only the transform back to identity and
  // leaves the constraints alone. The closure holds the card itself, not the pop-up.
  views::View::animate(kSlideDuration, [card = qxs_alertContentView] {
    card->setTransform(gfx::AffineTransform::identity());
  });
}

// Needs the views that make created. The strip calls it straight after make, in the same
// main-thread turn, so the placeholders give way to the food's texts before the slide is seen.
void Tavrillon_InfoFood_AlertView::configure(Tavrillon_InfoFoodType food) {
  qxs_imageView->setImage(gfx::Image::named(std::string(foodImageName(food))));
  qxs_titleLabel->setText(localized(foodName(food)));
  qxs_fruitsLabel->setText(kChipPadding + localized(foodCategory(food)) + kChipPadding);
  qxs_descLabel->setText(localized(foodDescription(food)));
}

void Tavrillon_InfoFood_AlertView::qxs_closeClearViewClick() {
  // The window is the pop-up's only owner: keep it alive until this handler returns.
  const auto keep = self();
  removeFromSuperview();
  // An empty std::function throws when called, hence the test; the food strip, for one, sets no
  // callback.
  if (complete) complete();
}
