#pragma once

#include <memory>

#include "platform/views/application.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"

// The window the user is looking at: the key window of the first foreground-active window
// scene, or else the application delegate's own window; nullptr when neither exists.
std::shared_ptr<views::Window> currentKeyWindow(const views::Application& application);

// The screen on top of `controller`: through the selected tab, the visible screen of a
// navigation stack and whatever is presented, in that order. nullptr for no controller.
std::shared_ptr<views::ViewController> topViewController(
    const std::shared_ptr<views::ViewController>& controller);
