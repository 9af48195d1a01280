/*
 * Builds three number wheels from one table of columns and turns their rows into a blood-pressure
 * record. The wheels ask this class for row counts and texts, and a chosen row comes back through
 * didSelectRow, which writes its number into qxs_pressure_model. That model is the working copy
 * shared by the wheels and the Save button. savePressure checks it, copies it into a record with a
 * new identity, and passes the record to the cache, the health store and the result screen. The
 * model stays in place, so the user can change a wheel and save again.
 */
#include "measure/add_pressure_view_controller.h"

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/system/uuid.h"
#include "platform/views/layout_constraint.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "services/upload_point.h"
#include "ui/toast.h"

namespace {

constexpr const char* kTitle = "Blood Pressure";
constexpr const char* kJsonPrefix = "Presure JSON = ";

// A row's value is first plus its index and both ends count, so 20 to 300 makes 281 rows and 40 to
// 220 makes 181. Changing first also shifts the value that initialRow opens on.
struct Column {
  const char* title;
  const char* unit;  // not looked up
  const char* identifier;
  int first;  // the first row's value
  int last;
  int initialRow;
};

// In the order they are built: systolic, diastolic, pulse. "Pules" is the table's key; its
// English text reads "Pulse".
constexpr Column kColumns[] = {
    {"Systolic", "mmHg", "qxs_myPicker_sys", 20, 300, 92},
    {"Diastolic", "mmHg", "qxs_myPicker_dia", 20, 300, 57},
    {"Pules", "bpm", "qxs_myPicker_pul", 40, 220, 32},
};

constexpr double kCardTop = 30;
constexpr double kCardWidth = 370;
constexpr double kCardHeight = 247;
constexpr double kWheelInset = 18;
constexpr double kWheelWidth = 87;
constexpr double kWheelHeight = 135;
constexpr double kSaveGap = 71;
constexpr double kSaveWidth = 370;
constexpr double kSaveHeight = 60;

// Both bounds are included, hence the + 1 in the reserve. last must not lie below first - 1, since
// a negative count would become a huge unsigned size.
std::vector<std::string> rowTexts(int first, int last) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(last - first + 1));
  for (int v = first; v <= last; ++v) rows.push_back(std::to_string(v));
  return rows;
}

}  // namespace

Tavrillon_AddPressureViewController::Tavrillon_AddPressureViewController() = default;

// The base class goes first because setupUI adds to the view and navigation it prepares. The
// screen event is sent once per load, not once per appearance.
void Tavrillon_AddPressureViewController::viewDidLoad() {
  Tavrillon_EntryViewController::viewDidLoad();
  setupUI();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_pressure);
}

void Tavrillon_AddPressureViewController::setupUI() {
  addEntryNavigation(kTitle);

  qxs_cardView = makeCard();
  view()->addSubview(qxs_cardView);
  qxs_cardView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kCardTop));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kCardWidth));
    make.height.equalTo(scaled(kCardHeight));
  });

  // These arrays run parallel to kColumns, and index i ties a column to its row texts and its
  // wheel member. A reordered or added column needs the same change here, in the placement by i
  // below, and in valuesOf and didSelectRow.
  std::vector<std::string>* values[] = {&qxs_myValues_sys, &qxs_myValues_dia, &qxs_myValues_pul};
  std::shared_ptr<picker::PickerView>* wheels[] = {&qxs_myPicker_sys, &qxs_myPicker_dia,
                                                   &qxs_myPicker_pul};
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    auto wheel = makeWheel(c.identifier);
    wheel->layer().setCornerRadius(scaled(24));
    wheel->setClipsToBounds(true);
    *wheels[i] = wheel;

    auto title = views::Label::make();
    title->setText(localized(c.title));
    title->setTextColor(ink());
    title->setFont(views::Font::system(scaled(16), views::FontWeight::semibold));
    auto unit = views::Label::make();
    unit->setText(c.unit);
    unit->setTextColor(ink());
    unit->setFont(views::Font::system(scaled(12), views::FontWeight::semibold));
    qxs_cardView->addSubview(title);
    qxs_cardView->addSubview(unit);
    // All three views join the card before any constraint is made, because the constraints refer
    // to one another: the wheel hangs from the title, while the title and unit centre on the
    // wheel.
    qxs_cardView->addSubview(wheel);

    // Down the card, before scaling, the title spans 26 to 47, so the wheel starts at 47 + 40 = 87
    // and ends at 222, inside the card's 247. The unit sits between them, from 53 to 70.
    wheel->makeConstraints([&](views::ConstraintMaker& make) {
      make.top.equalTo(title->bottomAnchor()).offset(scaled(40));
      make.width.equalTo(scaled(kWheelWidth));
      make.height.equalTo(scaled(kWheelHeight));
      if (i == 0)
        make.leading.equalToSuperview().offset(scaled(kWheelInset));
      else if (i == 1)
        make.centerX.equalToSuperview();
      else
        make.trailing.equalToSuperview().offset(-scaled(kWheelInset));
    });
    title->makeConstraints([&](views::ConstraintMaker& make) {
      make.top.equalToSuperview().offset(scaled(26));
      make.height.equalTo(scaled(21));
      make.centerX.equalTo(wheel->centerXAnchor());
    });
    unit->makeConstraints([&](views::ConstraintMaker& make) {
      make.top.equalToSuperview().offset(scaled(53));
      make.height.equalTo(scaled(17));
      make.centerX.equalTo(wheel->centerXAnchor());
    });
    addWheelSeparators(*qxs_cardView, wheel);

    *values[i] = rowTexts(c.first, c.last);
    // The wheels open on 20 + 92 = 112, 20 + 57 = 77 and 40 + 32 = 72. The row texts and the wheel
    // member must be filled by now, because the callbacks find a wheel's rows by comparing its
    // address with the members.
    wheel->selectRow(c.initialRow, 0, false);
    wheel->reloadAllComponents();
  }

  qxs_saveBtn =
      addSaveButton(views::FontWeight::bold, qxs_cardView, kSaveGap, {kSaveWidth, kSaveHeight});
}

// Wheels are told apart by address, not by identifier. A picker that is none of the three gives
// null, which the callbacks turn into no rows and no title.
const std::vector<std::string>* Tavrillon_AddPressureViewController::valuesOf(
    const picker::PickerView& picker) const {
  if (&picker == qxs_myPicker_sys.get()) return &qxs_myValues_sys;
  if (&picker == qxs_myPicker_dia.get()) return &qxs_myValues_dia;
  if (&picker == qxs_myPicker_pul.get()) return &qxs_myValues_pul;
  return nullptr;
}

int Tavrillon_AddPressureViewController::numberOfRowsInComponent(picker::PickerView& picker, int) {
  const auto* values = valuesOf(picker);
  return values != nullptr ? static_cast<int>(values->size()) : 0;
}

std::optional<std::string> Tavrillon_AddPressureViewController::titleForRow(
    picker::PickerView& picker, int row, int) {
  const auto* values = valuesOf(picker);
  // The range is tested while row is still signed; a negative row cast to size_t would pass as a
  // huge index.
  if (values == nullptr || row < 0 || row >= static_cast<int>(values->size())) return std::nullopt;
  return (*values)[static_cast<std::size_t>(row)];
}

// The value is read back from the row's own text, so what is stored is what the wheel shows. An
// unknown picker or a row out of range gives no text, and the model keeps its last value.
void Tavrillon_AddPressureViewController::didSelectRow(picker::PickerView& picker, int row,
                                                       int component) {
  const std::optional<std::string> text = titleForRow(picker, row, component);
  const std::optional<int> value = text ? rowNumber<int>(*text) : std::nullopt;
  if (!value) return;
  // The last branch can only be the pulse wheel, as titleForRow has already turned away other
  // pickers.
  if (&picker == qxs_myPicker_sys.get())
    qxs_pressure_model->qxs_sysValue = *value;
  else if (&picker == qxs_myPicker_dia.get())
    qxs_pressure_model->qxs_diaValue = *value;
  else
    qxs_pressure_model->qxs_pulValue = *value;
}

void Tavrillon_AddPressureViewController::savePressure() {
  // Equal values are refused too: 80 over 80 shows the toast, 81 over 80 is saved. The return
  // comes before the data event, so refused readings are not counted, and the model is left as it
  // was for correction.
  if (qxs_pressure_model->qxs_diaValue >= qxs_pressure_model->qxs_sysValue) {
    showToast(localized(kInvalidToast), nullptr, 2);
    return;
  }
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::add_pressure_data);

  // Every Save stores a record of its own: one stored again would share its identity (and its
  // health sample) with the first and keep the category of the values it was first shown with.
  auto record = Tavrillon_PressureModel_QX::fromDictionary(qxs_pressure_model->toDictionary());
  // The copy carries the model's identity until this line replaces it. The new one must be set
  // before saving, since the cache entry and the health sample both take it from the record.
  record->qxs_record_id = sys::makeUUIDString();
  record->qxs_time = recordTimeForSave(qxs_pressure_model->qxs_time);
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  // The result screen gets the saved copy, so later turns of the wheels, which write to the model,
  // don't change what it shows.
  result->qxs_model_pressure = record;
  result->qxs_type = Tavrillon_HealthResultType::pressure;
  // The block borrows the local record by reference, so it has to run before savePressure returns.
  // A block kept for later would need its own copy of the pointer.
  saveThenShow(
      record, Tavrillon_HealthResultType::pressure,
      [&] {
        records::RecordCache::standard().append(*record);
        // The pulse stays out of the health store.
        saveToHealthStore(record->qxs_record_id, Tavrillon_HealthDataType_QX::bloodPressure,
                          record->qxs_sysValue, record->qxs_diaValue, record->qxs_time);
      },
      result);
  printStoredList(kJsonPrefix, records::RecordCache::pressureKey());
}
