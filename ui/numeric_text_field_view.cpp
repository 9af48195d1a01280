#include "ui/numeric_text_field_view.h"

#include "platform/views/control.h"
#include "platform/views/keyboard.h"
#include "ui/numeric_text_cleaning.h"

Tavrillon_NumericTextFieldView::Tavrillon_NumericTextFieldView(const views::Rect& frame)
    : views::TextField(frame) {
  setKeyboardType(views::KeyboardType::decimalPad);
  // The field owns its actions, so the handler reaches it through the event's sender and
  // holds no reference of its own.
  addAction(views::control_event::editingChanged, [](views::Control& sender) {
    static_cast<Tavrillon_NumericTextFieldView&>(sender).textDidChange();
  });
}

void Tavrillon_NumericTextFieldView::textDidChange() {
  const auto cleaned = Tavrillon_cleanedNumericText(text(), qxs_maxValue, qxs_maxDecimalPlaces);
  // Written even when unchanged: the caret then always rests at the end, as after any rewrite.
  if (cleaned) setText(*cleaned);
}

void Tavrillon_NumericTextFieldView::clampToMaximum() {
  if (const auto clamped = Tavrillon_clampedNumericText(text(), qxs_maxValue, qxs_maxDecimalPlaces))
    setText(*clamped);
}
