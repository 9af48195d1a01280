#pragma once

#include "platform/views/view_controller.h"

// Pops the screen, animated, while it is the top of its navigation controller. A screen that
// was already popped keeps its navigation controller until its slide ends, and an answer that
// arrives then must not close the screen that lies below it.
void popIfOnTop(views::ViewController& screen);
