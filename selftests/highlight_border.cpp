/*
 * Shows a button's stored border on its layer only while the button is highlighted, on top of the
 * base class's own highlight handling.
 */
#include "selftests/highlight_border.h"

void Tavrillon_HighlightBorderButton::attachHighlightBorder(const gfx::Color& color, double width,
                                                            double cornerRadius) {
  border_ = Border{color, width};
  layer().setCornerRadius(cornerRadius);
}

void Tavrillon_HighlightBorderButton::setHighlighted(bool highlighted) {
  // The old state has to be read before the base call overwrites it.
  const bool changed = highlighted != isHighlighted();
  views::Button::setHighlighted(highlighted);
  if (!changed || !border_) return;
  layer().setBorderWidth(highlighted ? border_->width : 0);
  if (highlighted) layer().setBorderColor(border_->color);
}
