#pragma once

#include <optional>
#include <string>
#include <vector>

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
  // For the application: the program name, then every argument the shell does not take.
  std::vector<std::string> rest;

  // Options take their value as the next argument or after "=". nullopt with `error` set when
  // a value is missing or --headless comes without --script.
  static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
  static std::string usage(const std::string& program);
};

}  // namespace shell
