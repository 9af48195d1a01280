/*
 * Lays out a fixed card in the cell's constructor: a pill, a heading and a description stacked at
 * the left, and a picture over the full height at the right. The vertical positions form a chain,
 * each text hanging from the bottom of the view above it, so a change to the pill's height or
 * offset moves both texts.
 */
#include "activity/apple_health_connect_cell.h"

#include "activity/activity_style.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using views::ConstraintMaker;

Tavrillon_AppleHealthConnectCell::Tavrillon_AppleHealthConnectCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  content.setBackgroundColor(gfx::Color::rgb255(255, 230, 230));
  content.layer().setCornerRadius(scaled(24));
  // The picture touches three edges of the card, and clipping cuts it to the rounded corners.
  content.setClipsToBounds(true);

  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(localized("Connect Apple Health"));
  button->setTitleColor(ink());
  auto title = button->titleLabel();
  title->setFont(gfx::Font::system(scaled(13), gfx::FontWeight::bold));
  title->setAdjustsFontSizeToFitWidth(true);
  title->setMinimumScaleFactor(0.7);
  button->setBackgroundColor(gfx::Color::rgb255(255, 224, 89));
  // The pill has no width constraint; its title plus 16 design points on either side decide the
  // width.
  button->setContentEdgeInsets({0, scaled(16), 0, scaled(16)});
  button->layer().setCornerRadius(scaled(15));
  button->setClipsToBounds(true);
  // A touch on the pill belongs to the card.
  button->setUserInteractionEnabled(false);

  auto heading = activity_style::label(18, gfx::FontWeight::bold, ink(), 0.7);
  heading->setText(localized("Track your Body Health"));

  auto description =
      activity_style::label(14, gfx::FontWeight::regular, activity_style::grey(), 0.7);
  description->setText(localized(
      "Read more health data and write this app's heart rate, blood pressure, and blood glucose "
      "records."));
  description->setNumberOfLines(4);

  auto image = views::ImageView::make(gfx::Image::named("home_cell_bodyhealth"));
  image->setContentMode(views::ContentMode::scaleAspectFit);

  addSubviews(content, {button, heading, description, image});

  button->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(14));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(30));
  });
  image->makeConstraints([](ConstraintMaker& make) {
    make.trailing.equalToSuperview();
    make.top.equalToSuperview();
    make.bottom.equalToSuperview();
    make.width.equalTo(scaled(151));
  });
  heading->makeConstraints([&](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(15));
    make.top.equalTo(button->bottomAnchor()).offset(scaled(9));
    // This right bound is what lets the heading shrink: it gets the room left of the picture and
    // may go from 18 down to 18 x 0.7 = 12.6 design points.
    make.trailing.equalTo(image->leadingAnchor()).offset(-scaled(4));
  });
  description->makeConstraints([&](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalTo(heading->bottomAnchor()).offset(scaled(8));
    // A fixed width, not tied to the picture: the text ends 16 + 210 = 226 design points from the
    // card's left edge. The picture was added later and lies in front wherever the two meet.
    make.width.equalTo(scaled(210));
  });
}
