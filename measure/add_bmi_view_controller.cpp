/*
 * Builds the height and weight form once, dresses it for the stored unit system, and turns the
 * typed texts into a record kept in centimetres and kilograms. viewDidLoad runs setupUI before
 * applyUnit, because applyUnit writes to the views and the height constraint that setupUI creates.
 * The unit setting is not held by the screen: applyUnit and saveBMI each read it afresh, and the
 * Units sheet's completion calls applyUnit so that labels, limits and conversion agree. A Save
 * takes the texts through readEntry into qxs_bmiModel, then into a fresh copy that goes to the
 * record cache and the result screen.
 */
#include "measure/add_bmi_view_controller.h"

#include <variant>

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/keyboard.h"
#include "platform/views/window.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/numeric_text_cleaning.h"
#include "ui/toast.h"

namespace {

constexpr const char* kTitle = "BMI";
constexpr const char* kUnitsTitle = "Units";
constexpr const char* kHeightTitle = "Height";
constexpr const char* kWeightTitle = "Weight";
constexpr const char* kFeet = "feet";
constexpr const char* kInches = "inches";
constexpr const char* kPounds = "pounds";
constexpr const char* kCentimetres = "cm";  // not looked up
constexpr const char* kKilograms = "kg";    // not looked up
constexpr const char* kSeparatorImage = "qxs_bmi_sep";
constexpr const char* kJsonPrefix = "[JSON] BMI: ";

// Unscaled design lengths. Those before kSaveGap pass through scaled() where they are used here;
// the three for the Save button are handed to addSaveButton as they stand.
constexpr double kCardTop = 87;
constexpr double kCardSide = 32;
constexpr double kCardWidth = 162;
constexpr double kFieldHeight = 121;
constexpr double kTitleGap = 16;
constexpr double kUnitGap = 16;
constexpr double kSaveGap = 27;
constexpr double kSaveWidth = 354;
constexpr double kSaveHeight = 58;

// Imperial entries are converted with these before anything is stored: 5 ft 10 in gives 152.4 +
// 25.4 = 177.8 cm, and 140 lb gives 63.56 kg.
constexpr double kCentimetresPerFoot = 30.48;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kKilogramsPerPound = 0.454;

// What differs between the two unit systems, so that applyUnit can run the same steps for both.
// Maxima are in the unit the field shows, not in the stored one.
struct UnitLook {
  const char* heightUnit;
  const char* weightUnit;
  bool lookedUp;
  const char* heightPlaceholder;
  const char* inchesPlaceholder;  // null: unchanged
  const char* weightPlaceholder;
  double heightMax;
  double inchesMax;  // 0: unchanged
  double weightMax;
  double cardHeight;
};

// The card is as high as one field, 121, so the inches field, which starts at 121, falls wholly
// below its edge. That is why its placeholder and maximum may stay as they are.
constexpr UnitLook kMetric{
    kCentimetres, kKilograms, false, "175", nullptr,
    "70",         250,        0,     200,   Tavrillon_AddBMIViewController::kMetricCardHeight};
// Two fields of 121 make the 242 of this card, which brings the inches field into view.
constexpr UnitLook kImperial{
    kFeet, kPounds, true, "5",   "10",
    "140", 9.9,     11.9, 549.9, Tavrillon_AddBMIViewController::kImperialCardHeight};

// A field's number; a field that holds none counts as 0.
double numberOr0(const std::string& text) {
  // In the height and metric weight fields the 0 then fails readEntry's minimum, so unreadable
  // text ends in the range toast. Unreadable inches merely add nothing to the height.
  return Tavrillon_parseNumericText(text).value_or(0);
}

}  // namespace

Tavrillon_AddBMIViewController::Tavrillon_AddBMIViewController() = default;

void Tavrillon_AddBMIViewController::viewDidLoad() {
  Tavrillon_EntryViewController::viewDidLoad();
  setupUI();
  applyUnit();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_bmi);
}

// Both left view measures are used as given, so a caller scales them itself; makeLabel, by
// contrast, scales the size it is passed.
std::shared_ptr<Tavrillon_NumericTextFieldView> Tavrillon_AddBMIViewController::makeField(
    double leftWidth, double leftHeight) {
  auto field = Tavrillon_NumericTextFieldView::make();
  field->setBorderStyle(views::TextBorderStyle::none);
  field->setBackgroundColor(views::Color::white());
  field->setFont(views::Font::system(scaled(34), views::FontWeight::heavy));
  field->setTextColor(accent());
  field->setTextAlignment(views::TextAlignment::center);
  // The blank left view insets the text by leftWidth, and the mode keeps that inset both at rest
  // and while editing.
  field->setLeftView(views::View::make({0, 0, leftWidth, leftHeight}));
  field->setLeftViewMode(views::TextFieldViewMode::always);
  return field;
}

// The text is shown as passed: callers look it up first where it needs translating, and pass "cm"
// and "kg" directly.
std::shared_ptr<views::Label> Tavrillon_AddBMIViewController::makeLabel(const std::string& text,
                                                                        double size,
                                                                        views::FontWeight weight,
                                                                        views::Color color) {
  auto label = views::Label::make();
  label->setText(text);
  label->setFont(views::Font::system(scaled(size), weight));
  label->setTextColor(color);
  return label;
}

// Meant to run once, as a second call would add a second set of views. Each view joins its parent
// before its constraints are made, since they refer to the superview and to views placed earlier.
void Tavrillon_AddBMIViewController::setupUI() {
  addEntryNavigation(kTitle);
  // The screen owns the button and the button owns its action, so a strong capture would be a
  // cycle that keeps the screen alive for good.
  auto weak = weakAs<Tavrillon_AddBMIViewController>();
  const views::Color grey = views::Color::rgb255(102, 102, 102);

  qxs_unitBtn = views::Button::make(views::ButtonType::custom);
  // The spaces are the button's side padding: its constraints fix no width, so it grows with the
  // translated title.
  qxs_unitBtn->setTitle("   " + localized(kUnitsTitle) + "   ");
  qxs_unitBtn->setTitleColor(ink());
  qxs_unitBtn->titleLabel()->setFont(views::Font::system(scaled(15), views::FontWeight::semibold));
  qxs_unitBtn->setBackgroundImage(gfx::Image::withColor(views::Color::white()));
  // Half of the button's height of 36, which makes its ends full half circles.
  qxs_unitBtn->layer().setCornerRadius(scaled(18));
  qxs_unitBtn->setClipsToBounds(true);
  qxs_unitBtn->layer().setBorderWidth(1);
  qxs_unitBtn->layer().setBorderColor(views::Color::rgb255(225, 225, 225));
  qxs_unitBtn->setAccessibilityIdentifier("qxs_unitBtn");
  qxs_unitBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_unitBtnClick();
  });
  qxs_entryNav->addSubview(qxs_unitBtn);
  qxs_unitBtn->makeConstraints([](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(4));
    make.height.equalTo(scaled(36));
  });

  // The height card: the feet (or centimetre) field over the inches field, clipped to the
  // first in metric units.
  qxs_heightCardView = makeCard();
  view()->addSubview(qxs_heightCardView);
  qxs_heightCardView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kCardTop));
    make.leading.equalToSuperview().offset(scaled(kCardSide));
    make.width.equalTo(scaled(kCardWidth));
  });
  // Kept as a member rather than made in the block above, because applyUnit changes its constant
  // with the unit system. The value here is only a start; viewDidLoad calls applyUnit right after.
  qxs_heightConstraint =
      qxs_heightCardView->heightAnchor().constraintEqualToConstant(scaled(kMetricCardHeight));
  qxs_heightConstraint->setActive(true);

  qxs_height_myTitleLabel =
      makeLabel(localized(kHeightTitle), 16, views::FontWeight::semibold, ink());
  // A child of the root view, not of the card: it lies above the card's top edge, where the card
  // would clip it away.
  view()->addSubview(qxs_height_myTitleLabel);
  qxs_height_myTitleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalTo(qxs_heightCardView->centerXAnchor());
    make.bottom.equalTo(qxs_heightCardView->topAnchor()).offset(-scaled(kTitleGap));
  });

  qxs_height_textField = makeField(scaled(10), scaled(kFieldHeight));
  qxs_height_textField->setAccessibilityIdentifier("qxs_height_textField");
  qxs_heightCardView->addSubview(qxs_height_textField);
  qxs_height_textField->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(kFieldHeight));
  });

  qxs_height_unitLabel = makeLabel(kCentimetres, 16, views::FontWeight::regular, grey);
  view()->addSubview(qxs_height_unitLabel);
  qxs_height_unitLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalTo(qxs_height_textField->centerXAnchor());
    make.bottom.equalTo(qxs_height_textField->bottomAnchor()).offset(-scaled(kUnitGap));
  });

  // At 121 from the top, the line lies just outside a metric card, so it shows in imperial units
  // only.
  auto separator = views::ImageView::make(gfx::Image::named(kSeparatorImage));
  qxs_heightCardView->addSubview(separator);
  separator->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(kFieldHeight));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(90));
    make.height.equalTo(1);
  });

  qxs_height_textFieldTwo = makeField(scaled(10), scaled(kFieldHeight));
  qxs_height_textFieldTwo->setAccessibilityIdentifier("qxs_height_textFieldTwo");
  // Starting values for a field that is out of sight in metric units. The first applyUnit with
  // imperial units replaces both with the inches' own.
  qxs_height_textFieldTwo->qxs_maxValue = 250;
  qxs_height_textFieldTwo->setPlaceholder("175");
  qxs_heightCardView->addSubview(qxs_height_textFieldTwo);
  qxs_height_textFieldTwo->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(kFieldHeight));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(kFieldHeight));
  });

  // Over the inches field's white, which starts where the line lies.
  qxs_heightCardView->bringSubviewToFront(separator.get());

  qxs_height_unitLabelTwo = makeLabel(localized(kInches), 14, views::FontWeight::regular, grey);
  qxs_heightCardView->addSubview(qxs_height_unitLabelTwo);
  qxs_height_unitLabelTwo->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalTo(qxs_height_textFieldTwo->centerXAnchor());
    make.bottom.equalTo(qxs_height_textFieldTwo->bottomAnchor()).offset(-scaled(kUnitGap));
  });

  // With a single field there is no card around it: the field rounds and clips its own white
  // ground, and repeats the height card's top offset and width so that the two line up.
  qxs_weight_textField = makeField(scaled(7), 71);
  qxs_weight_textField->setAccessibilityIdentifier("qxs_weight_textField");
  qxs_weight_textField->layer().setCornerRadius(scaled(24));
  qxs_weight_textField->setClipsToBounds(true);
  view()->addSubview(qxs_weight_textField);
  qxs_weight_textField->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kCardTop));
    make.trailing.equalToSuperview().offset(-scaled(kCardSide));
    make.width.equalTo(scaled(kCardWidth));
    make.height.equalTo(scaled(kFieldHeight));
  });

  qxs_weight_myTitleLabel =
      makeLabel(localized(kWeightTitle), 16, views::FontWeight::semibold, ink());
  view()->addSubview(qxs_weight_myTitleLabel);
  qxs_weight_myTitleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalTo(qxs_weight_textField->centerXAnchor());
    make.bottom.equalTo(qxs_weight_textField->topAnchor()).offset(-scaled(kTitleGap));
  });

  qxs_weight_unitLabel = makeLabel(kKilograms, 16, views::FontWeight::regular, grey);
  view()->addSubview(qxs_weight_unitLabel);
  qxs_weight_unitLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalTo(qxs_weight_textField->centerXAnchor());
    make.bottom.equalTo(qxs_weight_textField->bottomAnchor()).offset(-scaled(kUnitGap));
  });

  qxs_saveBtn = addSaveButton(views::FontWeight::semibold, qxs_heightCardView, kSaveGap,
                              {kSaveWidth, kSaveHeight});
}

void Tavrillon_AddBMIViewController::applyUnit() {
  // Index 0 is metric and every other value counts as imperial. saveBMI makes the same test; if
  // the two differed, a number would be converted by a unit other than the one shown beside it.
  const UnitLook& look = Tavrillon_Key_QX::unitIndex() == 0 ? kMetric : kImperial;
  auto unitText = [&](const char* text) { return look.lookedUp ? localized(text) : text; };
  qxs_heightConstraint->setConstant(scaled(look.cardHeight));
  qxs_height_unitLabel->setText(unitText(look.heightUnit));
  qxs_weight_unitLabel->setText(unitText(look.weightUnit));
  if (look.lookedUp) qxs_height_unitLabelTwo->setText(localized(kInches));
  qxs_height_textField->setPlaceholder(look.heightPlaceholder);
  if (look.inchesPlaceholder != nullptr)
    qxs_height_textFieldTwo->setPlaceholder(look.inchesPlaceholder);
  qxs_weight_textField->setPlaceholder(look.weightPlaceholder);
  // The inches field keeps its text: a metric Save never reads it.
  qxs_height_textField->setText("");
  // A number typed in one unit must not be read in the other: 70 left over from kilograms would be
  // saved as 70 lb, or 31.78 kg. The fields are emptied even when the setting has not changed.
  qxs_weight_textField->setText("");
  qxs_height_textField->qxs_maxValue = look.heightMax;
  qxs_height_textField->clampToMaximum();
  // The text in this field outlives a change of units, so the limit of 11.9 has to be applied to
  // what is already there. The maximum is set first for that reason.
  if (look.inchesMax > 0) {
    qxs_height_textFieldTwo->qxs_maxValue = look.inchesMax;
    qxs_height_textFieldTwo->clampToMaximum();
  }
  qxs_weight_textField->qxs_maxValue = look.weightMax;
  qxs_weight_textField->clampToMaximum();
  view()->setNeedsLayout();
}

void Tavrillon_AddBMIViewController::showUnitSheet() {
  views::endEditing(*view());
  // Without a window no sheet appears, though editing has already ended. The sheet goes on the
  // window rather than on this screen's view so that it also covers the navigation bar.
  auto window = appFirstWindow();
  if (!window) return;
  auto sheet = Tavrillon_BMIUnit_AlertView::make(screenBounds());
  auto weak = weakAs<Tavrillon_AddBMIViewController>();
  // The window holds the sheet, which may therefore outlast this screen; a completion that comes
  // too late does nothing.
  sheet->qxs_complete = [weak] {
    if (auto screen = weak.lock()) screen->applyUnit();
  };
  window->addSubview(sheet);
  // Held weakly, since the window owns the sheet: the pointer empties by itself once the sheet is
  // gone.
  qxs_unitSheet = sheet;
}

// Works from its arguments alone, so it needs no screen and stores nothing. The minimums
// themselves are accepted: 50 cm with 10 kg passes, 49.9 cm does not. The metric branch ignores
// the inches text.
std::variant<Tavrillon_AddBMIViewController::Entry, const char*>
Tavrillon_AddBMIViewController::readEntry(bool metric, const std::string& height,
                                          const std::string& inches, const std::string& weight) {
  // Inches may be left empty, as a height in whole feet is complete: 5 ft alone is 152.4 cm.
  if (height.empty() || weight.empty()) return kEmptyToast;
  Entry entry;
  if (metric) {
    entry.heightCm = numberOr0(height);
    entry.weightKg = numberOr0(weight);
    if (entry.heightCm < kMinimumHeight || entry.weightKg < kMinimumKilograms) return kRangeToast;
    return entry;
  }
  // Weight is checked in pounds, before conversion. The minimum of 22 lb is 9.988 kg, so a check
  // against kMinimumKilograms afterwards would refuse it.
  const std::optional<double> pounds = Tavrillon_parseNumericText(weight);
  if (!pounds || *pounds < kMinimumPounds) return kRangeToast;
  // A field without a number counts as 0, in imperial units as in metric ones; a height below
  // the metric minimum is refused too, or 0 ft 0 in would store a BMI of 0.
  entry.heightCm =
      numberOr0(height) * kCentimetresPerFoot + numberOr0(inches) * kCentimetresPerInch;
  // Feet and inches are judged by their sum: 1 ft 7 in is 48.26 cm and is refused, 1 ft 8 in is
  // 50.8 cm and passes.
  if (entry.heightCm < kMinimumHeight) return kRangeToast;
  entry.weightKg = *pounds * kKilogramsPerPound;
  return entry;
}

void Tavrillon_AddBMIViewController::saveBMI() {
  // Editing ends before the texts are read, so readEntry sees them as the fields leave them.
  views::endEditing(*view());
  const auto read = readEntry(Tavrillon_Key_QX::unitIndex() == 0, qxs_height_textField->text(),
                              qxs_height_textFieldTwo->text(), qxs_weight_textField->text());
  // The variant holds either a toast or an entry. Returning here leaves the model untouched by a
  // refused Save and means that std::get below cannot throw.
  if (const auto* toast = std::get_if<const char*>(&read)) {
    showToast(localized(*toast), nullptr, 2);
    return;
  }
  const Entry& entry = std::get<Entry>(read);
  qxs_bmiModel->qxs_height = entry.heightCm;
  qxs_bmiModel->qxs_weight = entry.weightKg;

  // Every Save stores a record of its own; its time is its identity.
  auto record = Tavrillon_BMIModel_QX::fromDictionary(qxs_bmiModel->toDictionary());
  // Only the copy takes the time of this Save; the model keeps its opening time as the starting
  // point for the next one.
  record->qxs_time = recordTimeForSave(qxs_bmiModel->qxs_time);
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  result->qxs_type = Tavrillon_HealthResultType::bmi;
  result->qxs_model_bmi = record;
  // The closure refers to this function's locals, so saveThenShow must call it before returning
  // and must not keep it. The result screen holds the same record object that is appended, not a
  // second copy.
  saveThenShow(
      record, Tavrillon_HealthResultType::bmi,
      [&] { records::RecordCache::standard().append(*record); }, result);
  printStoredList(kJsonPrefix, records::RecordCache::bmiKey());

  // Reached only by an entry that passed the checks, so a refused Save does not count as added
  // data.
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_bmi_data);
}
