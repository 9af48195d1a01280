#include "selftests/question_alert_view1.h"

#include "app/console_log.h"
#include "platform/views/layout_constraint.h"
#include "selftests/test_style.h"
#include "services/network_target.h"

using selftest_style::scaled;

namespace {

constexpr const char* kDepressionPath = "/articles/PMC1495268/";
constexpr const char* kStressPath = "/scales/perceived-stress-scale-14-item/?";
constexpr const char* kAnxietyPath =
    "/core/journals/the-british-journal-of-psychiatry/article/"
    "psychometric-properties-of-the-social-phobia-inventory-spin/"
    "9E4A3EE20D2B1A6C222CDB5807AC086A";

// Plain texts, shown as they are in every language.
constexpr const char* kNotice =
    "These results are for reference only. If you feel any discomfort, please consult a doctor.";
constexpr const char* kSourcePrefix = "Source of results:";
constexpr const char* kOK = "OK";

constexpr double kCardHeight = 300;
constexpr double kCardOverhang = 20;  // below the bottom edge, hiding the lower corners
constexpr double kSlideDistance = 345;
constexpr double kTextWidth = 370;

// Where each group's reference page lies: the setting holding its host, and the fixed path.
struct ReferencePage {
  const char* setting = nullptr;
  const char* path = nullptr;
};

ReferencePage referencePage(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
    case Tavrillon_TestType::Elderly_people:
      return {kSelfTestSourceDepressionSetting, kDepressionPath};
    case Tavrillon_TestType::Insomnia_diagnosis:
    case Tavrillon_TestType::PST_Psychological_pressure:
    case Tavrillon_TestType::Psychological_pressure:
      return {kSelfTestSourceStressSetting, kStressPath};
    case Tavrillon_TestType::Anxiety:
    case Tavrillon_TestType::Social_fear:
      return {kSelfTestSourceAnxietySetting, kAnxietyPath};
    case Tavrillon_TestType::heart_age:
      break;
  }
  return {};
}

}  // namespace

const char* testReferenceSetting(Tavrillon_TestType type) {
  return referencePage(type).setting;
}

std::optional<std::string> testReferenceAddress(Tavrillon_TestType type) {
  const char* setting = testReferenceSetting(type);
  if (!setting) return std::nullopt;
  auto base = tavrillonBaseAddress(setting);
  if (!base) return std::nullopt;
  return *base + referencePage(type).path;
}

Tavrillon_QuestionAlertView1::Tavrillon_QuestionAlertView1(PassKey, Tavrillon_TestType type,
                                                           const views::Rect& frame)
    : views::View(frame), type(type) {}

std::shared_ptr<Tavrillon_QuestionAlertView1> Tavrillon_QuestionAlertView1::make(
    Tavrillon_TestType type, const views::Rect& frame) {
  auto popUp = std::make_shared<Tavrillon_QuestionAlertView1>(PassKey(), type, frame);
  popUp->build();
  return popUp;
}

void Tavrillon_QuestionAlertView1::build() {
  setBackgroundColor(gfx::Color::black().withAlpha(0.3));
  const std::weak_ptr<Tavrillon_QuestionAlertView1> weak =
      std::static_pointer_cast<Tavrillon_QuestionAlertView1>(self());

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
  qxs_titleLabel->setText(kNotice);
  qxs_titleLabel->setTextColor(selftest_style::ink());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::semibold));
  qxs_titleLabel->setNumberOfLines(2);
  // The notice must be read whole: in a wider font it shrinks a little rather than lose its end.
  qxs_titleLabel->setAdjustsFontSizeToFitWidth(true);
  qxs_titleLabel->setMinimumScaleFactor(0.75);
  qxs_titleLabel->setTextAlignment(views::TextAlignment::center);
  qxs_alertContentView->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(30));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kTextWidth));
  });

  gfx::AttributedString source(kSourcePrefix,
                               {.font = gfx::Font::system(scaled(16), gfx::FontWeight::medium),
                                .foregroundColor = selftest_style::ink()});
  if (auto address = testReferenceAddress(type)) {
    linkRange = std::pair{source.length(), address->size()};
    source.append(*address, {.font = gfx::Font::system(scaled(16)),
                             .foregroundColor = gfx::Color::rgb255(241, 117, 125)});
  } else if (const char* setting = testReferenceSetting(type)) {
    consoleLog(std::string("[SelfTest] no reference page: the setting ") + setting + " is missing");
  }
  qxs_sourceLabel = views::Label::make();
  qxs_sourceLabel->setAttributedText(source);
  qxs_sourceLabel->setNumberOfLines(3);
  qxs_sourceLabel->setTextAlignment(views::TextAlignment::center);
  qxs_sourceLabel->setLineBreakMode(views::LineBreakMode::byCharWrapping);
  qxs_sourceLabel->setUserInteractionEnabled(true);
  qxs_sourceLabel->addGestureRecognizer(
      views::TapGestureRecognizer::make([weak](views::GestureRecognizer& recognizer) {
        if (auto popUp = weak.lock()) popUp->qxs_sourceLabelClick(recognizer);
      }));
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
  qxs_mainBtn->setBackgroundImage(selftest_style::accentPixel());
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
  const std::weak_ptr<views::View> card = qxs_alertContentView;
  views::View::animate(0.3, [card] {
    if (auto c = card.lock()) c->setTransform(gfx::AffineTransform());
  });
}

void Tavrillon_QuestionAlertView1::layoutSubviews() {
  views::View::layoutSubviews();
  if (!qxs_alertContentView) return;
  const double w = bounds().width();
  const double cardHeight = scaled(kCardHeight);
  const double cardTop = bounds().height() + scaled(kCardOverhang) - cardHeight;
  qxs_closeClearView->setFrame({0, 0, w, cardTop});
  // The transform is left alone, so a layout pass during the slide-in does not stop it.
  qxs_alertContentView->setBounds({0, 0, w, cardHeight});
  qxs_alertContentView->setCenter({w / 2, cardTop + cardHeight / 2});
}

void Tavrillon_QuestionAlertView1::qxs_mainBtnClick() {
  // The window may hold the last reference: removing must not end this call's object.
  const auto keepAlive = self();
  removeFromSuperview();
}

void Tavrillon_QuestionAlertView1::qxs_closeClearViewClick() {
  const auto keepAlive = self();
  removeFromSuperview();
  if (auto complete = qxs_complete) complete();
}

void Tavrillon_QuestionAlertView1::qxs_sourceLabelClick(views::GestureRecognizer& recognizer) {
  if (!linkRange) return;
  const auto index = qxs_sourceLabel->characterIndexAt(recognizer.location(qxs_sourceLabel.get()));
  if (!index || *index < linkRange->first || *index >= linkRange->first + linkRange->second) return;
  const auto keepAlive = self();
  if (auto open = qxs_toSouceBlock) open(type);
  removeFromSuperview();
}
