#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// What the shell offers the application it runs: its arguments, and hooks for script lines,
// desktop keys and the finger on the camera lens. Main thread only.
class Host {
 public:
  enum class Mode { desktop, headless };
  // An extra script line: gets the text after the command word, answers an error message (the
  // script then stops with the line's number) or nothing.
  using ScriptCommand = std::function<std::optional<std::string>(std::string_view arguments)>;

  Host(Mode mode, std::vector<std::string> arguments)
      : mode_(mode), arguments_(std::move(arguments)) {}

  Mode mode() const { return mode_; }
  // The program name, then the arguments the shell did not take.
  const std::vector<std::string>& arguments() const { return arguments_; }

  // A script line `name ...` of the application's own (e.g. "console"). The shell's own lines
  // cannot be replaced.
  bool addScriptCommand(std::string name, ScriptCommand command);
  const ScriptCommand* scriptCommand(std::string_view name) const;

  // A key of the desktop window, by its SDL name ("F12"), that runs `action`.
  void addKeyCommand(std::string key, std::function<void()> action);
  const std::function<void()>* keyCommand(std::string_view key) const;

  // "A finger covers the lens": the held space bar or right mouse button in the desktop window,
  // the script's finger lines headless. The shell fills it with the camera stand-in's control;
  // an application may put its own in place.
  void setFingerHandler(std::function<void(bool)> handler);
  // The same for a control that may not take the finger: it answers why (a script's finger
  // line then fails with that).
  using FingerControl = std::function<std::optional<std::string>(bool on)>;
  void setFingerControl(FingerControl control) { finger_ = std::move(control); }
  // What the handler answered.
  std::optional<std::string> setFinger(bool on);
  bool isFingerOn() const { return fingerOn_; }

  // Ends the run as closing the window (or a script's quit line) would, once the current event
  // or script line has been handled; a wait of the script ends there. For demos and checks that
  // run for a while and stop, and for SIGTERM, SIGINT and SIGHUP.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // The shell's own script words.
  static const std::vector<std::string_view>& builtInCommands();
  static bool isBuiltInCommand(std::string_view name);

 private:
  Mode mode_;
  std::vector<std::string> arguments_;
  std::map<std::string, ScriptCommand, std::less<>> commands_;
  std::map<std::string, std::function<void()>, std::less<>> keys_;
  FingerControl finger_;
  bool fingerOn_ = false;
  bool quitRequested_ = false;
};

}  // namespace shell
