#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/text_field.h"

// A text field for a non-negative decimal number with an upper bound and a limited count of
// decimals. Every edit by the user is cleaned at once: only digits and one point stay, the
// decimals are cut to `qxs_maxDecimalPlaces`, and a number above `qxs_maxValue` becomes the
// maximum. Text the program writes is left as it is until `clampToMaximum`. Main thread only.
class Tavrillon_NumericTextFieldView : public views::TextField {
 public:
  static std::shared_ptr<Tavrillon_NumericTextFieldView> make(const views::Rect& frame = {}) {
    return std::make_shared<Tavrillon_NumericTextFieldView>(frame);
  }
  // Decimal pad, the defaults below, and the cleaning bound to the editing-changed event (ahead
  // of any action an owner adds, so owners see the cleaned text).
  explicit Tavrillon_NumericTextFieldView(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_NumericTextFieldView"; }

  // Writing either changes nothing until the next edit or the next clampToMaximum. A count
  // below 0 acts as 0; a maximum that is not finite or beyond the 64-bit integer range is
  // clamped into it.
  double qxs_maxValue = 200.0;
  std::int64_t qxs_maxDecimalPlaces = 1;

  // The cleaning of one edit; runs for every change the user makes.
  void textDidChange();
  // Replaces a number above the maximum by the maximum text and leaves anything else alone
  // (for owners that lower the maximum or write the text themselves).
  void clampToMaximum();
};
