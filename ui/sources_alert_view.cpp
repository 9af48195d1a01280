#include "ui/sources_alert_view.h"

#include "basics/design_style.h"
#include "platform/graphics/attributed_string.h"
#include "platform/views/layout_constraint.h"

using design_style::scaled;

namespace {

constexpr const char* kOK = "OK";
constexpr double kPanelHeight = 300;
constexpr double kPanelOverhang = 20;  // below the bottom edge, hiding the lower corners
constexpr double kSlideDistance = 345;
constexpr double kTextWidth = 370;

}  // namespace

Tavrillon_SourcesAlertView::Tavrillon_SourcesAlertView(const views::Rect& frame)
    : views::View(frame) {}

void Tavrillon_SourcesAlertView::build(const Content& content) {
  setBackgroundColor(gfx::Color::black().withAlpha(0.3));
  const std::weak_ptr<Tavrillon_SourcesAlertView> weak =
      std::static_pointer_cast<Tavrillon_SourcesAlertView>(self());

  qxs_closeClearView = views::View::make();
  qxs_closeClearView->setBackgroundColor(gfx::Color::clear());
  qxs_closeClearView->setAccessibilityIdentifier("qxs_closeClearView");
  qxs_closeClearView->setUserInteractionEnabled(true);
  qxs_closeClearView->addGestureRecognizer(views::TapGestureRecognizer::make([weak](auto&) {
    if (auto popUp = weak.lock()) popUp->qxs_closeClearViewClick();
  }));
  addSubview(qxs_closeClearView);

  qxs_alertContentView = views::View::make();
  qxs_alertContentView->setBackgroundColor(gfx::Color::white());
  qxs_alertContentView->layer().setCornerRadius(scaled(24));
  qxs_alertContentView->setClipsToBounds(true);
  addSubview(qxs_alertContentView);

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(content.statement);
  qxs_titleLabel->setTextColor(design_style::ink());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::semibold));
  qxs_titleLabel->setNumberOfLines(content.statementLines);
  if (content.statementLines > 0) {
    qxs_titleLabel->setAdjustsFontSizeToFitWidth(true);
    qxs_titleLabel->setMinimumScaleFactor(0.75);
  }
  qxs_titleLabel->setTextAlignment(views::TextAlignment::center);
  qxs_alertContentView->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(30));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kTextWidth));
  });

  gfx::AttributedString source(content.sourcePrefix,
                               {.font = gfx::Font::system(scaled(16), gfx::FontWeight::medium),
                                .foregroundColor = design_style::ink()});
  if (!content.address.empty()) {
    linkRange = std::pair{source.length(), content.address.size()};
    source.append(content.address, {.font = gfx::Font::system(scaled(16)),
                                    .foregroundColor = gfx::Color::rgb255(241, 117, 125)});
  }
  qxs_sourceLabel = views::Label::make();
  qxs_sourceLabel->setAttributedText(source);
  qxs_sourceLabel->setNumberOfLines(3);
  qxs_sourceLabel->setTextAlignment(views::TextAlignment::center);
  // An address has no blanks to break at.
  qxs_sourceLabel->setLineBreakMode(views::LineBreakMode::byCharWrapping);
  qxs_sourceLabel->setUserInteractionEnabled(true);
  qxs_sourceLabel->addGestureRecognizer(
      views::TapGestureRecognizer::make([weak](views::GestureRecognizer& recognizer) {
        if (auto popUp = weak.lock()) popUp->qxs_sourceLabelClick(recognizer);
      }));
  // Without an address there is no source to name: "Source:" alone would promise one.
  qxs_sourceLabel->setHidden(content.address.empty());
  qxs_alertContentView->addSubview(qxs_sourceLabel);
  qxs_sourceLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(20));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kTextWidth));
  });

  qxs_mainBtn = views::Button::make(views::ButtonType::custom);
  qxs_mainBtn->setTitle(kOK);
  qxs_mainBtn->titleLabel()->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_mainBtn->setTitleColor(gfx::Color::white());
  qxs_mainBtn->setBackgroundImage(design_style::pixel(design_style::accent()));
  qxs_mainBtn->layer().setCornerRadius(scaled(16));
  qxs_mainBtn->setClipsToBounds(true);
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto popUp = weak.lock()) popUp->qxs_mainBtnClick();
  });
  qxs_alertContentView->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-scaled(54));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(354));
    make.height.equalTo(scaled(54));
  });

  setNeedsLayout();
  layoutIfNeeded();
  qxs_alertContentView->setTransform(gfx::AffineTransform::translation(0, scaled(kSlideDistance)));
  const std::weak_ptr<views::View> panel = qxs_alertContentView;
  views::View::animate(0.3, [panel] {
    if (auto p = panel.lock()) p->setTransform(gfx::AffineTransform());
  });
}

void Tavrillon_SourcesAlertView::layoutSubviews() {
  views::View::layoutSubviews();
  if (!qxs_alertContentView) return;
  const double w = bounds().width();
  const double panelHeight = scaled(kPanelHeight);
  const double panelTop = bounds().height() + scaled(kPanelOverhang) - panelHeight;
  qxs_closeClearView->setFrame({0, 0, w, panelTop});
  // The transform is left alone, so a layout pass during the slide-in does not stop it.
  qxs_alertContentView->setBounds({0, 0, w, panelHeight});
  qxs_alertContentView->setCenter({w / 2, panelTop + panelHeight / 2});
}

void Tavrillon_SourcesAlertView::qxs_mainBtnClick() {
  // The window may hold the last reference: removing must not end this call's object.
  const auto keepAlive = self();
  removeFromSuperview();
}

void Tavrillon_SourcesAlertView::qxs_closeClearViewClick() {
  const auto keepAlive = self();
  removeFromSuperview();
  if (auto complete = qxs_complete) complete();
}

void Tavrillon_SourcesAlertView::qxs_sourceLabelClick(views::GestureRecognizer& recognizer) {
  if (!linkRange) return;
  const views::Point at = recognizer.location(qxs_sourceLabel.get());
  bool onAddress = false;
  for (const auto& rect : qxs_sourceLabel->rectsForRange(linkRange->first, linkRange->second))
    onAddress = onAddress || rect.contains(at);
  if (!onAddress) return;
  const auto keepAlive = self();
  openSource();
  removeFromSuperview();
}
