#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/views/view.h"

// A short text in a black box near the top of the screen, for `seconds`, on the key window. Taps
// pass through it to the screen beneath. The view argument does not change where it shows.

// Callable from any thread: the toast goes up on a later turn of the main queue, also when
// called there. No text: nothing at all.
void showToast(std::optional<std::string> text, const std::shared_ptr<views::View>& view,
               double seconds);

// Puts the toast up at once; nothing without a key window. Main thread only.
void showTextHUD(const std::shared_ptr<views::View>& view, const std::string& text, double seconds);
