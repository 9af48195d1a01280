/*
 * Builds a settings row completely in its constructor: subviews first, then their place in the
 * content view, then the constraints that tie them together. The row holds no state of its own;
 * the screen writes to the public subviews each time it reuses the row. The arrow's direction and
 * the badge's text are settled once, at construction, so an existing row keeps them if the
 * language changes.
 */
#include "home/setting_list_cell.h"

#include <string>

#include "basics/design_style.h"
#include "basics/key.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "ui/view_extensions.h"

using design_style::scaled;
using views::ConstraintMaker;

namespace {

constexpr const char* kArrowImage = "qxs_set_arrow_right";
constexpr const char* kConnected = "Connected";
constexpr const char* kBullet = "\u2022 ";
constexpr const char* kMirroredLanguage = "ar";

constexpr double kIconLeading = 16;
constexpr double kIconSide = 36;
// The icon ends at 16 + 36 = 52, which leaves 10 design points before the title.
constexpr double kTitleLeading = 62;
constexpr double kArrowTrailing = 16;
constexpr double kArrowSide = 24;
constexpr double kBadgeGap = 8;
constexpr double kBadgeHeight = 23;
constexpr double kBadgePadding = 10;
constexpr double kSeparatorInset = 16;

}  // namespace

Tavrillon_SettingListCell::Tavrillon_SettingListCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  content.setBackgroundColor(gfx::Color::white());
  content.layer().setCornerRadius(scaled(16));
  content.setClipsToBounds(true);

  qxs_iconIMG = views::ImageView::make();
  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText("--");
  qxs_titleLabel->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::semibold));
  qxs_titleLabel->setTextColor(design_style::ink());

  qxs_arrowIMG = views::ImageView::make(gfx::Image::named(kArrowImage));
  // Leading and trailing constraints follow the reading direction, but the picture itself does
  // not, so it is flipped about its vertical axis here.
  if (Tavrillon_Key_QX::currentLanguage() == std::string(kMirroredLanguage)) {
    qxs_arrowIMG->setTransform(gfx::AffineTransform::scale(-1, 1));
  }

  qxs_connectedView = views::View::make();
  qxs_connectedView->setBackgroundColor(gfx::Color::rgb255(0, 180, 42));
  // About half the badge's height of 23, which gives it nearly round ends.
  qxs_connectedView->layer().setCornerRadius(scaled(11));
  qxs_connectedView->setClipsToBounds(true);
  qxs_connectedView->setHidden(true);
  qxs_connectedLabel = views::Label::make();
  // The bullet is joined on after the lookup, so the key stays the plain word.
  qxs_connectedLabel->setText(kBullet + localized(kConnected));
  qxs_connectedLabel->setFont(gfx::Font::system(scaled(12), gfx::FontWeight::semibold));
  qxs_connectedLabel->setTextColor(gfx::Color::white());
  qxs_connectedLabel->setTextAlignment(gfx::TextAlignment::center);
  qxs_connectedView->addSubview(qxs_connectedLabel);

  qxs_sepView = views::View::make();
  qxs_sepView->setBackgroundColor(gfx::Color::rgb255(239, 239, 239));

  // Must come before the constraints: they refer to the superview and to a sibling, which need a
  // common parent.
  addSubviews(content, {qxs_iconIMG, qxs_titleLabel, qxs_arrowIMG, qxs_connectedView, qxs_sepView});

  qxs_iconIMG->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(kIconLeading));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(kIconSide));
    make.height.equalTo(scaled(kIconSide));
  });
  // No width is set, so the title takes the width of its text.
  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(kTitleLeading));
    make.centerY.equalToSuperview();
  });
  qxs_arrowIMG->makeConstraints([](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(kArrowTrailing));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(kArrowSide));
    make.height.equalTo(scaled(kArrowSide));
  });
  // The badge hangs from the arrow, not from the row's edge. In a row of 370 the arrow starts at
  // 370 - 16 - 24 = 330, so the badge ends at 322. Its width is left out here because the label
  // inside supplies it.
  qxs_connectedView->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalTo(qxs_arrowIMG->leadingAnchor()).offset(-scaled(kBadgeGap));
    make.centerY.equalToSuperview();
    make.height.equalTo(scaled(kBadgeHeight));
  });
  // Pinned on all four sides, the label pushes the badge to its text's width plus 10 on either
  // side: a text of 60 makes a badge of 80. Dropping either side pin would leave the badge's width
  // undefined.
  qxs_connectedLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(kBadgePadding));
    make.trailing.equalToSuperview().offset(-scaled(kBadgePadding));
    make.top.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  qxs_sepView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(kSeparatorInset));
    make.trailing.equalToSuperview().offset(-scaled(kSeparatorInset));
    make.bottom.equalToSuperview();
    make.height.equalTo(1);  // one point on every screen
  });
}
