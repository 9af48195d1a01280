/*
 * Draws a dimmed sheet with a white card at its bottom and turns a tap on one of two choice cards
 * into a call of the owner's handler with that card's number. Each view is made in two steps,
 * constructor then build, because the sheet's build calls shared_from_this, which needs an owning
 * shared_ptr that does not exist yet during construction. The item views only draw themselves; the
 * sheet attaches their tap recognizers. The handler is looked up at the tap, so the owner can set
 * it after make has returned.
 */
#include "measure/add_heart_alert_view.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/layout_constraint.h"

namespace {

using design_style::ink;
using design_style::scaled;

constexpr const char* kTitle = "What\u2019s your status ?";
constexpr const char* kSubtitle = "To make a more accurate diagnosis";
constexpr const char* kExercise = "Exercise";
constexpr const char* kResting = "Resting";

// The card reaches this far below the screen's bottom edge, so only its upper corners round.
constexpr double kCardOverhang = 24;

}  // namespace

std::shared_ptr<Tavrillon_AddHeartAlertItemView> Tavrillon_AddHeartAlertItemView::make(
    const std::string& imageName, const std::string& title, const views::Rect& frame) {
  // The constructor is public because make_shared calls it from outside the class; the PassKey
  // argument marks make as the way in.
  auto item = std::make_shared<Tavrillon_AddHeartAlertItemView>(PassKey{}, frame);
  item->build(imageName, title);
  return item;
}

Tavrillon_AddHeartAlertItemView::Tavrillon_AddHeartAlertItemView(PassKey, const views::Rect& frame)
    : views::View(frame) {}

// The title is a key that is looked up here, so callers pass it untranslated.
void Tavrillon_AddHeartAlertItemView::build(const std::string& imageName,
                                            const std::string& title) {
  setBackgroundColor(gfx::Color::rgb255(241, 241, 241));
  layer().setCornerRadius(scaled(24));
  setClipsToBounds(true);

  qxs_iconIMG = views::ImageView::make(gfx::Image::named(imageName));
  addSubview(qxs_iconIMG);
  // Decided by the picture's name, compared as text. The wide picture spans 37 to 89 from the top
  // and a square one 20 to 100, so their middles lie at 63 and 60 and the two cards look level.
  const bool wide = imageName == kWidePicture;
  qxs_iconIMG->makeConstraints([wide](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(wide ? 37 : 20));
    make.width.equalTo(scaled(wide ? 124 : 80));
    make.height.equalTo(scaled(wide ? 52 : 80));
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(localized(title));
  qxs_titleLabel->setTextColor(ink());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(24), gfx::FontWeight::semibold));
  addSubview(qxs_titleLabel);
  // Measured from the card's top, not from the picture, so both titles sit on one line although
  // the pictures differ in height.
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(120));
    make.centerX.equalToSuperview();
  });
}

std::shared_ptr<Tavrillon_AddHeartAlertView> Tavrillon_AddHeartAlertView::make(
    const views::Rect& frame) {
  auto sheet = std::make_shared<Tavrillon_AddHeartAlertView>(PassKey{}, frame);
  sheet->build();
  return sheet;
}

Tavrillon_AddHeartAlertView::Tavrillon_AddHeartAlertView(PassKey, const views::Rect& frame)
    : views::View(frame) {}

void Tavrillon_AddHeartAlertView::build() {
  // The transparency is in the colour, not in the view's own alpha, which would fade the white
  // card as well.
  setBackgroundColor(gfx::Color::black().withAlpha(0.2));
  // The sheet owns the cards, which own the recognizers and their closures; a strong pointer in
  // those would keep the sheet alive after its removal.
  std::weak_ptr<Tavrillon_AddHeartAlertView> weak =
      std::static_pointer_cast<Tavrillon_AddHeartAlertView>(shared_from_this());

  qxs_myContenView = views::View::make();
  qxs_myContenView->setBackgroundColor(gfx::Color::white());
  qxs_myContenView->layer().setCornerRadius(scaled(30));
  qxs_myContenView->setClipsToBounds(true);
  addSubview(qxs_myContenView);
  // Of the height of 556, 532 lies above the screen's bottom edge. The contents are placed from
  // the top and end at 432, well clear of the hidden strip.
  qxs_myContenView->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(556));
    make.bottom.equalToSuperview().offset(scaled(kCardOverhang));
  });

  // From here each row hangs from the one above, so a changed height or gap moves everything below
  // it. Before scaling, the header spans 40 to 120, the title 166 to 191, the subtitle 211 to 232
  // and the choice cards 252 to 432.
  auto header = views::ImageView::make(gfx::Image::named(kHeaderPicture));
  qxs_myContenView->addSubview(header);
  header->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(40));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(80));
    make.height.equalTo(scaled(80));
  });

  auto title = views::Label::make();
  title->setText(localized(kTitle));
  title->setTextColor(ink());
  title->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_myContenView->addSubview(title);
  title->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(header->bottomAnchor()).offset(scaled(46));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(25));
  });

  auto subtitle = views::Label::make();
  subtitle->setText(localized(kSubtitle));
  subtitle->setTextColor(gfx::Color::rgb255(89, 89, 89));
  subtitle->setFont(gfx::Font::system(scaled(19)));
  qxs_myContenView->addSubview(subtitle);
  subtitle->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(20));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(21));
  });

  qxs_itemSubView1 = Tavrillon_AddHeartAlertItemView::make(
      Tavrillon_AddHeartAlertItemView::kWidePicture, kExercise);
  qxs_itemSubView2 = Tavrillon_AddHeartAlertItemView::make(kRestingPicture, kResting);
  // Each card is paired with the number it reports, which also decides its side below.
  const std::pair<std::shared_ptr<Tavrillon_AddHeartAlertItemView>, int> cards[] = {
      {qxs_itemSubView1, kExerciseChoice}, {qxs_itemSubView2, kRestingChoice}};
  for (const auto& [card, choice] : cards) {
    card->setUserInteractionEnabled(true);
    // The number is copied into the closure, which outlives the loop. The init capture is needed
    // because C++17 does not let a lambda capture a structured binding by name.
    card->addGestureRecognizer(
        views::TapGestureRecognizer::make([weak, choice = choice](views::GestureRecognizer&) {
          if (auto sheet = weak.lock()) sheet->report(choice);
        }));
    qxs_myContenView->addSubview(card);
    const bool leading = choice == kExerciseChoice;
    card->makeConstraints([&](views::ConstraintMaker& make) {
      make.top.equalTo(subtitle->bottomAnchor()).offset(scaled(20));
      if (leading) {
        make.leading.equalToSuperview().offset(scaled(36));
      } else {
        make.trailing.equalToSuperview().offset(-scaled(36));
      }
      make.width.equalTo(scaled(150));
      make.height.equalTo(scaled(180));
    });
  }
}

// A tap without a handler does nothing. Nothing here remembers an earlier tap, so a second one
// before the owner removes the sheet is reported too.
void Tavrillon_AddHeartAlertView::report(int choice) {
  // The owner removes the sheet inside its handler, which may drop the last reference to it, and
  // may replace the handler there too: both stay until the call returns.
  const auto keepAlive = shared_from_this();
  const auto block = qxs_clickActionBlock;
  if (block) block(choice);
}
