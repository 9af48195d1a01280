/*
 * Builds a form with four rulers, one per unit and two shown at a time, and turns their reports
 * into value labels, an enabled Save and finally a BMI for the next page. Reports pass through
 * heightChanged or weightChanged, where a flag per ruler drops the page's own preset, so that only
 * the user's moves count as answers. The selected state of the unit buttons is the record of the
 * unit in force: the two switches set it and Save reads it to pick the rulers. viewDidLoad
 * attaches the ruler callbacks before it schedules presetRulers, so the presets' reports find
 * their handlers.
 */
#include "onboarding/question_view_controller_b_3.h"

#include <string>

#include "basics/localization.h"
#include "onboarding/guide_body_metrics.h"
#include "onboarding/guide_profile_form.h"
#include "onboarding/guide_style.h"
#include "onboarding/question_view_controller_b_4.h"
#include "platform/system/system_sound.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/shushu.h"
#include "services/upload_point.h"

using guide_style::scaled;

namespace {

// A unit button: grey with dark text, or the accent with white text while its unit is in force.
std::shared_ptr<views::Button> unitButton(const char* title,
                                          std::function<void(views::Button&)> action) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(title);
  button->titleLabel()->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  button->setTitleColor(gfx::Color::rgb255(53, 53, 53));
  button->setTitleColor(gfx::Color::white(), views::control_state::selected);
  button->setContentEdgeInsets({0, scaled(12), 0, scaled(12)});
  // The two backgrounds and two title colours are bound to control states, so setSelected alone
  // repaints a button and the switches never touch colours. The background is an image, which is
  // why the button must also clip to its bounds for the rounded corners to show.
  button->setBackgroundImage(guide_style::pixel(gfx::Color::rgb255(246, 246, 246)));
  button->setBackgroundImage(guide_style::pixel(guide_style::accent()),
                             views::control_state::selected);
  button->layer().setCornerRadius(scaled(5));
  button->setClipsToBounds(true);
  // The downcast holds because this action is attached to a views::Button and to nothing else.
  button->addAction(views::control_event::touchUpInside,
                    [action = std::move(action)](views::Control& sender) {
                      action(static_cast<views::Button&>(sender));
                    });
  return button;
}

// The pair of unit buttons at the right of a section heading: `imperial` at the edge, `metric`
// just before it.
void placeUnitButtons(views::ScrollView& form, views::Button& metric, views::Button& imperial,
                      views::View& heading) {
  // Both buttons join the form before any constraint is made, since constraints between views need
  // a common ancestor and the metric button hangs from the imperial one. Neither gets a width
  // here: it follows from the title and the side insets.
  form.addSubview(imperial.self());
  form.addSubview(metric.self());
  imperial.makeConstraints([&](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(21));
    make.centerY.equalTo(heading.centerYAnchor());
    make.height.equalTo(scaled(36));
  });
  metric.makeConstraints([&](views::ConstraintMaker& make) {
    make.trailing.equalTo(imperial.leadingAnchor()).offset(-scaled(4));
    make.centerY.equalTo(heading.centerYAnchor());
    make.height.equalTo(scaled(36));
  });
}

// Splits by whole division and remainder, so the inches part stays within 0 to 11 for a positive
// total: 71 gives 5ft 11in, and the preset 60 gives 5ft 0in.
gfx::AttributedString feetAndInches(std::int64_t totalInches) {
  return guide_form::valueText({{std::to_string(totalInches / 12), true},
                                {"ft ", false},
                                {std::to_string(totalInches % 12), true},
                                {"in", false}});
}

gfx::AttributedString amount(std::int64_t value, const char* unit) {
  return guide_form::valueText({{std::to_string(value), true}, {unit, false}});
}

}  // namespace

// The configurations are made here and not in viewDidLoad, which reads three of them to build its
// rulers. The feet ruler has a configuration of another kind, made on the spot when that ruler is
// built.
Tavrillon_QuestionViewController_B_3::Tavrillon_QuestionViewController_B_3()
    : qxs_height_cm_config(guide_form::rulerConfiguration(120, 230, 5, 52)),
      qxs_weight_kg_config(guide_form::rulerConfiguration(30, 160, 5, 53)),
      qxs_weight_lbs_config(guide_form::rulerConfiguration(70, 350, 5, 53)) {}

// Needs the page to be owned by a shared_ptr already, so it must not be called from the
// constructor.
std::shared_ptr<Tavrillon_QuestionViewController_B_3> Tavrillon_QuestionViewController_B_3::self() {
  return std::static_pointer_cast<Tavrillon_QuestionViewController_B_3>(shared_from_this());
}

void Tavrillon_QuestionViewController_B_3::viewDidLoad() {
  views::ViewController::viewDidLoad();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_6_show);
  auto root = view();
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, "qxs_before_guide_bg");

  // The page owns the buttons, rulers and timer that hold these callbacks. A strong pointer in
  // them would form a cycle and keep the page alive for good, so each one locks the weak pointer
  // and does nothing once the page is gone.
  std::weak_ptr<Tavrillon_QuestionViewController_B_3> weak = self();
  guide_style::addSkipButton(*root, [weak](views::Button& sender) {
    if (auto page = weak.lock()) page->qxs_skipBtnClickWithBtn(sender);
  });
  scrollView_ = guide_form::addScrollView(*root);
  auto& form = *scrollView_;
  auto title = guide_form::addTitle(form);
  auto header =
      guide_form::addHeader(form, *title, "qxs_gudieB_6_question", root->bounds().width());
  auto card = guide_form::addInfoCard(form, *header, "Why do we need your height and weight?",
                                      "This data helps us calculate your BMI and understand your "
                                      "body composition to provide more personalized results.");

  auto unit = [weak](const char* title,
                     void (Tavrillon_QuestionViewController_B_3::*action)(views::Button&)) {
    return unitButton(title, [weak, action](views::Button& sender) {
      if (auto page = weak.lock()) ((*page).*action)(sender);
    });
  };
  auto height = guide_form::addSectionLabel(form, "Height");
  height->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(card->bottomAnchor()).offset(scaled(16));
  });
  qxs_height_cmButton = unit("cm", &Tavrillon_QuestionViewController_B_3::qxs_height_cmButtonClick);
  qxs_height_ftButton = unit("ft", &Tavrillon_QuestionViewController_B_3::qxs_height_ftButtonClick);
  placeUnitButtons(form, *qxs_height_cmButton, *qxs_height_ftButton, *height);
  // The selected buttons and the hidden rulers have to agree from the start: ft and lbs are
  // selected here, so the centimetre and kilogram rulers begin hidden. Save trusts the buttons,
  // not the visibility.
  qxs_height_ftButton->setSelected(true);

  qxs_heightDialstrip = Tavrillon_RulesDialstrip::make(qxs_height_cm_config);
  qxs_heightDialstrip->setHidden(true);
  guide_form::addRuler(form, qxs_heightDialstrip, *qxs_heightDialstrip->indicatorView, *height,
                       "qxs_heightDialstrip");
  qxs_heightDialstrip_ft =
      Tavrillon_RulesDialstrip_FT::make(guide_form::feetRulerConfiguration(48, 96));
  guide_form::addRuler(form, qxs_heightDialstrip_ft, *qxs_heightDialstrip_ft->indicatorView,
                       *height, "qxs_heightDialstrip_ft");
  qxs_heightValueLabel = guide_form::addValueLabel(form, *qxs_heightDialstrip);
  qxs_heightValueLabel->setAttributedText(feetAndInches(kPresetInches));

  auto weight = guide_form::addSectionLabel(form, "Weight");
  weight->makeConstraints([&](views::ConstraintMaker& make) {
    // The weight section hangs from the centimetre ruler even while that one is hidden and the
    // feet ruler is on show. The centimetre ruler must therefore stay in the form with its
    // constraints in either unit; the height value label is placed by it too.
    make.top.equalTo(qxs_heightDialstrip->bottomAnchor()).offset(scaled(26));
  });
  qxs_weight_kgButton = unit("kg", &Tavrillon_QuestionViewController_B_3::qxs_weight_kgButtonClick);
  qxs_weight_lbsButton =
      unit("lbs", &Tavrillon_QuestionViewController_B_3::qxs_weight_lbsButtonClick);
  placeUnitButtons(form, *qxs_weight_kgButton, *qxs_weight_lbsButton, *weight);
  qxs_weight_lbsButton->setSelected(true);

  qxs_weightDialstrip = Tavrillon_RulesDialstrip::make(qxs_weight_kg_config);
  qxs_weightDialstrip->setHidden(true);
  guide_form::addRuler(form, qxs_weightDialstrip, *qxs_weightDialstrip->indicatorView, *weight,
                       "qxs_weightDialstrip");
  qxs_weightDialstrip_lbs = Tavrillon_RulesDialstrip::make(qxs_weight_lbs_config);
  guide_form::addRuler(form, qxs_weightDialstrip_lbs, *qxs_weightDialstrip_lbs->indicatorView,
                       *weight, "qxs_weightDialstrip_lbs");
  qxs_weightValueLabel = guide_form::addValueLabel(form, *qxs_weightDialstrip_lbs);
  qxs_weightValueLabel->setAttributedText(amount(kPresetPounds, "lbs"));

  qxs_heightDialstrip->onValueChanged = [weak](std::int64_t v) {
    if (auto page = weak.lock()) page->heightChanged(v, false);
  };
  qxs_heightDialstrip_ft->onValueChanged = [weak](std::int64_t v) {
    if (auto page = weak.lock()) page->heightChanged(v, true);
  };
  qxs_weightDialstrip->onValueChanged = [weak](std::int64_t v) {
    if (auto page = weak.lock()) page->weightChanged(v, false);
  };
  qxs_weightDialstrip_lbs->onValueChanged = [weak](std::int64_t v) {
    if (auto page = weak.lock()) page->weightChanged(v, true);
  };

  qxs_mainBtn = guide_form::addMainButton(*root, *scrollView_, "Save", [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });

  // The presets wait for a short delay instead of running here, because the view has no final
  // layout yet while it loads. Until they run, the labels already show the preset values written
  // above.
  presetTimer_ = views::scheduleOnce(kPresetDelay, [weak] {
    if (auto page = weak.lock()) page->presetRulers();
  });
}

void Tavrillon_QuestionViewController_B_3::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_QuestionViewController_B_3::viewDidLayoutSubviews() {
  views::ViewController::viewDidLayoutSubviews();
  // Layout can run before viewDidLoad has built the rulers, hence the null checks. The content is
  // fitted to the pounds ruler, which belongs to the last section of the form.
  if (scrollView_ && qxs_weightDialstrip_lbs)
    guide_form::fitContent(*scrollView_, *qxs_weightDialstrip_lbs);
}

void Tavrillon_QuestionViewController_B_3::presetRulers() {
  // A ruler scrolls to a value only once it knows its width.
  view()->layoutIfNeeded();
  // The hidden rulers are preset as well, each with its own flag. One shared flag would not do:
  // the first ruler to report would clear it, and the next preset would then be taken for the
  // user's answer.
  guide_form::presetRuler(*qxs_heightDialstrip, qxs_isFirst_cm, kPresetCentimetres);
  guide_form::presetRuler(*qxs_heightDialstrip_ft, qxs_isFirst_ft, kPresetInches);
  guide_form::presetRuler(*qxs_weightDialstrip_lbs, qxs_isFirst_lbs, kPresetPounds);
  guide_form::presetRuler(*qxs_weightDialstrip, qxs_isFirst_kg, kPresetKilograms);
}

void Tavrillon_QuestionViewController_B_3::heightChanged(std::int64_t value, bool inches) {
  // With the feet flag set, a report of 60 only clears the flag. A following report of 61 plays
  // the sound, shows 5ft 1in and counts as the height being given.
  bool& first = inches ? qxs_isFirst_ft : qxs_isFirst_cm;
  if (first) {
    first = false;
    return;
  }
  sys::SystemSound::play(guide_style::kTapSound);
  qxs_isHaveHeight = true;
  qxs_heightValueLabel->setAttributedText(inches ? feetAndInches(value) : amount(value, "cm"));
  qxs_heightValueLabel->setTextColor(guide_style::accent());
  // Both height rulers get the accent, not just the visible one, so the answered look is already
  // there when the user changes units.
  qxs_heightDialstrip->indicatorView->setBackgroundColor(guide_style::accent());
  qxs_heightDialstrip_ft->indicatorView->setBackgroundColor(guide_style::accent());
  // Save needs an answer for both quantities, whichever comes first; weightChanged makes the same
  // test, so the later of the two enables it. The two answer flags are not cleared by a change of
  // unit.
  if (qxs_isHaveHeight && qxs_isHaveWeight) qxs_mainBtn->setEnabled(true);
}

void Tavrillon_QuestionViewController_B_3::weightChanged(std::int64_t value, bool pounds) {
  bool& first = pounds ? qxs_isFirst_lbs : qxs_isFirst_kg;
  if (first) {
    first = false;
    return;
  }
  sys::SystemSound::play(guide_style::kTapSound);
  qxs_isHaveWeight = true;
  qxs_weightValueLabel->setAttributedText(amount(value, pounds ? "lbs" : "kg"));
  qxs_weightValueLabel->setTextColor(guide_style::accent());
  qxs_weightDialstrip->indicatorView->setBackgroundColor(guide_style::accent());
  qxs_weightDialstrip_lbs->indicatorView->setBackgroundColor(guide_style::accent());
  if (qxs_isHaveHeight && qxs_isHaveWeight) qxs_mainBtn->setEnabled(true);
}

// Each of the four unit handlers switches height and weight together, so cm with lbs can't arise.
// A tap on the unit already in force is ignored; otherwise it would throw the user's values back
// to the presets.
void Tavrillon_QuestionViewController_B_3::qxs_height_cmButtonClick(views::Button& sender) {
  if (!sender.isSelected()) switchToMetric();
}
void Tavrillon_QuestionViewController_B_3::qxs_weight_kgButtonClick(views::Button& sender) {
  if (!sender.isSelected()) switchToMetric();
}
void Tavrillon_QuestionViewController_B_3::qxs_height_ftButtonClick(views::Button& sender) {
  if (!sender.isSelected()) switchToImperial();
}
void Tavrillon_QuestionViewController_B_3::qxs_weight_lbsButtonClick(views::Button& sender) {
  if (!sender.isSelected()) switchToImperial();
}

void Tavrillon_QuestionViewController_B_3::switchToMetric() {
  // A switch resets both quantities to the unit's presets: nothing is converted, and the labels
  // keep their colours, so an enabled Save stays enabled.
  qxs_weight_kgButton->setSelected(true);
  qxs_weight_lbsButton->setSelected(false);
  qxs_weightDialstrip->setHidden(false);
  qxs_weightDialstrip_lbs->setHidden(true);
  guide_form::presetRuler(*qxs_weightDialstrip, qxs_isFirst_kg, kPresetKilograms);
  // The label is written directly because the ruler's report of its preset is dropped by the
  // first-callback flag and would never reach it.
  qxs_weightValueLabel->setAttributedText(amount(kPresetKilograms, "kg"));

  qxs_height_cmButton->setSelected(true);
  qxs_height_ftButton->setSelected(false);
  qxs_heightValueLabel->setAttributedText(amount(kPresetCentimetres, "cm"));
  guide_form::presetRuler(*qxs_heightDialstrip, qxs_isFirst_cm, kPresetCentimetres);
  qxs_heightDialstrip->setHidden(false);
  qxs_heightDialstrip_ft->setHidden(true);
}

// The mirror of switchToMetric, down to the reset: whatever the metric rulers showed, the page
// returns to 5ft 0in and 150lbs.
void Tavrillon_QuestionViewController_B_3::switchToImperial() {
  qxs_height_cmButton->setSelected(false);
  qxs_height_ftButton->setSelected(true);
  qxs_heightValueLabel->setAttributedText(feetAndInches(kPresetInches));
  guide_form::presetRuler(*qxs_heightDialstrip_ft, qxs_isFirst_ft, kPresetInches);
  qxs_heightDialstrip->setHidden(true);
  qxs_heightDialstrip_ft->setHidden(false);

  qxs_weight_kgButton->setSelected(false);
  qxs_weight_lbsButton->setSelected(true);
  qxs_weightDialstrip->setHidden(true);
  qxs_weightDialstrip_lbs->setHidden(false);
  guide_form::presetRuler(*qxs_weightDialstrip_lbs, qxs_isFirst_lbs, kPresetPounds);
  qxs_weightValueLabel->setAttributedText(amount(kPresetPounds, "lbs"));
}

void Tavrillon_QuestionViewController_B_3::qxs_toNextStepClick() {
  if (leaving_) return;
  sys::SystemSound::play(guide_style::kTapSound);
  // Height and weight are brought to centimetres and kilograms as doubles, and only the copies
  // that are sent are cut to whole numbers. At 2.54 cm to the inch, 65 inches is 165.1: 165 is
  // sent, but the index is worked out from 165.1. With the metric presets, 180 cm and 80 kg, the
  // index is 80 / (1.8 * 1.8), about 24.7.
  const double centimetres =
      qxs_height_ftButton->isSelected()
          ? centimetresFromInches(qxs_heightDialstrip_ft->currentTotalInches())
          : static_cast<double>(qxs_heightDialstrip->currentValue());
  const double kilograms = qxs_weight_lbsButton->isSelected()
                               ? kilogramsFromPounds(qxs_weightDialstrip_lbs->currentValue())
                               : static_cast<double>(qxs_weightDialstrip->currentValue());
  const core::Value properties{{"High", wholeTowardZero(centimetres)},
                               {"Weight", wholeTowardZero(kilograms)}};
  Tavrillon_ShuShu_QX::userSet(properties, false);
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_6_save_click, properties);
  leave(bodyMassIndex(kilograms, centimetres), true);
}

void Tavrillon_QuestionViewController_B_3::qxs_skipBtnClickWithBtn(views::Button& sender) {
  if (leaving_) return;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_skip_click,
                                  core::Value{{"C_guide_page", "C_guide_6"}});
  // The 0 is a filler that leave ignores because measured is false, so the result page keeps its
  // own default.
  leave(0, false);
  sender.setUserInteractionEnabled(false);
}

void Tavrillon_QuestionViewController_B_3::leave(double bmi, bool measured) {
  // Set before the push, so a second tap during the push animation is turned away by the check in
  // both callers.
  leaving_ = true;
  auto result = std::make_shared<Tavrillon_QuestionViewController_B_4>();
  // The index must be in place before the push, as the result page reads it while its view loads
  // and draws everything from that one reading.
  if (measured) result->qxs_bmiValue = bmi;
  if (auto navigation = navigationController()) navigation->pushViewController(result, true);
}
