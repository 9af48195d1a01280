/*
 * Builds the tile that presents one self-test, with a small chip laid over its picture. The
 * subviews are made once, when the tile joins a superview or at the first configure call,
 * whichever comes first. configure then turns the test type into a picture name, a title, a teaser
 * and the chip's icon and word, and writes them into the existing views. Later calls replace that
 * content without building again, so one tile can show different tests in turn.
 */
#include "selftests/test_item_cell.h"

#include <string>

#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "selftests/test_style.h"

using selftest_style::scaled;

namespace {

constexpr const char* kPlaceholder = "--";

// What a tile shows of each test, in the order of the test types.
struct TileContent {
  // The pointers refer to string literals, which live as long as the program, so the struct can be
  // copied and returned freely.
  const char* teaser;
  // Goes to gfx::Image::named as it stands; unlike the two texts it does not pass through
  // localized.
  const char* chipIcon;
  const char* chipText;
};

// There is no default branch, so a type added later needs its own case here, or it ends at the
// last return together with heart_age.
TileContent tileContent(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
      return {"Do you have a tendency to depressed?", "qxs_test_status_insomnia", "Insomnia"};
    case Tavrillon_TestType::Elderly_people:
      return {"Are you tired of life just to life?", "qxs_test_status_elderly", "Elderly"};
    case Tavrillon_TestType::Insomnia_diagnosis:
      return {"Are you troubled by sleep?", "qxs_test_status_insomnia", "Insomnia"};
    case Tavrillon_TestType::PST_Psychological_pressure:
      return {"Is it too much psychological pressure recently?", "qxs_test_status_stress",
              "Stress"};
    case Tavrillon_TestType::Psychological_pressure:
      return {"Have you felt a lot of pressure recently?", "qxs_test_status_stress", "Stress"};
    case Tavrillon_TestType::Anxiety:
      return {"Do you often feel anxious?", "qxs_test_status_anxiety", "Anxiety"};
    case Tavrillon_TestType::Social_fear:
      return {"Are you afraid of society?", "qxs_test_status_socialanxiety", "Social anxiety"};
    case Tavrillon_TestType::heart_age:
      break;
  }
  // The fields must not be null here, because configure converts them to std::string and
  // std::string_view, which both read the characters.
  return {"", "", ""};
}

// The picture is named after the test's position, counted from one; heart_age has none.
std::string imageName(Tavrillon_TestType type) {
  if (type == Tavrillon_TestType::heart_age) return "";
  // A number of 0 gives qxs_test_image_1 and a number of 5 gives qxs_test_image_6, so renumbering
  // the types changes which picture each one gets.
  return "qxs_test_image_" + std::to_string(number(type) + 1);
}

// An empty name gives a null image without a lookup. configure passes that null on to setImage
// instead of skipping the call.
gfx::ImageRef namedOrNone(const std::string& name) {
  return name.empty() ? nullptr : gfx::Image::named(name);
}

// Keeps an empty text from being looked up as a key.
std::string localizedOrEmpty(std::string_view text) {
  return text.empty() ? std::string() : localized(text);
}

}  // namespace

// ---- the chip ----

Tavrillon_TestStatusView::Tavrillon_TestStatusView(const views::Rect& frame) : views::View(frame) {}

// A chip made through the constructor alone has null icon and label pointers, and the tile writes
// through both without checking. build is private, so this is the way to get a usable chip.
std::shared_ptr<Tavrillon_TestStatusView> Tavrillon_TestStatusView::make() {
  auto chip = std::make_shared<Tavrillon_TestStatusView>();
  chip->build();
  return chip;
}

void Tavrillon_TestStatusView::build() {
  setBackgroundColor(gfx::Color::white());
  // Half of the height of 37 that the tile gives the chip, which makes its ends semicircles; the
  // two numbers belong together.
  layer().setCornerRadius(scaled(18.5));
  setClipsToBounds(true);

  // The name is a placeholder that configure replaces.
  qxs_iconIMG = views::ImageView::make(gfx::Image::named("name"));
  addSubview(qxs_iconIMG);
  qxs_iconIMG->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(12));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(16));
    make.height.equalTo(scaled(16));
  });

  qxs_titleLB = views::Label::make();
  qxs_titleLB->setText("Normal");
  qxs_titleLB->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::semibold));
  qxs_titleLB->setTextColor(selftest_style::ink());
  addSubview(qxs_titleLB);
  // The label is tied to both sides and the chip gets no width of its own, so the word decides it:
  // a word 60 wide gives 32 + 60 + 12 = 104 at a scale of one. The icon ends at 12 + 16 = 28, 4
  // before the word.
  qxs_titleLB->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(32));
    make.trailing.equalToSuperview().offset(-scaled(12));
    make.centerY.equalToSuperview();
  });
}

// ---- the tile ----

Tavrillon_TestItemCell::Tavrillon_TestItemCell(const views::Rect& frame)
    : views::CollectionViewCell(frame) {}

void Tavrillon_TestItemCell::didMoveToSuperview() {
  views::CollectionViewCell::didMoveToSuperview();
  build();
}

// The tile is made by a factory or a plain make_shared, so its views are made on first use,
// once it has an owner.
void Tavrillon_TestItemCell::build() {
  if (built_) return;
  // Set before the views are made, so a nested call during the building would return at once.
  built_ = true;
  const auto& content = contentView();

  qxs_imageView = views::ImageView::make();
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_imageView->layer().setCornerRadius(scaled(20));
  qxs_imageView->setClipsToBounds(true);
  content->addSubview(qxs_imageView);
  qxs_imageView->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.top.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(195));
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(kPlaceholder);
  qxs_titleLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::semibold));
  qxs_titleLabel->setTextColor(selftest_style::ink());
  qxs_titleLabel->setAdjustsFontSizeToFitWidth(true);
  qxs_titleLabel->setMinimumScaleFactor(selftest_style::kTitleMinimumScale);
  content->addSubview(qxs_titleLabel);
  // Each part hangs from the bottom of the one above it, so the views have to be made and added in
  // this order.
  qxs_titleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_imageView->bottomAnchor()).offset(scaled(8));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(20));
  });

  qxs_descLabel = views::Label::make();
  qxs_descLabel->setText(kPlaceholder);
  qxs_descLabel->setFont(gfx::Font::system(scaled(15)));
  qxs_descLabel->setTextColor(gfx::Color::rgb255(89, 89, 89));
  qxs_descLabel->setNumberOfLines(2);
  content->addSubview(qxs_descLabel);
  qxs_descLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    // The height is fixed whatever the teaser's length, so the button sits at the same place in
    // each tile.
    make.height.equalTo(scaled(40));
  });

  qxs_mainBtn = views::Button::make(views::ButtonType::custom);
  qxs_mainBtn->setTitle(localized("Start"));
  qxs_mainBtn->titleLabel()->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_mainBtn->setTitleColor(gfx::Color::white());
  qxs_mainBtn->setBackgroundImage(selftest_style::accentPixel());
  qxs_mainBtn->layer().setCornerRadius(scaled(16));
  qxs_mainBtn->setClipsToBounds(true);
  // A tap anywhere on the tile, the button included, selects the tile.
  qxs_mainBtn->setUserInteractionEnabled(false);
  content->addSubview(qxs_mainBtn);
  // From the top this adds up to 195 + 8 + 20 + 10 + 40 + 20 + 54 = 347 design points, within
  // kHeight.
  qxs_mainBtn->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_descLabel->bottomAnchor()).offset(scaled(20));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(54));
  });

  // Added after the picture, so that it lies on top of it.
  qxs_statusView = Tavrillon_TestStatusView::make();
  content->addSubview(qxs_statusView);
  qxs_statusView->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(37));
  });
}

void Tavrillon_TestItemCell::configure(Tavrillon_TestType type) {
  // configure may come before the tile has a superview, and the pointers used below are null until
  // build has run.
  build();
  const TileContent tile = tileContent(type);
  qxs_imageView->setImage(namedOrNone(imageName(type)));
  qxs_titleLabel->setText(localizedOrEmpty(testTitle(type)));
  qxs_descLabel->setText(localizedOrEmpty(tile.teaser));
  qxs_statusView->qxs_iconIMG->setImage(namedOrNone(tile.chipIcon));
  qxs_statusView->qxs_titleLB->setText(localizedOrEmpty(tile.chipText));
}
