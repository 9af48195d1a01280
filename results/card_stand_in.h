#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/design_style.h"
#include "app/localization.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

// What the cards that are not drawn yet show in their place: a white card with the card's title,
// and, where the real card leads somewhere, a button that does so, so no tap is dead.
namespace result_cards {

inline std::shared_ptr<views::Label> standInTitle(views::CollectionViewCell& cell,
                                                  const std::string& title) {
  auto& content = *cell.contentView();
  styleCard(content, gfx::Color::white());
  auto label = result_cards::label(localized(title), 22, gfx::FontWeight::bold, ink());
  content.addSubview(label);
  label->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(design_style::scaled(16));
    make.leading.equalToSuperview().offset(design_style::scaled(16));
    make.height.equalTo(design_style::scaled(28));
  });
  return label;
}

// A button at the card's trailing edge, level with the title, that runs `action`.
inline std::shared_ptr<views::Button> standInButton(views::CollectionViewCell& cell,
                                                    const std::string& title,
                                                    std::function<void()> action) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(localized(title));
  button->setTitleColor(gfx::Color::rgb255(143, 143, 143));
  button->titleLabel()->setFont(gfx::Font::system(design_style::scaled(17)));
  button->addAction(views::control_event::touchUpInside,
                    [action = std::move(action)](views::Control&) { action(); });
  cell.contentView()->addSubview(button);
  button->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(design_style::scaled(16));
    make.trailing.equalToSuperview().offset(-design_style::scaled(16));
    make.height.equalTo(design_style::scaled(28));
  });
  return button;
}

}  // namespace result_cards
