/*
 * Builds the whole card once in the constructor; after that, configure changes only its texts,
 * chip, ring and the place of the value label. The model becomes either a heart record or nothing,
 * and both branches of configure set the same parts, because a reused card still carries whatever
 * it showed last. A ring is not recoloured in place: replaceGauge swaps in a new one, and
 * gaugeShowsReading_ records which kind is up so that an empty card is not rebuilt for nothing.
 * Taps leave through two closures that the owner sets.
 */
#include "home/home_heart_cell.h"

#include <cstdio>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/core/date_formatter.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

// 0.86 pi to 0.14 pi clockwise: 230.4 degrees over the top, open at the bottom.
constexpr double kGaugeStart = 2.701769682087222;
constexpr double kGaugeEnd = 0.4398229715025711;
constexpr double kGaugeSide = 350;
// The reading at which the arc is full. Raising it makes every reading fill less of the ring.
constexpr double kBpmFullArc = 200;

const gfx::Color kEmptyRing = gfx::Color::rgb255(230, 230, 230);
const gfx::Color kGrey = gfx::Color::rgb255(246, 246, 246);

// In design units the heart picture ends at 142 + 140 = 282 and the metric blocks begin at 464 -
// 20 - 60 = 384. The value label runs from 306 to 361, so it fits between them; a change to one of
// these sizes has to respect the others.
constexpr double kValueTop = 306;
constexpr double kValueHeight = 55;

}  // namespace

// The order of the steps matters. The panel has to exist before replaceGauge inserts a ring into
// it, and the value label has to exist before the chip that is centred on it and before the two
// closing calls that give it a first text and place.
Tavrillon_Home_HeartCell::Tavrillon_Home_HeartCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();

  auto title = result_cards::label("Tavrillon", 28, gfx::FontWeight::semibold, ink());
  content.addSubview(title);
  title->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    // The title's 44 points end exactly at the lower edge of the bar: with a bar height of 91 it
    // runs from 47 to 91. Neither number goes through scaled().
    make.top.equalToSuperview().offset(navigationBarHeight() - 44);
    make.height.equalTo(44);
  });

  settingButton = views::Button::make(views::ButtonType::custom);
  settingButton->setImage(gfx::Image::named("qxs_home_setting"));
  settingButton->setAccessibilityIdentifier("home-settings");
  // The closure holds a plain this. A shared pointer would make the card own itself through its
  // own button and never be freed.
  settingButton->addAction(views::control_event::touchUpInside,
                           [this](views::Control&) { qxs_go_setBtnClick(); });
  content.addSubview(settingButton);
  settingButton->makeConstraints([&title](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(48), scaled(48)});
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(title->centerYAnchor());
  });

  qxs_heartView = views::View::make();
  qxs_heartView->setBackgroundColor(gfx::Color::white());
  qxs_heartView->layer().setCornerRadius(scaled(24));
  qxs_heartView->setClipsToBounds(true);
  content.addSubview(qxs_heartView);
  // The bar height plus 30 and 464 design units is also the height the home screen gives this
  // card, so the panel reaches the card's bottom edge. Both places read the same two constants.
  qxs_heartView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kPanelTop));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(kPanelHeight));
  });
  auto& panel = *qxs_heartView;

  auto heading = result_cards::label(localized("Heart rate"), 22, gfx::FontWeight::semibold, ink());
  panel.addSubview(heading);
  heading->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(25));
  });

  qxs_dateTimeLabel =
      result_cards::label(localized("Latest results") + ": --", 13, gfx::FontWeight::regular,
                          gfx::Color::rgb255(143, 143, 143));
  panel.addSubview(qxs_dateTimeLabel);
  qxs_dateTimeLabel->makeConstraints([&heading](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(heading->centerYAnchor());
    make.height.equalTo(scaled(16));
  });

  replaceGauge(kEmptyRing, 0);

  auto dial = views::ImageView::make(gfx::Image::named("qxs_home_kedu"));
  panel.addSubview(dial);
  dial->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(92));
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(251), scaled(178)});
  });

  heartImageView = views::ImageView::make(gfx::Image::named("qxs_home_heart"));
  // The tap recogniser below depends on the picture taking touches.
  heartImageView->setUserInteractionEnabled(true);
  heartImageView->setAccessibilityIdentifier("home-heart-measure");
  heartImageView->addGestureRecognizer(views::TapGestureRecognizer::make(
      [this](views::GestureRecognizer&) { qxs_addHeartValueClick(); }));
  panel.addSubview(heartImageView);
  heartImageView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(142));
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(140), scaled(140)});
  });

  qxs_valueLabel = result_cards::label("", 20, gfx::FontWeight::bold, ink());
  panel.addSubview(qxs_valueLabel);

  auto rmssd = makeMetricBlock("RMSSD");
  auto sdnn = makeMetricBlock("SDNN");
  // On a card 370 design units wide the two blocks leave an even gap: 370 - 2 * 16 - 2 * 161 = 16
  // between them, the same as at the sides.
  for (const auto& block : {rmssd, sdnn}) {
    panel.addSubview(block);
    const bool left = block == rmssd;
    block->makeConstraints([left](ConstraintMaker& make) {
      if (left) {
        make.leading.equalToSuperview().offset(scaled(16));
      } else {
        make.trailing.equalToSuperview().offset(-scaled(16));
      }
      make.bottom.equalToSuperview().offset(-scaled(20));
      make.size.equalTo(gfx::Size{scaled(161), scaled(60)});
    });
  }

  // The chip is a child of the content view although the label it is centred on sits in the panel.
  // The constraint can join them because both lie under the content view. It stays hidden until a
  // reading supplies a level.
  qxs_healthStatusBtn = Tavrillon_Health_StatusCell::pill(30);
  qxs_healthStatusBtn->setHidden(true);
  content.addSubview(qxs_healthStatusBtn);
  qxs_healthStatusBtn->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(50));
    make.centerY.equalTo(qxs_valueLabel->centerYAnchor());
    make.height.equalTo(scaled(30));
  });

  showValueText("--");
  placeValueLabel(false);
}

std::shared_ptr<views::View> Tavrillon_Home_HeartCell::makeMetricBlock(const std::string& title) {
  auto block = views::View::make();
  block->setBackgroundColor(gfx::Color::white());

  auto strip = views::View::make();
  strip->setBackgroundColor(kGrey);
  strip->layer().setCornerRadius(scaled(2));
  strip->setClipsToBounds(true);
  block->addSubview(strip);
  strip->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.top.equalToSuperview();
    make.bottom.equalToSuperview();
    make.width.equalTo(scaled(4));
  });

  auto inner = views::View::make();
  inner->setBackgroundColor(kGrey);
  inner->layer().setCornerRadius(scaled(6));
  inner->setClipsToBounds(true);
  block->addSubview(inner);
  // The strip takes 4, then 4 stay free, then this box takes 153: together the 161 that the
  // constructor gives the whole block.
  inner->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(8));
    make.top.equalToSuperview();
    make.bottom.equalToSuperview();
    make.width.equalTo(scaled(153));
  });

  // Only the displayed name is localized. The raw title decides at the end which member keeps the
  // value label, and any title other than "RMSSD" lands in the SDNN one.
  auto name = result_cards::label(localized(title), 14, gfx::FontWeight::medium, ink());
  inner->addSubview(name);
  name->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(12));
    make.top.equalToSuperview().offset(scaled(5));
    make.height.equalTo(scaled(20));
  });

  auto value = result_cards::label("--", 22, gfx::FontWeight::heavy, ink());
  inner->addSubview(value);
  value->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(12));
    make.top.equalToSuperview().offset(scaled(30));
    make.height.equalTo(scaled(26));
  });

  auto unit =
      result_cards::label("ms", 16, gfx::FontWeight::semibold, gfx::Color::rgb255(89, 89, 89));
  inner->addSubview(unit);
  // The unit hangs on the value's trailing edge, so it moves along as the number gets longer.
  unit->makeConstraints([&value](ConstraintMaker& make) {
    make.leading.equalTo(value->trailingAnchor()).offset(scaled(4));
    make.bottom.equalTo(value->bottomAnchor()).offset(-scaled(5));
    make.height.equalTo(scaled(18));
  });

  (title == "RMSSD" ? qxs_rmssd_valueLabel : qxs_sdnn_valueLabel) = value;
  return block;
}

double Tavrillon_Home_HeartCell::gaugeProgress(int bpm) {
  // The cast comes before the division; dividing two whole numbers would give 0 for every reading
  // below 200. A reading of 75 gives 0.375.
  return static_cast<double>(bpm) / kBpmFullArc;
}

std::string Tavrillon_Home_HeartCell::dateLine(core::Date date) {
  core::DateFormatter formatter;
  formatter.setDateFormat("dd/MM/yy");
  return localized("Latest results") + ": " + formatter.stringFromDate(date);
}

std::string Tavrillon_Home_HeartCell::sdnnText(double sdnn) {
  const auto whole = records::truncatedInteger<int>(sdnn);
  // The test asks whether there is a number, not whether it is nonzero, so an SDNN of 0 prints "0"
  // and not dashes.
  return whole ? std::to_string(*whole) : "--";
}

void Tavrillon_Home_HeartCell::replaceGauge(const gfx::Color& color, double progress) {
  // The pointer is still null when the constructor calls this for the first time. Later the old
  // ring has to leave the panel here, or it would stay visible under the new one.
  if (qxs_progressView) qxs_progressView->removeFromSuperview();
  // With 10 on the left and a side of 350, the ring is centred on a card 370 design units wide.
  auto gauge = VXProgress::make({scaled(10), scaled(44), scaled(kGaugeSide), scaled(kGaugeSide)});
  gauge->setType(VXProgressType::circle);
  auto data = std::make_shared<VXData>();
  data->isGradient = true;
  data->realWidth = scaled(kGaugeSide);
  data->lineWidth = scaled(22);
  data->startAngle = kGaugeStart;
  data->endAngle = kGaugeEnd;
  data->backColor = kGrey;
  // The gradient gets the same colour at both ends, so the arc comes out in one flat colour.
  data->colors = {color, color};
  gauge->setData(data);
  qxs_progressView = gauge;
  // Index 0 puts the ring behind the dial, the heart picture and the labels, also when it is
  // replaced long after they were added.
  qxs_heartView->insertSubview(gauge, 0);
  gauge->setProgress(progress);
}

void Tavrillon_Home_HeartCell::placeValueLabel(bool withReading) {
  // The constraints are remade rather than added to, since a leading edge and a centre left over
  // from the other state would both try to place the label. With a reading the label moves left to
  // make room for the chip at the right.
  qxs_valueLabel->remakeConstraints([withReading](ConstraintMaker& make) {
    if (withReading) {
      make.leading.equalToSuperview().offset(scaled(50));
    } else {
      make.centerX.equalToSuperview();
    }
    make.top.equalToSuperview().offset(scaled(kValueTop));
    make.height.equalTo(scaled(kValueHeight));
  });
}

void Tavrillon_Home_HeartCell::showValueText(const std::string& number) {
  // The number in the larger type, "bpm" right after it in the label's own.
  gfx::AttributedString text(number,
                             {.font = gfx::Font::system(scaled(46), gfx::FontWeight::bold)});
  text.append("bpm");
  qxs_valueLabel->setAttributedText(text);
}

void Tavrillon_Home_HeartCell::configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  // The cast yields null for a null model as well as for a model of another kind, so one test
  // covers both.
  auto record = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!record) {
    qxs_dateTimeLabel->setText(localized("Latest results") + ": --");
    qxs_rmssd_valueLabel->setText("--");
    qxs_sdnn_valueLabel->setText("--");
    showValueText("--");
    qxs_healthStatusBtn->setHidden(true);
    placeValueLabel(false);
    // A card whose readings were all deleted goes back to the empty ring of a new card rather
    // than keep a reading that no longer exists.
    if (gaugeShowsReading_) replaceGauge(kEmptyRing, 0);
    // Once this is false, a further configure without a reading leaves the grey ring as it is.
    gaugeShowsReading_ = false;
    return;
  }

  // Undoes the hiding done by the constructor or by an earlier configure without a reading.
  qxs_healthStatusBtn->setHidden(false);
  qxs_rmssd_valueLabel->setText(std::to_string(record->rmssd()));
  qxs_sdnn_valueLabel->setText(sdnnText(record->sdnn()));
  qxs_dateTimeLabel->setText(dateLine(record->qxs_date()));
  showValueText(std::to_string(record->qxs_heart_value));

  const auto& level = record->qxs_heart_infoTuples();
  // One level supplies the ring's colour, the chip's background and the chip's text, so the three
  // agree.
  const gfx::Color color = result_cards::color(level.color);
  replaceGauge(color, gaugeProgress(record->qxs_heart_value));
  gaugeShowsReading_ = true;

  // The home card puts the emoji right against the level's name.
  qxs_healthStatusBtn->qxs_titleLabel->setText(level.icon + localized(level.title));
  qxs_healthStatusBtn->setBackgroundColor(color);
  placeValueLabel(true);
}

void Tavrillon_Home_HeartCell::qxs_addHeartValueClick() {
  // Calling an empty std::function throws, so a tap before the owner has set the block does
  // nothing.
  if (qxs_go_addBtnBlock) qxs_go_addBtnBlock();
}

void Tavrillon_Home_HeartCell::qxs_go_setBtnClick() {
  if (qxs_go_setBtnBlock) qxs_go_setBtnBlock();
}
