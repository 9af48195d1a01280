#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell {

class Driver;
class Host;

// One line of a headless script, checked and taken apart.
struct ScriptLine {
  int number = 0;  // 1-based
  std::string command;
  // The text of tap, long-press, tap-id, type, expect-text, screenshot and the application's own
  // lines, and the identifier of pick:
  // the rest of the line, without surrounding double quotes, with \n, \t, \b (backspace), \"
  // and \\ read as escapes.
  std::string text;
  // wait: seconds; tap-at: x y; drag: x1 y1 x2 y2 seconds; pick: the row; long-press: how long
  // the finger stays down.
  std::vector<double> numbers;
  // finger and network: on or off; camera: allow.
  bool on = false;
};

struct ScriptFailure {
  int line = 0;
  std::string message;
};

// Every line is checked before anything runs: an unknown word (neither the shell's nor one the
// application added to the host) or a malformed line fails with its number. Blank lines and
// lines starting with # are skipped.
std::variant<std::vector<ScriptLine>, ScriptFailure> parseScript(std::string_view text,
                                                                 const Host& host);

// What running a script needs from the shell.
class ScriptContext {
 public:
  virtual ~ScriptContext() = default;
  // Moves (virtual) time, running what falls due.
  virtual void advance(double seconds) = 0;
  virtual Driver& driver() = 0;
  virtual Host& host() = 0;
  virtual void enterBackground() = 0;
  virtual void enterForeground() = 0;
  virtual void setNetworkAvailable(bool available) = 0;
  // False, with `error` set, when the file cannot be written.
  virtual bool screenshot(const std::string& path, std::string& error) = 0;
  // Answers the camera-access prompt that is up, as a tap on its button would; false when none
  // is up.
  virtual bool answerCameraPrompt(bool allow) = 0;
  // Runs the main queue until the work of the other threads is done: false when some is still
  // queued or running after `limitSeconds` of real time.
  virtual bool settle(double limitSeconds) = 0;
  // Runs the main queue until no network transfer is in flight (every answer has arrived and
  // been taken in): false when some is still running after `limitSeconds` of real time.
  virtual bool waitNetwork(double limitSeconds) = 0;
};

// Runs the lines in order until the end or a quit line. The first failing line (an
// expect-text nothing on screen shows, a tap or long-press on text nothing shows, typing with no
// text field focused, a pick line whose view is missing, is no wheel, lacks the row or does not
// come to rest, a finger line the camera cannot take, a camera line with no prompt up, a settle
// line whose work does not end, a wait-network line whose transfers do not end, a screenshot that
// cannot be written, an application line that answers an error) stops the run.
std::optional<ScriptFailure> runScript(const std::vector<ScriptLine>& lines,
                                       ScriptContext& context);

}  // namespace shell
