/*
 * Lays out the heart-age invitation as one column and passes its button's tap on. Each part hangs
 * from the bottom of the one above, so the constructor must create picture, text and button in
 * that order. Nothing changes after construction except the closure, which qxs_mainBtnClick reads
 * at the moment of the tap.
 */
#include "results/heart_age_cell.h"

#include <memory>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using views::ConstraintMaker;

namespace {

// Both keep the wording the texts were first written with; the strings table corrects it.
constexpr const char* kIntro =
    "The heart is like a high-speed engine. lf a person's heartbeats an average of 70 times per "
    "minute his life expectan is 70 years, the heart will beat about 100,000 times a day, and "
    "nearly 2.6 billion times in a lifetime.";
// Must occur in kIntro word for word, and its translation in the translated text, or nothing is
// highlighted. Edit the two together.
constexpr const char* kPhrase = "nearly 2.6 billion times in a lifetime.";

const gfx::Color kHighlight = gfx::Color::rgb255(247, 78, 68);

}  // namespace

Tavrillon_AttributedText Tavrillon_HeartAgeCell::introText() {
  return highlighted(localized(kIntro), std::nullopt, localized(kPhrase),
                     result_cards::colorAttributes(kHighlight));
}

Tavrillon_HeartAgeCell::Tavrillon_HeartAgeCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  auto picture = views::ImageView::make(gfx::Image::named("qxs_test_heartage_icon"));
  picture->setContentMode(views::ContentMode::scaleAspectFill);
  picture->layer().setCornerRadius(scaled(16));
  picture->setClipsToBounds(true);
  content.addSubview(picture);
  picture->makeConstraints([](ConstraintMaker& make) {
    // The vertical sizes add up to the content's height: 16 + 278 + 10 + 105 + 20 + 54 = 483. A
    // change to one of them changes the height the host has to give the cell.
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(278));
  });

  auto text = result_cards::label("", 16, gfx::FontWeight::regular, result_cards::ink());
  text->setNumberOfLines(0);
  text->setAttributedText(result_cards::drawable(introText()));
  content.addSubview(text);
  text->makeConstraints([&picture](ConstraintMaker& make) {
    make.top.equalTo(picture->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(105));
  });

  auto button = result_cards::mainButton("Check heart age");
  // The closure captures nothing and looks the cell up from the button, so the button does not
  // keep its own cell alive. If no cell is found, the tap does nothing.
  button->addAction(views::control_event::touchUpInside, [](views::Control& sender) {
    if (auto cell = result_cards::enclosingCell<Tavrillon_HeartAgeCell>(sender)) {
      cell->qxs_mainBtnClick();
    }
  });
  content.addSubview(button);
  button->makeConstraints([&text](ConstraintMaker& make) {
    make.top.equalTo(text->bottomAnchor()).offset(scaled(20));
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(338), scaled(54)});
  });
}

void Tavrillon_HeartAgeCell::qxs_mainBtnClick() {
  // Calling an empty std::function throws, so a host that sets no closure needs this check.
  if (qxs_mainBtnClickBlock) qxs_mainBtnClickBlock();
}
