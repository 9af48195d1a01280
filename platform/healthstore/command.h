#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"

namespace healthstore {

// The health tool's commands (add, list, delete, query, auth, fault, device, seed, status), as
// the tavrillon-health program and a script's health lines run them: they stand in for the
// other applications and the watch that write to the store, and for the system's health-access
// settings.
struct CommandResult {
  // 0 done; 1 the store failed; 2 bad input, nothing changed.
  int status = 0;
  // One JSON line per object, each ending in a newline.
  std::string output;
  // What went wrong, one line without the program's name; empty when done.
  std::string error;
};

struct CommandSettings {
  // The store is platform/health.sqlite under it.
  std::filesystem::path dataDirectory;
  // Whom auth acts for without --app.
  std::string defaultApplication;
};

// Runs one command, its words after the program's name ("add", "heart-rate", "72", ...). The
// whole command is checked before anything is written. Times are read against
// core::Date::now(): the wall clock in the tool, the virtual clock in a headless run.
CommandResult runCommand(const std::vector<std::string>& words, const CommandSettings& settings);

// A script line's text as words: blanks separate them, double quotes keep blanks inside one (\"
// is a quote, \\ a backslash). None for an unclosed quote.
std::optional<std::vector<std::string>> splitCommandWords(std::string_view text);

// Type identifiers per direction, as access names select them.
struct AccessSelection {
  std::set<std::string> write;
  std::set<std::string> read;
  friend bool operator==(const AccessSelection&, const AccessSelection&) = default;
};

// The name the tool gives a type ("heart-rate", "bp-systolic", ...); the identifier itself for
// one it has no name for.
std::string accessTypeName(std::string_view identifier);

// NAME: an optional "read:" or "write:" (none: both directions), then a kind (blood-pressure is
// both of its members), bp-systolic, bp-diastolic or a type identifier. None, with `error` set,
// for an unknown name.
std::optional<AccessSelection> accessSelection(const std::vector<std::string>& names,
                                               std::string& error);

// "now"; [+|-] then number-and-unit groups (s, m, h, d, w: "-90m", "-1d2h"); [OFFSET]@HH:MM (the
// local clock time on the day of now + OFFSET); YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|±HH:MM], local
// time without a zone and local midnight for a date alone. None for anything else.
std::optional<core::Date> parseCommandTime(std::string_view text, core::Date now);
// UTC with milliseconds: "2026-01-10T08:00:00.000Z".
std::string formatCommandTime(core::Date date);

}  // namespace healthstore
