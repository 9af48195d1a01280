#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/date.h"

namespace shell {

// The shell's part of the command line.
struct Options {
  bool headless = false;
  bool help = false;
  std::string script;
  std::string device;
  std::string dataDir;
  std::string lang;
  std::string camera;
  // An Olson name or GMT offset for the device's zone; empty keeps $TZ's.
  std::string timeZone;
  // Headless: the wall date the virtual clock starts at (ISO 8601); empty for now.
  std::string date;
  // For the application: the program name, then every argument the shell does not take.
  std::vector<std::string> rest;

  // Options take their value as the next argument or after "=". nullopt with `error` set when
  // a value is missing, --headless comes without --script or --date without --headless.
  static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
  // The options and every script line: the shell's, then the application's own (each given as
  // its word and what follows it, "defaults KEY JSON").
  static std::string usage(const std::string& program,
                           const std::vector<std::string>& applicationLines = {});
};

// "2026-12-08", "2026-12-08T09:30" or "2026-12-08T09:30:15", each optionally followed by "Z" or
// an offset ("+01:00"); without one the time is a wall time of the current zone. nullopt for
// any other text or a date the calendar does not have.
std::optional<core::Date> parseWallDate(const std::string& text);

}  // namespace shell
