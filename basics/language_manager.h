#pragma once

#include <optional>

#include "basics/localization_bundle.h"

struct LanguageManager {
  // The language folder of the stored language ("en" when none is stored; "zh" and
  // "zh-Hans-CN" use "zh-Hans"); nothing when the main bundle has no folder for it. The stored
  // language becomes part of a path, so one that is empty or holds anything but ASCII letters,
  // digits, '_' and '-' counts as a language without a folder.
  static std::optional<Tavrillon_LocalizationBundle> bundle();
};
