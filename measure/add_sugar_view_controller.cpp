/*
 * Lets the user pick a blood-sugar reading on a single wheel and saves it. The row texts are made
 * in the constructor, before the wheel exists; setupUI then builds the wheel, whose first load
 * reports the opening row. Each chosen row goes through didSelectRow into qxs_sugarModel, the
 * working copy. saveSugar copies that model into a separate record for the cache, the health store
 * and the result screen, so the model can be changed and saved again.
 */
#include "measure/add_sugar_view_controller.h"

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/system/uuid.h"
#include "platform/views/layout_constraint.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "services/upload_point.h"

namespace {

constexpr const char* kTitle = "Blood Sugar";
constexpr const char* kUnit = "mmol/L";  // not looked up

constexpr double kCardTop = 30;
constexpr double kCardSide = 16;
constexpr double kCardHeight = 187;
// With 26 above it and a height of 135, the wheel ends at 161 in a card of 187, which leaves 26
// below. It is therefore centred, and the unit label, centred on the card, lines up with the
// selected row. A change to one of these numbers needs a matching change to the others.
constexpr double kWheelTop = 26;
constexpr double kWheelLeading = 104;
constexpr double kWheelWidth = 132;
constexpr double kWheelHeight = 135;
constexpr double kUnitGap = 12;
constexpr double kSaveGap = 131;
constexpr double kSaveWidth = 370;
constexpr double kSaveHeight = 60;

}  // namespace

// Whole part and tenth come from integer division and remainder: 57 gives "5.7" and 350 gives
// "35.0". Row index and tenths are the same number, which is why kInitialRow 40 opens on 4.0.
Tavrillon_AddSugarViewController::Tavrillon_AddSugarViewController() {
  qxs_dataSource.reserve(kRowCount);
  for (int i = 0; i < kRowCount; ++i)
    qxs_dataSource.push_back(std::to_string(i / 10) + "." + std::to_string(i % 10));
}

void Tavrillon_AddSugarViewController::viewDidLoad() {
  Tavrillon_EntryViewController::viewDidLoad();
  setupUI();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_sugar);
}

void Tavrillon_AddSugarViewController::setupUI() {
  addEntryNavigation(kTitle);

  qxs_cardView = makeCard();
  view()->addSubview(qxs_cardView);
  qxs_cardView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kCardTop));
    make.leading.equalToSuperview().offset(scaled(kCardSide));
    make.trailing.equalToSuperview().offset(-scaled(kCardSide));
    make.height.equalTo(scaled(kCardHeight));
  });

  qxs_myPicker_sugar = makeWheel("qxs_myPicker_sugar");
  qxs_cardView->addSubview(qxs_myPicker_sugar);
  qxs_myPicker_sugar->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(kWheelTop));
    make.leading.equalToSuperview().offset(scaled(kWheelLeading));
    make.width.equalTo(scaled(kWheelWidth));
    make.height.equalTo(scaled(kWheelHeight));
  });
  addWheelSeparators(*qxs_cardView, qxs_myPicker_sugar);

  qxs_unitLabel = views::Label::make();
  qxs_unitLabel->setText(kUnit);
  qxs_unitLabel->setTextColor(ink());
  qxs_unitLabel->setFont(views::Font::system(scaled(14)));
  qxs_cardView->addSubview(qxs_unitLabel);
  // The label follows the wheel's trailing edge, so it moves along when the wheel's position or
  // width changes: 104 + 132 + 12 puts it at 248 before scaling.
  qxs_unitLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.leading.equalTo(qxs_myPicker_sugar->trailingAnchor()).offset(scaled(kUnitGap));
    make.centerY.equalToSuperview();
  });

  // Set before the first load, which reports it: the record holds 4.0 from then on.
  qxs_myPicker_sugar->selectRow(kInitialRow, 0, false);
  qxs_myPicker_sugar->reloadAllComponents();

  qxs_saveBtn =
      addSaveButton(views::FontWeight::bold, qxs_cardView, kSaveGap, {kSaveWidth, kSaveHeight});
}

// A picker other than this screen's wheel gets no rows. titleForRow makes no such check and goes
// by the row alone.
int Tavrillon_AddSugarViewController::numberOfRowsInComponent(picker::PickerView& picker, int) {
  return &picker == qxs_myPicker_sugar.get() ? static_cast<int>(qxs_dataSource.size()) : 0;
}

std::optional<std::string> Tavrillon_AddSugarViewController::titleForRow(picker::PickerView&,
                                                                         int row, int) {
  if (row < 0 || row >= static_cast<int>(qxs_dataSource.size())) return std::nullopt;
  return qxs_dataSource[static_cast<std::size_t>(row)];
}

// Parses the row's text instead of dividing the index, so the stored number is the one shown: row
// 57 reads "5.7" and stores 5.7. When there is no text or it doesn't parse, the model keeps its
// last value.
void Tavrillon_AddSugarViewController::didSelectRow(picker::PickerView& picker, int row,
                                                    int component) {
  const std::optional<std::string> text = titleForRow(picker, row, component);
  if (const std::optional<double> value = text ? rowNumber<double>(*text) : std::nullopt)
    qxs_sugarModel->qxs_value = *value;
}

// No reading is turned away here, unlike on the pressure screen, so the data event is sent for
// every tap on Save.
void Tavrillon_AddSugarViewController::saveSugar() {
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_sugar_data);

  // Every Save stores a record of its own, with its own identity and category.
  auto record = Tavrillon_SugarModel_QX::fromDictionary(qxs_sugarModel->toDictionary());
  // Set before saveThenShow, because the cache entry and the health sample both carry this
  // identity.
  record->qxs_record_id = sys::makeUUIDString();
  record->qxs_time = recordTimeForSave(qxs_sugarModel->qxs_time);
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  result->qxs_model_sugar = record;
  result->qxs_type = Tavrillon_HealthResultType::sugar;
  saveThenShow(
      record, Tavrillon_HealthResultType::sugar,
      [&] {
        records::RecordCache::standard().append(*record);
        // Blood glucose is a single number, so the second value, which holds the diastolic reading
        // for blood pressure, stays empty.
        saveToHealthStore(record->qxs_record_id, Tavrillon_HealthDataType_QX::bloodGlucose,
                          record->qxs_value, std::nullopt, record->qxs_time);
      },
      result);
}
