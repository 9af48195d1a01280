#include "ui/bmi_unit_alert_view.h"

#include <array>
#include <cstdint>
#include <string>

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/label.h"

namespace {

constexpr int kFirstRowTag = 100;
constexpr std::array<const char*, 2> kOptionTexts = {"SI Units", "Imperial Units"};
constexpr const char* kTitle = "Units";
constexpr const char* kUnselectedImage = "qxs_btn_unselected";
constexpr const char* kSelectedImage = "qxs_btn_selected";

constexpr double kPanelHeight = 345;
constexpr double kPanelOverhang = 20;  // below the bottom edge, hiding the lower corners
constexpr double kRowWidth = 370;
constexpr double kRowHeight = 74;
constexpr double kFirstRowTop = 89;
constexpr double kRowPitch = 90;
constexpr double kMarkSize = 22;
constexpr double kRowInset = 24;

const gfx::Color kTextColor = gfx::Color::rgb255(15, 15, 26);
const gfx::Color kSelectedBorder = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kPlainBorder = gfx::Color::rgb255(241, 241, 241);

double scaled(double design) {
  return design / layoutScale();
}

}  // namespace

Tavrillon_BMIUnit_AlertView::Tavrillon_BMIUnit_AlertView(PassKey, const gfx::Rect& frame)
    : views::View(frame) {}

std::shared_ptr<Tavrillon_BMIUnit_AlertView> Tavrillon_BMIUnit_AlertView::make(
    const gfx::Rect& frame) {
  auto sheet = std::make_shared<Tavrillon_BMIUnit_AlertView>(PassKey(), frame);
  sheet->build();
  return sheet;
}

void Tavrillon_BMIUnit_AlertView::build() {
  setBackgroundColor(gfx::Color::black().withAlpha(0.2));
  const std::weak_ptr<Tavrillon_BMIUnit_AlertView> weak =
      std::static_pointer_cast<Tavrillon_BMIUnit_AlertView>(self());

  dismissArea_ = views::View::make();
  dismissArea_->setBackgroundColor(gfx::Color::clear());
  dismissArea_->addGestureRecognizer(views::TapGestureRecognizer::make([weak](auto&) {
    if (auto sheet = weak.lock()) sheet->qxs_closeClearViewClick();
  }));
  addSubview(dismissArea_);

  qxs_alertContentView = views::View::make();
  qxs_alertContentView->setBackgroundColor(gfx::Color::white());
  qxs_alertContentView->layer().setCornerRadius(scaled(24));
  qxs_alertContentView->setClipsToBounds(true);
  addSubview(qxs_alertContentView);

  titleLabel_ = views::Label::make();
  titleLabel_->setText(localized(kTitle));
  titleLabel_->setTextColor(kTextColor);
  titleLabel_->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  titleLabel_->setTextAlignment(views::TextAlignment::center);
  qxs_alertContentView->addSubview(titleLabel_);

  const std::int64_t stored = Tavrillon_Key_QX::unitIndex();
  for (std::size_t i = 0; i < kOptionTexts.size(); ++i) {
    const bool chosen = static_cast<std::int64_t>(i) == stored;
    auto row = views::View::make();
    row->setBackgroundColor(gfx::Color::white());
    row->layer().setCornerRadius(scaled(16));
    row->setClipsToBounds(true);
    row->setTag(kFirstRowTag + static_cast<int>(i));
    row->layer().setBorderWidth(scaled(chosen ? 3 : 2));
    row->layer().setBorderColor(chosen ? kSelectedBorder : kPlainBorder);
    row->addGestureRecognizer(views::TapGestureRecognizer::make([weak](auto& recognizer) {
      if (auto sheet = weak.lock()) sheet->qxs_unitSelectViewClick(recognizer);
    }));
    qxs_alertContentView->addSubview(row);

    auto label = views::Label::make();
    label->setText(localized(kOptionTexts[i]));
    label->setTextColor(kTextColor);
    label->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::bold));
    row->addSubview(label);

    auto mark = views::Button::make(views::ButtonType::custom);
    mark->setImage(gfx::Image::named(kUnselectedImage), views::control_state::normal);
    mark->setImage(gfx::Image::named(kSelectedImage), views::control_state::selected);
    mark->setSelected(chosen);
    mark->setUserInteractionEnabled(false);  // the row takes the tap
    row->addSubview(mark);

    rows_.push_back(row);
    rowLabels_.push_back(label);
    buttons.push_back(mark);
  }

  setNeedsLayout();
  layoutIfNeeded();
  // A full panel height down, so the panel starts wholly out of sight on any screen width.
  qxs_alertContentView->setTransform(gfx::AffineTransform::translation(0, scaled(kPanelHeight)));
  const std::weak_ptr<views::View> panel = qxs_alertContentView;
  views::View::animate(0.3, [panel] {
    if (auto p = panel.lock()) p->setTransform(gfx::AffineTransform());
  });
}

void Tavrillon_BMIUnit_AlertView::layoutSubviews() {
  views::View::layoutSubviews();
  if (!qxs_alertContentView) return;
  const double w = bounds().width();
  const double h = bounds().height();
  const double panelHeight = scaled(kPanelHeight);
  const double panelTop = h + scaled(kPanelOverhang) - panelHeight;
  dismissArea_->setFrame({0, 0, w, panelTop});
  // The transform is left alone, so a layout pass during the slide-in does not stop it.
  qxs_alertContentView->setBounds({0, 0, w, panelHeight});
  qxs_alertContentView->setCenter({w / 2, panelTop + panelHeight / 2});
  titleLabel_->setFrame({0, scaled(30), w, scaled(25)});
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const double rowWidth = scaled(kRowWidth);
    const double rowHeight = scaled(kRowHeight);
    rows_[i]->setFrame({(w - rowWidth) / 2,
                        scaled(kFirstRowTop + kRowPitch * static_cast<double>(i)), rowWidth,
                        rowHeight});
    const double mark = scaled(kMarkSize);
    const double inset = scaled(kRowInset);
    buttons[i]->setFrame({rowWidth - inset - mark, (rowHeight - mark) / 2, mark, mark});
    const double labelHeight = rowLabels_[i]->intrinsicContentSize().height;
    rowLabels_[i]->setFrame(
        {inset, (rowHeight - labelHeight) / 2, rowWidth - 3 * inset - mark, labelHeight});
  }
}

void Tavrillon_BMIUnit_AlertView::close() {
  removeFromSuperview();
}

void Tavrillon_BMIUnit_AlertView::qxs_unitSelectViewClick(views::GestureRecognizer& recognizer) {
  // The window may hold the last reference: leaving it must not end this call's object.
  const auto keepAlive = self();
  const auto row = recognizer.view();
  const std::int64_t index = row ? row->tag() - kFirstRowTag : 0;
  close();
  Tavrillon_Key_QX::unitIndexKey.set(index);
  if (auto complete = qxs_complete) complete();
}

void Tavrillon_BMIUnit_AlertView::qxs_closeClearViewClick() {
  const auto keepAlive = self();
  close();
  if (auto complete = qxs_complete) complete();
}
