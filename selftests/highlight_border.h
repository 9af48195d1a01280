#pragma once

#include <optional>

#include "platform/graphics/color.h"
#include "platform/views/button.h"

// A button that can carry a highlight border: while the finger is down on it, its layer has the
// border's width and colour; otherwise no border. The border follows the highlighted state from
// the moment it is attached, acting only when the state changes.
class Tavrillon_HighlightBorderButton : public views::Button {
 public:
  struct Border {
    gfx::Color color;
    double width = 0;
  };

  static std::shared_ptr<Tavrillon_HighlightBorderButton> make() {
    return std::make_shared<Tavrillon_HighlightBorderButton>();
  }
  Tavrillon_HighlightBorderButton() : views::Button(views::ButtonType::custom) {}
  const char* className() const override { return "Tavrillon_HighlightBorderButton"; }

  // A button keeps one border: attaching again replaces the one it had. The corner radius is set
  // here, once.
  void attachHighlightBorder(const gfx::Color& color, double width, double cornerRadius);
  const std::optional<Border>& highlightBorder() const { return border_; }

  void setHighlighted(bool highlighted) override;

 private:
  std::optional<Border> border_;
};
