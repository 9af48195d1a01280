#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/rules_dialstrip.h"
#include "ui/rules_dialstrip_ft.h"

// Scrolls a ruler to `value` as a user's finger does when it drags the ruler there and holds
// still before lifting: through every tick on the way (so its owner hears each value), then let
// go at rest on the value's tick, with no glide. Answers why not (a value outside the ruler or
// between its ticks, a ruler not laid out yet); nothing moves then.
std::optional<std::string> dragRulerTo(Tavrillon_RulesDialstrip& ruler, std::int64_t value);
std::optional<std::string> dragRulerTo(Tavrillon_RulesDialstrip_FT& ruler, std::int64_t value);

// The headless script line `ruler ID VALUE`: the ruler on screen whose accessibility identifier
// is ID, dragged to VALUE as above. Answers why a line was refused: no such view on screen, a
// view that is no ruler, a value it cannot take.
std::optional<std::string> runRulerScriptLine(std::string_view arguments);
