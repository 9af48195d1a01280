#include "ui/titled_page.h"

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/views/layout_constraint.h"

namespace {
constexpr double kSideInset = 24;
constexpr double kTitleFontSize = 28;
constexpr double kTextFontSize = 16;
constexpr double kTextGap = 12;
constexpr double kPageTop = 24;
}  // namespace

Tavrillon_TitledPage Tavrillon_TitledPage::add(views::View& root, const std::string& title,
                                               const std::string& text, double top) {
  const double scale = layoutScale();
  Tavrillon_TitledPage page;
  page.title = views::Label::make();
  page.title->setText(title);
  page.title->setTextColor(views::Color::rgb255(15, 15, 26, 1));
  page.title->setFont(views::Font::system(kTitleFontSize / scale, views::FontWeight::bold));
  page.title->setNumberOfLines(0);
  root.addSubview(page.title);
  page.title->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(top);
    make.leading.equalToSuperview().offset(kSideInset / scale);
    make.trailing.equalToSuperview().offset(-kSideInset / scale);
  });

  page.text = views::Label::make();
  page.text->setText(text);
  page.text->setTextColor(views::Color::rgb255(89, 89, 89, 1));
  page.text->setFont(views::Font::system(kTextFontSize / scale, views::FontWeight::regular));
  page.text->setNumberOfLines(0);
  root.addSubview(page.text);
  page.text->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(page.title->bottomAnchor()).offset(kTextGap / scale);
    make.leading.equalTo(page.title->leadingAnchor());
    make.trailing.equalTo(page.title->trailingAnchor());
  });
  return page;
}

void Tavrillon_TitledViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  const std::string title = localized(pageTitle());
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(title);
  // A pushed screen has its title in the bar already.
  page =
      Tavrillon_TitledPage::add(*view(), qxs_myNav ? std::string() : title, localized(pageText()),
                                navigationBarHeight() + kPageTop / layoutScale());
}
