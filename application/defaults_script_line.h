#pragma once

#include <optional>
#include <string>
#include <string_view>

// The headless script line `defaults KEY JSON`: stores the JSON value under KEY in the standard
// user-defaults store (null removes the key), so a script can set what a first start reads, the
// guide arm among it. Answers why a line was refused (nothing is stored then).
std::optional<std::string> runDefaultsScriptLine(std::string_view arguments);
