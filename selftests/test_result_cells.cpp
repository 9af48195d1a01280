/*
 * Lays out the two cards of a test's result and fills them: one with the score, its explanation
 * and a piece of advice, the other with tiles for further tests. Both make their views once, from
 * didMoveToSuperview or configure, and configure can be called again with new content. The top
 * card measures its two texts and sets the box heights from them. In the bottom card a tap goes
 * from a tile's recognizer to qxs_typeViewClick, which picks the stored type by the tile's tag and
 * hands it to the owner's block.
 */
#include "selftests/test_result_cells.h"

#include "basics/localization.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/layout_constraint.h"
#include "selftests/test_result_texts.h"
#include "selftests/test_style.h"

using selftest_style::scaled;

namespace {

// The score label ends at 74 + 72 = 146, which leaves 23 above the grey box.
constexpr double kGreyBoxTop = 169;
// The label's insets take 16 + 16 = 32 of this, so 8 are left over for the text.
constexpr double kGreyBoxPadding = 40;
// Here the insets take 50 above and 16 below, 66 together, which leaves 14 over.
constexpr double kPinkBoxPadding = 80;
constexpr double kBoxGap = 10;
constexpr double kBoxInset = 16;
// The card's texts wrap at this width (points) in this size.
constexpr double kTextWidth = 306;
// Shared by the labels and by textHeight, so that a change reaches both the drawing and the
// measuring.
constexpr double kTextSize = 16;

void makeCard(views::View& content) {
  content.setBackgroundColor(gfx::Color::white());
  content.layer().setCornerRadius(scaled(24));
  content.setClipsToBounds(true);
}

std::shared_ptr<views::Label> bodyLabel() {
  auto label = views::Label::make();
  label->setTextColor(selftest_style::secondaryText());
  label->setFont(gfx::Font::system(scaled(kTextSize)));
  // Zero sets no limit on the lines; the height of the box around the label has to make room for
  // them.
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

// ---- the top card ----

Tavrillon_TestResultTopCell::Tavrillon_TestResultTopCell(const views::Rect& frame)
    : views::CollectionViewCell(frame) {}

// Needs no card, so a height can be worked out before one exists. The size and width go in without
// scaled().
double Tavrillon_TestResultTopCell::textHeight(const std::string& text) {
  return gfx::TextLayout::measure(text, gfx::Font::system(kTextSize), kTextWidth).height;
}

void Tavrillon_TestResultTopCell::didMoveToSuperview() {
  views::CollectionViewCell::didMoveToSuperview();
  build();
}

void Tavrillon_TestResultTopCell::build() {
  if (built_) return;
  built_ = true;
  const auto& content = contentView();
  makeCard(*content);

  auto heading = views::Label::make();
  heading->setText(localized("Total score") + "\xEF\xBC\x9A");  // full-width colon
  heading->setTextColor(selftest_style::ink());
  heading->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  content->addSubview(heading);
  heading->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });

  qxs_valueLabel = views::Label::make();
  qxs_valueLabel->setTextColor(gfx::Color::rgb255(251, 58, 87));
  qxs_valueLabel->setFont(gfx::Font::system(scaled(60), gfx::FontWeight::heavy));
  content->addSubview(qxs_valueLabel);
  qxs_valueLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(74));
    make.height.equalTo(scaled(72));
  });

  qxs_textView = views::View::make();
  qxs_textView->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  qxs_textView->layer().setCornerRadius(scaled(16));
  qxs_textView->setClipsToBounds(true);
  content->addSubview(qxs_textView);

  qxs_infoLabel = bodyLabel();
  qxs_textView->addSubview(qxs_infoLabel);
  qxs_infoLabel->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview().inset(scaled(16)); });

  qxs_textView2 = views::View::make();
  qxs_textView2->setBackgroundColor(gfx::Color::rgb255(255, 239, 240));
  qxs_textView2->layer().setCornerRadius(scaled(16));
  qxs_textView2->setClipsToBounds(true);
  content->addSubview(qxs_textView2);

  qxs_iconIMG2 = views::ImageView::make(gfx::Image::named("qxs_addheart_tip_icon"));
  qxs_textView2->addSubview(qxs_iconIMG2);
  // The icon ends at 16 + 24 = 40 both across and down: the heading beside it starts at 43, and
  // the advice below it at 50.
  qxs_iconIMG2->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.width.equalTo(scaled(24));
    make.height.equalTo(scaled(24));
  });

  qxs_titleLabel2 = views::Label::make();
  qxs_titleLabel2->setTextColor(selftest_style::ink());
  qxs_titleLabel2->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::semibold));
  qxs_titleLabel2->setNumberOfLines(2);
  qxs_textView2->addSubview(qxs_titleLabel2);
  qxs_titleLabel2->makeConstraints([this](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(43));
    make.centerY.equalTo(qxs_iconIMG2->centerYAnchor());
    make.trailing.equalToSuperview().offset(-scaled(10));
  });

  qxs_infoLabel2 = bodyLabel();
  qxs_textView2->addSubview(qxs_infoLabel2);
  qxs_infoLabel2->makeConstraints([](views::ConstraintMaker& make) {
    make.edges.equalToSuperview().inset({scaled(50), scaled(16), scaled(16), scaled(16)});
  });

  // Starting heights for a card that has not been configured; configure replaces them with
  // measured ones.
  placeBoxes(scaled(200), scaled(234));
}

// Runs once from build and again for each configure, hence remakeConstraints. The lambdas hold the
// heights by reference, so they are valid only during this call.
void Tavrillon_TestResultTopCell::placeBoxes(double greyHeight, double pinkHeight) {
  qxs_textView->remakeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(kGreyBoxTop));
    make.leading.equalToSuperview().offset(scaled(kBoxInset));
    make.trailing.equalToSuperview().offset(-scaled(kBoxInset));
    make.height.equalTo(greyHeight);
  });
  // The pink box hangs from the grey one and moves with its height. At a scale of one, a result
  // text 57 high gives a grey box of 40 + 57 = 97, so the pink box starts at 169 + 97 + 10 = 276.
  qxs_textView2->remakeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_textView->bottomAnchor()).offset(scaled(kBoxGap));
    make.leading.equalToSuperview().offset(scaled(kBoxInset));
    make.trailing.equalToSuperview().offset(-scaled(kBoxInset));
    make.height.equalTo(pinkHeight);
  });
}

void Tavrillon_TestResultTopCell::configure(Tavrillon_TestType type, int score,
                                            const std::string& result, const std::string& advice) {
  // The labels are null until build has run, and configure may be the first call on the card.
  build();
  qxs_valueLabel->setText(std::to_string(score));
  qxs_infoLabel->setText(result);
  // The type serves only to find the heading, which is localised here, while the result and the
  // advice are shown as given.
  const auto heading = testAdviceTitle(type);
  qxs_titleLabel2->setText(heading.empty() ? std::string() : localized(heading));
  qxs_infoLabel2->setText(advice);
  // Has to follow the text changes in the same call, otherwise the boxes would keep the heights of
  // the previous texts.
  placeBoxes(scaled(kGreyBoxPadding) + textHeight(result),
             scaled(kPinkBoxPadding) + textHeight(advice));
}

// ---- the bottom card ----

Tavrillon_TestResultBottomCell::Tavrillon_TestResultBottomCell(const views::Rect& frame)
    : views::CollectionViewCell(frame) {}

void Tavrillon_TestResultBottomCell::didMoveToSuperview() {
  views::CollectionViewCell::didMoveToSuperview();
  build();
}

void Tavrillon_TestResultBottomCell::build() {
  if (built_) return;
  built_ = true;
  const auto& content = contentView();
  makeCard(*content);

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setTextColor(selftest_style::ink());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::semibold));
  content->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(26));
  });

  // shared_from_this needs a shared_ptr that already owns the card, so this cannot run in the
  // constructor. The handler holds the card weakly because the card owns the tiles and a strong
  // pointer would close a circle that keeps them all alive.
  const std::weak_ptr<Tavrillon_TestResultBottomCell> weak =
      std::static_pointer_cast<Tavrillon_TestResultBottomCell>(shared_from_this());
  // The tiles' places are plain points; their sizes are design sizes.
  const double tileWidth = scaled(Tavrillon_TestItemCell::kSingleWidth);
  const double tileHeight = scaled(Tavrillon_TestItemCell::kHeight);
  // Each pair is a tile's top edge and its tag. The tag also decides which member receives the
  // tile, and later which entry of qxs_types a tap stands for.
  const std::pair<double, int> places[] = {{62, kFirstTileTag}, {426, kSecondTileTag}};
  for (const auto& [top, tag] : places) {
    auto tile =
        std::make_shared<Tavrillon_TestItemCell>(views::Rect{16, top, tileWidth, tileHeight});
    tile->setTag(tag);
    tile->setUserInteractionEnabled(true);
    tile->addGestureRecognizer(
        views::TapGestureRecognizer::make([weak](views::GestureRecognizer& recognizer) {
          if (auto card = weak.lock()) card->qxs_typeViewClick(recognizer);
        }));
    content->addSubview(tile);
    (tag == kFirstTileTag ? qxs_typeView1 : qxs_typeView2) = tile;
  }
}

void Tavrillon_TestResultBottomCell::configure(std::vector<Tavrillon_TestType> types,
                                               const std::string& title) {
  build();
  qxs_titleLabel->setText(title);
  qxs_types = std::move(types);
  // With one type the second tile is left untouched, and with none both are. Types after the
  // second are stored but not shown.
  if (!qxs_types.empty()) qxs_typeView1->configure(qxs_types[0]);
  if (qxs_types.size() >= 2) qxs_typeView2->configure(qxs_types[1]);
}

void Tavrillon_TestResultBottomCell::qxs_typeViewClick(views::GestureRecognizer& recognizer) {
  const auto tile = recognizer.view();
  // Tag 10 means entry 0; anything else, a recognizer without a view included, means entry 1. With
  // a single stored type, entry 1 is out of range and the tap ends at the check below.
  const std::size_t entry = tile && tile->tag() == kFirstTileTag ? 0 : 1;
  // A tile without a type shows placeholders and does nothing.
  if (entry >= qxs_types.size()) return;
  // The block may drop the last other reference to the card, so this one keeps it alive until the
  // call returns.
  const auto keep = shared_from_this();
  // Calls a copy, so the block may replace or clear qxs_didSelectBlock while it runs. An empty
  // block is skipped.
  if (auto block = qxs_didSelectBlock) block(qxs_types[entry]);
}
