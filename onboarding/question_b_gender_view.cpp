/*
 * Builds one choice button and switches its look between checked and unchecked. make constructs
 * the button and then has build add the title and the mark, which setChecked later recolours and
 * swaps.
 */
#include "onboarding/question_b_gender_view.h"

#include "basics/design_style.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"

namespace {

using design_style::scaled;

gfx::Color uncheckedBackground() {
  return gfx::Color::rgb255(241, 241, 241);
}

}  // namespace

// The constructor leaves the title and the mark null and only build fills them, so buttons have to
// come from here: setChecked uses both without a test.
std::shared_ptr<Tavrillon_QuestionBGenderView> Tavrillon_QuestionBGenderView::make(
    const views::Rect& frame) {
  auto button = std::make_shared<Tavrillon_QuestionBGenderView>(frame);
  button->build();
  return button;
}

Tavrillon_QuestionBGenderView::Tavrillon_QuestionBGenderView(const views::Rect& frame)
    : views::Button(views::ButtonType::custom, frame) {}

void Tavrillon_QuestionBGenderView::build() {
  setBackgroundColor(uncheckedBackground());
  layer().setCornerRadius(scaled(10));
  setClipsToBounds(true);

  qxs_titleLabel = views::Label::make();
  // Not localised: a placeholder that every page replaces with its own localised choice.
  qxs_titleLabel->setText("Man");
  qxs_titleLabel->setTextColor(design_style::ink());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::bold));
  addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.centerY.equalToSuperview();
  });

  qxs_gouIMG = views::ImageView::make(gfx::Image::named(kUncheckedImage));
  addSubview(qxs_gouIMG);
  qxs_gouIMG->makeConstraints([](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(20));
    make.height.equalTo(scaled(20));
  });
}

// Sets the selected state, background, title colour and mark together; calling setSelected alone
// would change the answer but not the look. It sets a given state rather than toggling, so
// repeating a call changes nothing. Other choices are untouched, so a page that allows one answer
// has to uncheck the rest itself.
void Tavrillon_QuestionBGenderView::setChecked(bool checked) {
  setSelected(checked);
  setBackgroundColor(checked ? design_style::accent() : uncheckedBackground());
  qxs_titleLabel->setTextColor(checked ? gfx::Color::white() : design_style::ink());
  qxs_gouIMG->setImage(gfx::Image::named(checked ? kCheckedImage : kUncheckedImage));
}
