#pragma once

#include <optional>
#include <string>
#include <string_view>

// The headless script line `open-result TYPE [SOURCE]`: the result screen of the newest stored
// record of TYPE (heart, stress, hrv, pressure, sugar or bmi; heart, stress and hrv show the
// newest heart record) pushed on the navigation controller over the tab bar, opened from SOURCE
// as the measuring flow opens it ("score" marks the record as part of the heart-score challenge,
// "age" as the end of a heart-age test). Answers why a line was refused: an unknown type, no
// stored record of the kind; nothing is pushed then.
std::optional<std::string> runOpenResultScriptLine(std::string_view arguments);
