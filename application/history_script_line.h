#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "basics/health_vocabulary.h"

// The result kind of a script word: heart, heartAge, stress, hrv, pressure, sugar or bmi.
std::optional<Tavrillon_HealthResultType> resultTypeFromScriptWord(std::string_view word);

// The headless script line `open-history TYPE`: the history list of that kind pushed, animated,
// on the navigation controller over the tab bar, as the home screen's cards and the result
// screen's "See all" open it. Answers why not: an unknown kind, no tab bar on screen.
std::optional<std::string> runOpenHistoryScriptLine(std::string_view arguments);
