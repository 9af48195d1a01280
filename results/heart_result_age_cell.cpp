/*
 * Builds the heart-age card once and refills it for each record. The constructor creates the views
 * with provisional content; configure then stores both ages, picks colours and paragraph by
 * comparing them and re-pins the panel for the host. The pointer has no constraints: configure
 * asks for a layout, and layoutSubviews settles the bar before layoutPointer places the pointer
 * from the stored ages. cellHeight measures the same paragraph without a cell, so a host must size
 * the card with the record and onTestScreen value it configures it with.
 */
#include "results/heart_result_age_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

// The bar's segments and the legend's dots share these three, which keeps the legend true to the
// bar.
const gfx::Color kYounger = gfx::Color::rgb255(128, 220, 112);
const gfx::Color kNormal = gfx::Color::rgb255(255, 221, 89);
const gfx::Color kOlder = gfx::Color::rgb255(255, 94, 94);
// The heart age's colour below, above and at the actual age; the phrase takes the same.
const gfx::Color kBelow = gfx::Color::rgb255(0, 180, 42);
// Also the fill of the "Test Again" button, and the age label's colour until configure chooses
// one.
const gfx::Color kAbove = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kEqual = gfx::Color::rgb255(255, 176, 7);

// The older segment takes what these two leave, so the bar splits 40/20/40. pointerFraction
// repeats the borders as the literals 0.4 and 0.6; change them together or the pointer stands over
// the wrong segment.
constexpr double kYoungerShare = 0.4;
constexpr double kNormalShare = 0.2;
// From this difference on the paragraph is the stronger one and the pointer stops moving.
constexpr int kLargeDifference = 10;

// Design sizes of the card; the paragraph's width is the card's less the panel's and the
// label's insets.
constexpr double kTextWidth = 298;
// textFont scales this for both the label and cellHeight, so the text is measured in the font it
// is shown in.
constexpr double kTextSize = 16;
// Must cover what surrounds the paragraph: 249 above the panel, 10 + 10 inside it and 16 below
// make 285, which leaves 20 to spare.
constexpr double kResultExtra = 305;
// With the button the surroundings are 249 + 20 + 16 + 54 + 18 = 357, which leaves 23 to spare.
constexpr double kTestExtra = 380;
constexpr double kBottomSlack = 4;

constexpr const char* kResultTitle = "Your heart age is";
constexpr const char* kTestTitle = "Heart Age";

// Index 0 is for differences below kLargeDifference, index 1 for the rest; kOlderTexts follows the
// same order. The texts are also the keys handed to localized, so rewording one here changes its
// key.
constexpr const char* kYoungerTexts[] = {
    "Your heart age is %@ years younger than your actual age. Your cardiovascular health profile "
    "is looking positive. Staying active and maintaining healthy everyday habits can help support "
    "your heart over time.",
    "Your heart age is %@ years younger than your actual age. This is a very positive result and "
    "suggests a favorable cardiovascular health profile. Keep up your heart-healthy habits with "
    "regular activity, balanced nutrition, good sleep, and routine health checks.",
};
constexpr const char* kOlderTexts[] = {
    "Your heart age is %@ years older than your actual age. This difference may suggest that some "
    "cardiovascular risk factors could benefit from attention. Healthy habits such as regular "
    "activity, balanced nutrition, good sleep, and keeping an eye on your blood pressure can help "
    "support your heart health.",
    "Your heart age is %@ years older than your actual age. This may suggest higher-than-ideal "
    "cardiovascular risk for your age. Consider reviewing factors such as blood pressure, "
    "cholesterol, blood sugar, smoking, and activity levels, and speak with a healthcare "
    "professional if needed.",
};
constexpr const char* kSameText =
    "Your heart age is the same as your actual age. Your cardiovascular health profile is "
    "generally in line with your age. Healthy habits and regular health checks can help support "
    "your heart as you age.";
// Each phrase has to appear in its paragraphs exactly as written, placeholder included, and the
// same holds for translations; otherwise the difference cannot be matched for highlighting.
constexpr const char* kYoungerPhrase = "%@ years younger";
constexpr const char* kOlderPhrase = "%@ years older";
constexpr const char* kSamePhrase = "same";

gfx::Font textFont() {
  return gfx::Font::system(scaled(kTextSize));
}

// The localised text with every "%@" replaced by the difference.
std::string withDifference(std::string_view key, int difference) {
  // The lookup comes before the number goes in, because the key contains the placeholder. With 5,
  // "%@ years younger" becomes "5 years younger".
  std::string text = localized(key);
  const std::string number = std::to_string(difference);
  // The search resumes behind the inserted digits, so each placeholder is filled once.
  for (auto at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + number.size()))
    text.replace(at, 2, number);
  return text;
}

// Pins the description panel 249 below the card's top, with its bottom designGap above the given
// anchor. It remakes the constraints instead of adding to them, since a recycled cell may change
// host and two bottom pins would conflict.
void pinPanel(views::View& panel, const views::LayoutAnchor& bottom, double designGap) {
  panel.remakeConstraints([&](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(249));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalTo(bottom).offset(-scaled(designGap));
  });
}

}  // namespace

Tavrillon_HeartResult_AgeCell::Tavrillon_HeartResult_AgeCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::rgb255(255, 245, 245));

  // Added first so that it lies behind everything added later.
  qxs_backgroundImageView = views::ImageView::make(gfx::Image::named("result_age_bgImg"));
  qxs_backgroundImageView->setContentMode(views::ContentMode::scaleAspectFill);
  content.addSubview(qxs_backgroundImageView);
  qxs_backgroundImageView->makeConstraints(
      [](ConstraintMaker& make) { make.edges.equalToSuperview(); });

  qxs_ageLabel = result_cards::label("", 60, gfx::FontWeight::bold, kAbove);
  qxs_ageLabel->setTextAlignment(gfx::TextAlignment::center);
  qxs_ageLabel->setAdjustsFontSizeToFitWidth(true);
  // A wide number may shrink from 60 to 42 design points before it no longer fits the 180 width.
  qxs_ageLabel->setMinimumScaleFactor(0.7);
  content.addSubview(qxs_ageLabel);
  qxs_ageLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(70));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(180));
    make.height.equalTo(scaled(72));
  });

  qxs_progressView = views::View::make();
  qxs_progressView->layer().setCornerRadius(scaled(10));
  // The segments are plain rectangles; clipping them to the bar rounds only its two outer ends.
  qxs_progressView->setClipsToBounds(true);
  content.addSubview(qxs_progressView);
  qxs_progressView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(168));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(20));
  });
  qxs_youngerProgressView = views::View::make();
  qxs_normalProgressView = views::View::make();
  qxs_olderProgressView = views::View::make();
  qxs_youngerProgressView->setBackgroundColor(kYounger);
  qxs_normalProgressView->setBackgroundColor(kNormal);
  qxs_olderProgressView->setBackgroundColor(kOlder);
  for (const auto& segment :
       {qxs_youngerProgressView, qxs_normalProgressView, qxs_olderProgressView}) {
    qxs_progressView->addSubview(segment);
  }
  qxs_youngerProgressView->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.verticalEdges.equalToSuperview();
    make.width.equalTo(qxs_progressView->widthAnchor()).multipliedBy(kYoungerShare);
  });
  qxs_normalProgressView->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(qxs_youngerProgressView->trailingAnchor());
    make.verticalEdges.equalToSuperview();
    make.width.equalTo(qxs_progressView->widthAnchor()).multipliedBy(kNormalShare);
  });
  // Pinned to the bar's trailing edge instead of given a share, so no gap can open at the end
  // through rounding.
  qxs_olderProgressView->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(qxs_normalProgressView->trailingAnchor());
    make.trailing.equalToSuperview();
    make.verticalEdges.equalToSuperview();
  });

  // A child of the content view and not of the bar: it stands above the bar's top edge, where the
  // bar's clipping would cut it off. It gets no constraints because layoutPointer sets its frame.
  qxs_pointerImageView = views::ImageView::make(gfx::Image::named("result_age_tripleImg"));
  qxs_pointerImageView->setContentMode(views::ContentMode::scaleAspectFit);
  content.addSubview(qxs_pointerImageView);

  // The three entries are equally wide, so they do not line up with the 40/20/40 segments above.
  qxs_legendView = views::StackView::make(
      {makeLegendItem(localized("Younger"), kYounger), makeLegendItem(localized("Normal"), kNormal),
       makeLegendItem(localized("Older"), kOlder)},
      {.alignment = views::StackView::Alignment::center,
       .distribution = views::StackView::Distribution::fillEqually});
  content.addSubview(qxs_legendView);
  qxs_legendView->makeConstraints([this](ConstraintMaker& make) {
    make.top.equalTo(qxs_progressView->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(26));
  });

  qxs_descriptionView = views::View::make();
  qxs_descriptionView->setBackgroundColor(gfx::Color::white().withAlpha(0.6));
  qxs_descriptionView->layer().setCornerRadius(scaled(16));
  qxs_descriptionView->setClipsToBounds(true);
  content.addSubview(qxs_descriptionView);
  // Starts in the arrangement without a button, which does not exist yet at this point; configure
  // pins the panel again for the actual host.
  pinPanel(*qxs_descriptionView, content.bottomAnchor(), 16);
  qxs_descriptionLabel = views::Label::make();
  qxs_descriptionLabel->setTextColor(ink());
  qxs_descriptionLabel->setFont(textFont());
  qxs_descriptionLabel->setNumberOfLines(0);
  qxs_descriptionView->addSubview(qxs_descriptionLabel);
  qxs_descriptionLabel->makeConstraints([](ConstraintMaker& make) {
    make.edges.equalToSuperview().inset(
        views::EdgeInsets{scaled(10), scaled(20), scaled(10), scaled(20)});
  });

  qxs_testAgainButton = views::Button::make(views::ButtonType::custom);
  qxs_testAgainButton->setHidden(true);
  qxs_testAgainButton->setBackgroundColor(kAbove);
  qxs_testAgainButton->setTitle(localized("Test Again"));
  qxs_testAgainButton->setTitleColor(gfx::Color::white());
  qxs_testAgainButton->titleLabel()->setFont(
      gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_testAgainButton->layer().setCornerRadius(scaled(16));
  // The button lives inside the cell's content view; it finds its cell through its superviews
  // so that it holds no reference to it.
  qxs_testAgainButton->addAction(views::control_event::touchUpInside, [](views::Control& sender) {
    // Exactly two steps up: button, content view, cell. Putting the button inside another view
    // would make the cast yield null, and the tap would be dropped silently.
    const auto contentView = sender.superview();
    const auto cell = contentView ? contentView->superview() : nullptr;
    if (auto age = std::dynamic_pointer_cast<Tavrillon_HeartResult_AgeCell>(cell)) {
      age->qxs_testAgainButtonClick();
    }
  });
  content.addSubview(qxs_testAgainButton);
  qxs_testAgainButton->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(18));
    make.height.equalTo(scaled(54));
  });

  qxs_titleLabel = result_cards::label(localized(kResultTitle), 22, gfx::FontWeight::bold, ink());
  content.addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(17));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(28));
  });
}

// Builds one legend entry, a dot with its name beside it. The name's trailing edge is only
// limited, not pinned, so a short name stays next to its dot while a long one cannot push past the
// entry.
std::shared_ptr<views::View> Tavrillon_HeartResult_AgeCell::makeLegendItem(
    const std::string& name, const gfx::Color& color) {
  auto item = views::View::make();
  auto dot = views::View::make();
  dot->setBackgroundColor(color);
  dot->layer().setCornerRadius(scaled(3));
  dot->setClipsToBounds(true);
  auto label = result_cards::label(name, 12, gfx::FontWeight::regular, ink());
  item->addSubview(dot);
  item->addSubview(label);
  dot->makeConstraints([](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    make.leading.equalToSuperview().offset(scaled(16));
    make.centerY.equalToSuperview();
  });
  label->makeConstraints([&dot](ConstraintMaker& make) {
    make.leading.equalTo(dot->trailingAnchor()).offset(scaled(7));
    make.trailing.lessThanOrEqualToSuperview();
    make.centerY.equalToSuperview();
  });
  return item;
}

// Fills the card for a record and a host. A recycled cell may come from the other host, so title,
// button and panel are set for both cases and not just for the test screen.
void Tavrillon_HeartResult_AgeCell::configure(const Tavrillon_HeartModel_QX& model,
                                              bool onTestScreen) {
  qxs_heartAge = model.qxs_heart_age;
  qxs_actualAge = model.qxs_age;
  qxs_ageLabel->setText(std::to_string(qxs_heartAge));
  // A lower heart age is the good result: 45 against an actual 50 takes kBelow, 55 takes kAbove
  // and 50 takes kEqual.
  qxs_ageLabel->setTextColor(qxs_heartAge < qxs_actualAge   ? kBelow
                             : qxs_heartAge > qxs_actualAge ? kAbove
                                                            : kEqual);
  qxs_descriptionLabel->setAttributedText(result_cards::drawable(descriptionText(model)));

  qxs_titleLabel->setText(localized(onTestScreen ? kTestTitle : kResultTitle));
  qxs_testAgainButton->setHidden(!onTestScreen);
  // The hidden button keeps its constraints, so pinning to it on the result screen would leave an
  // empty strip where it would stand. There the panel reaches down to the card's bottom margin
  // instead.
  if (onTestScreen) {
    pinPanel(*qxs_descriptionView, qxs_testAgainButton->topAnchor(), 16);
  } else {
    pinPanel(*qxs_descriptionView, contentView()->bottomAnchor(), 16);
  }
  // Storing new ages does not move the pointer; this request leads to layoutSubviews, which places
  // it again.
  setNeedsLayout();
}

// Chooses the paragraph by sign and size of the difference and styles the phrase in it. Being
// static, it serves configure and cellHeight alike, which keeps the measured text equal to the
// shown one.
Tavrillon_AttributedText Tavrillon_HeartResult_AgeCell::descriptionText(
    const Tavrillon_HeartModel_QX& model) {
  const int difference = std::abs(model.qxs_age - model.qxs_heart_age);
  if (model.qxs_heart_age == model.qxs_age) {
    // Equal ages have no number to fill in, and the phrase changes colour only, not its font.
    const auto phrase = Tavrillon_AttributedText::styled(localized(kSamePhrase),
                                                         result_cards::colorAttributes(kEqual));
    return localizedHighlightTitle(kSameText, kSamePhrase, {phrase});
  }
  const bool younger = model.qxs_heart_age < model.qxs_age;
  const auto& texts = younger ? kYoungerTexts : kOlderTexts;
  // A heart age of 45 against 50 gives 5 and the first younger text; 38 against 50 gives 12 and
  // the second.
  const std::string paragraph =
      withDifference(texts[difference < kLargeDifference ? 0 : 1], difference);
  // Filled with the same number as the paragraph, so that the phrase matches the words in it.
  const std::string phraseText =
      withDifference(younger ? kYoungerPhrase : kOlderPhrase, difference);
  const auto phrase = Tavrillon_AttributedText::styled(
      phraseText,
      result_cards::fontAndColorAttributes(gfx::Font::system(scaled(20), gfx::FontWeight::bold),
                                           younger ? kBelow : kAbove));
  return localizedHighlightTitle(paragraph, phraseText, {phrase});
}

double Tavrillon_HeartResult_AgeCell::cellHeight(const Tavrillon_HeartModel_QX& model,
                                                 bool onTestScreen) {
  // Measured as the label shows it: the highlighted phrase is larger and bold, and measured in
  // the body font it could wrap a line short and lose the paragraph's last line.
  const double text = result_cards::measuredHeight(result_cards::drawable(descriptionText(model)),
                                                   textFont(), scaled(kTextWidth));
  // The text's height is already in points, so only the design sizes are scaled. Rounding it up
  // keeps a fraction of a point from costing the last line.
  return std::ceil(text) + scaled(onTestScreen ? kTestExtra : kResultExtra) + scaled(kBottomSlack);
}

// Maps the age difference onto the bar: equal ages stand in the middle, a younger heart moves left
// from 0.4 and an older one right from 0.6.
double Tavrillon_HeartResult_AgeCell::pointerFraction(int heartAge, int actualAge) {
  const long difference = static_cast<long>(heartAge) - actualAge;
  if (difference == 0) return 0.5;
  // At least 1 here, since 0 has returned above, and at most 10, so larger differences share the
  // outermost position.
  const double m = static_cast<double>(std::min<long>(std::labs(difference), kLargeDifference));
  // The 9 is kLargeDifference less 1, so t runs from 0 to 0.32, which is 80% of an outer segment's
  // 0.4. One year gives 0.4 or 0.6, the border of the normal segment; five years about 0.26 or
  // 0.74; ten or more 0.08 or 0.92, short of the bar's ends.
  const double t = (m - 1) / 9 * 0.8 * 0.4;
  return difference < 0 ? 0.4 - t : 0.6 + t;
}

void Tavrillon_HeartResult_AgeCell::qxs_testAgainButtonClick() {
  // The closure is empty after a reuse until the host sets it again, and calling an empty one
  // would throw.
  if (qxs_testAgainBlock) qxs_testAgainBlock();
}

void Tavrillon_HeartResult_AgeCell::prepareForReuse() {
  views::CollectionViewCell::prepareForReuse();
  // A recycled cell must not report taps to the host closure of its former row. Ages and texts
  // stay as they are until the next configure.
  qxs_testAgainBlock = nullptr;
}

void Tavrillon_HeartResult_AgeCell::layoutSubviews() {
  views::CollectionViewCell::layoutSubviews();
  // The content view has just been given the cell's size: lay it out from there (not from the
  // cell, which is being laid out) so that the bar's frame is that of the new size.
  contentView()->setNeedsLayout();
  contentView()->layer().layoutIfNeeded();
  // Has to come last, as it reads the bar's frame that the forced layout has just settled.
  layoutPointer();
}

// Works in the content view's coordinates, which bar and pointer share as siblings.
void Tavrillon_HeartResult_AgeCell::layoutPointer() {
  const gfx::Rect bar = qxs_progressView->frame();
  // Before its first layout the bar has no width to take a share of; a later layout pass places
  // the pointer.
  if (bar.width() <= 0) return;
  const double fraction = pointerFraction(qxs_heartAge, qxs_actualAge);
  // Taking off 7, half the pointer's width of 14, centres it on the fraction. Its height of 10 and
  // a gap of 3 place its bottom edge 3 above the bar.
  qxs_pointerImageView->setFrame({bar.minX() + bar.width() * fraction - scaled(7),
                                  bar.minY() - scaled(10) - scaled(3), scaled(14), scaled(10)});
}
