/*
 * Turns the text of a script into checked lines and plays them against the running application.
 * parseScript settles what can be known from the text alone, so runScript reads a line's numbers,
 * text and switch without checking their form again, and fails just on what the screen or the
 * device answers. The two are chains of branches over the same command words, so a new command
 * needs a branch in both. Each stops at its first failure and gives back the line's number with a
 * message that starts with the command.
 */
#include "platform/shell/script.h"

#include <charconv>
#include <cmath>

#include "platform/camera/authorization.h"
#include "platform/shell/driver.h"
#include "platform/shell/host.h"
#include "platform/views/turnable_rows.h"

namespace shell {
namespace {

// The result is a view into the caller's text. A carriage return is dropped at the back, so files
// with CRLF line ends read the same as others.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Quotes go only as a pair around the whole text, while escapes are read with or without them:
// "say \"hi\"" in quotes becomes say "hi". A backslash that is the last character has nothing to
// escape and stays.
std::string unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (char c = s[++i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      default:
        out += c;  // \" and \\, and any other escaped character as itself
    }
  }
  return out;
}

struct AccessWord {
  std::string_view word;
  camera::AuthorizationStatus status;
};
constexpr AccessWord kAccessWords[] = {
    {"authorized", camera::AuthorizationStatus::authorized},
    {"denied", camera::AuthorizationStatus::denied},
    {"restricted", camera::AuthorizationStatus::restricted},
    {"not-determined", camera::AuthorizationStatus::notDetermined},
};

// The pointer is into the constant table, so it stays good; null means the word is not one of the
// four.
const AccessWord* accessWord(std::string_view word) {
  for (const AccessWord& w : kAccessWords)
    if (w.word == word) return &w;
  return nullptr;
}

// Splits at runs of blanks into views of the caller's text. Quotes mean nothing here, so a quoted
// text with a space in it counts as two words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) return out;
    std::size_t end = s.find_first_of(" \t");
    out.push_back(s.substr(0, end));
    if (end == std::string_view::npos) return out;
    s.remove_prefix(end);
  }
}

bool number(std::string_view s, double& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole word must be used up, so 1.5s is refused, and so are inf and nan, which from_chars
  // itself accepts.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// How long a settle line waits, in real time.
constexpr double kSettleLimit = 10;
// How long a wait-network line waits, in real time: as long as a request's default time-out,
// by which every transfer ends.
constexpr double kNetworkLimit = 60;
// How long a pick line lets a wheel turn, in virtual time: a turn takes a third of a second.
constexpr double kPickLimit = 5;

// A line's time runs the virtual clock that long, so one is at most a day: a script with a longer
// wait would run on for good.
constexpr double kLongestTime = 86400;

// Null means the time is fine; 0 and 86400 themselves both pass.
const char* outOfTimeRange(double seconds) {
  if (seconds < 0) return "a time cannot be negative";
  if (seconds > kLongestTime) return "a time cannot be over a day (86400 s)";
  return nullptr;
}

// A whole number in decimal digits, nothing else.
bool wholeNumber(std::string_view s, int& value) {
  // from_chars would take a minus sign, so it is refused here. An empty word is refused first
  // because front() needs a character, and a number too big for an int fails through ec.
  if (s.empty() || s.front() == '+' || s.front() == '-') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::variant<std::vector<ScriptLine>, ScriptFailure> parseScript(std::string_view text,
                                                                 const Host& host) {
  std::vector<ScriptLine> lines;
  int lineNumber = 0;
  std::size_t pos = 0;
  // The last line sets pos to size + 1, which ends the loop. Hence the <=: a text ending in a
  // newline gives one more empty line, which is skipped, and an empty text gives no lines and no
  // failure.
  while (pos <= text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::string_view line =
        trim(text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos));
    pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
    // Counted before blank lines and comments are skipped, so that the number is the one an editor
    // shows.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::size_t space = line.find_first_of(" \t");
    ScriptLine out;
    out.number = lineNumber;
    out.command = std::string(line.substr(0, space));
    std::string_view rest =
        space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
    auto fail = [&](std::string message) {
      return ScriptFailure{lineNumber, out.command + ": " + message};
    };
    const std::string& c = out.command;
    if (c == "wait" || c == "tap-at" || c == "drag") {
      std::size_t want = c == "wait" ? 1 : c == "tap-at" ? 2 : 5;
      std::vector<std::string_view> w = words(rest);
      if (w.size() != want)
        return fail(c == "wait"     ? "wants SECONDS"
                    : c == "tap-at" ? "wants X Y"
                                    : "wants X1 Y1 X2 Y2 SECONDS");
      for (std::string_view s : w) {
        double v = 0;
        if (!number(s, v)) {
          // Appended, not literal + string: g++ 12 warns falsely about that at -O3.
          std::string message(1, '\'');
          message.append(s).append("' is not a number");
          return fail(message);
        }
        // Kept in the order written, so the time of a wait or a drag is the last: drag 10 20 10
        // 200 0.5 ends with 0.5, which the range check below reads through back().
        out.numbers.push_back(v);
      }
      if (c == "wait" || c == "drag") {
        if (auto why = outOfTimeRange(out.numbers.back())) return fail(why);
      }
    } else if (c == "tap" || c == "tap-id" || c == "type" || c == "expect-text" ||
               c == "expect-no-text" || c == "screenshot") {
      out.text = unquote(rest);
      if (out.text.empty()) return fail("wants a text");
    } else if (c == "long-press") {
      // TEXT [SECONDS]: a last word that reads as a number is the time, unless it is the only
      // word (a row may show just a number).
      std::string_view text = rest;
      double seconds = Driver::kLongPressHold;
      std::vector<std::string_view> w = words(rest);
      double given = 0;
      // So long-press Row 3 holds "Row" for 3 seconds, and long-press 7 presses the text "7". To
      // press "Row 3" for the default time, quote it: the last word is then 3" with its quote,
      // which is no number.
      if (w.size() >= 2 && number(w.back(), given)) {
        if (auto why = outOfTimeRange(given)) return fail(why);
        seconds = given;
        // The rest is already trimmed, so the last word ends exactly where it does and can be cut
        // off by its length.
        text = trim(rest.substr(0, rest.size() - w.back().size()));
      }
      out.text = unquote(text);
      if (out.text.empty()) return fail("wants a text");
      out.numbers.push_back(seconds);
    } else if (c == "pick") {
      std::vector<std::string_view> w = words(rest);
      int row = 0;
      if (w.size() != 2) return fail("wants IDENTIFIER ROW");
      if (!wholeNumber(w[1], row)) {
        std::string message(1, '\'');
        message.append(w[1]).append("' is not a row number");
        return fail(message);
      }
      // Taken as one bare word, without unquoting, so an identifier with a blank in it cannot be
      // picked.
      out.text = std::string(w[0]);
      out.numbers.push_back(row);
    } else if (c == "finger" || c == "network") {
      if (rest != "on" && rest != "off") return fail("wants on or off");
      out.on = rest == "on";
    } else if (c == "camera") {
      if (rest != "allow" && rest != "deny") return fail("wants allow or deny");
      out.on = rest == "allow";
    } else if (c == "camera-access") {
      // The word is checked here and kept as text; runScript looks it up again and relies on
      // finding it.
      if (accessWord(rest) == nullptr)
        return fail("wants authorized, denied, restricted or not-determined");
      out.text = std::string(rest);
    } else if (c == "background" || c == "foreground" || c == "quit" || c == "settle" ||
               c == "wait-network") {
      if (!rest.empty()) return fail("takes nothing after it");
    } else if (host.scriptCommand(c) != nullptr) {
      out.text = std::string(rest);
    } else {
      return ScriptFailure{lineNumber, "unknown line: " + std::string(line)};
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

// Lines that change something mostly end in advance(0), which lets work already due run without
// moving the clock, so the next line sees its effect.
std::optional<ScriptFailure> runScript(const std::vector<ScriptLine>& lines,
                                       ScriptContext& context) {
  Driver& driver = context.driver();
  for (const ScriptLine& l : lines) {
    auto fail = [&](std::string message) {
      return ScriptFailure{l.number, l.command + ": " + message};
    };
    const std::string& c = l.command;
    if (c == "wait") {
      // In frame-sized steps, so that work the steps start can run before the next; a quit asked
      // for from outside (a signal) ends the wait.
      double left = l.numbers[0];
      // Subtracting steps leaves rounding crumbs, and the small bound keeps one from costing an
      // extra step. The last step is cut to what is left, and a wait of 0 goes straight to
      // advance(0).
      while (left > 1e-12 && !context.host().quitRequested()) {
        double dt = std::min(Driver::kStep, left);
        context.advance(dt);
        left -= dt;
      }
      context.advance(0);
    } else if (c == "tap") {
      auto v = driver.findText(l.text);
      if (!v) return fail("nothing on screen shows \"" + l.text + "\"");
      driver.tap(*v);
    } else if (c == "long-press") {
      auto v = driver.findText(l.text);
      if (!v) return fail("nothing on screen shows \"" + l.text + "\"");
      driver.press(*v, l.numbers[0]);
    } else if (c == "tap-id") {
      auto v = driver.findIdentifier(l.text);
      if (!v) return fail("nothing on screen has the identifier \"" + l.text + "\"");
      driver.tap(*v);
    } else if (c == "pick") {
      auto v = driver.findIdentifier(l.text);
      if (!v) return fail("nothing on screen has the identifier \"" + l.text + "\"");
      // The view is asked for the wheel interface whatever its class; null means that it cannot be
      // turned.
      auto* wheel = dynamic_cast<views::TurnableRows*>(v.get());
      if (wheel == nullptr)
        return fail("\"" + l.text + "\" is a " + v->className() + ", not a wheel");
      const int row = static_cast<int>(l.numbers[0]);
      const int rows = wheel->turnableRowCount();
      // Checked before the range, whose message would otherwise speak of rows 0 to -1. With 3
      // rows, rows 0 to 2 pass and 3 fails; parsing could not tell, since the count is the view's
      // at this moment.
      if (rows <= 0) return fail("\"" + l.text + "\" has no rows");
      if (row >= rows)
        return fail("\"" + l.text + "\" has rows 0 to " + std::to_string(rows - 1) + ", not " +
                    std::to_string(row));
      wheel->turnToRow(row);
      double waited = 0;
      // In frame-sized steps, as a wait line, until the wheel rests.
      while (wheel->isTurning() && waited < kPickLimit) {
        context.advance(Driver::kStep);
        waited += Driver::kStep;
      }
      context.advance(0);
      // The wheel is asked again rather than the time compared, so one that comes to rest in the
      // last step still passes.
      if (wheel->isTurning())
        return fail("\"" + l.text + "\" still turns after " +
                    std::to_string(static_cast<int>(kPickLimit)) + " s");
    } else if (c == "tap-at") {
      driver.tap({l.numbers[0], l.numbers[1]});
    } else if (c == "drag") {
      driver.drag({l.numbers[0], l.numbers[1]}, {l.numbers[2], l.numbers[3]}, l.numbers[4]);
    } else if (c == "type") {
      if (!driver.type(l.text)) return fail("nothing takes typed text (no text field is focused)");
    } else if (c == "background") {
      context.enterBackground();
    } else if (c == "foreground") {
      context.enterForeground();
    } else if (c == "finger") {
      std::optional<std::string> refused = context.host().setFinger(l.on);
      // Runs before the refusal is reported, so what the attempt set off is dealt with either way.
      context.advance(0);
      if (refused) return fail(*refused);
    } else if (c == "camera") {
      if (!context.answerCameraPrompt(l.on)) return fail("no camera prompt is up");
      context.advance(0);
    } else if (c == "camera-access") {
      // As the camera switch of the application's page in the Settings app.
      camera::Authorization::setAuthorizationStatus(accessWord(l.text)->status);
      context.advance(0);
    } else if (c == "network") {
      context.setNetworkAvailable(l.on);
    } else if (c == "settle") {
      if (!context.settle(kSettleLimit))
        return fail("work of other threads still queued or running after " +
                    std::to_string(static_cast<int>(kSettleLimit)) + " s");
      context.advance(0);
    } else if (c == "wait-network") {
      if (!context.waitNetwork(kNetworkLimit))
        return fail("network transfers still in flight after " +
                    std::to_string(static_cast<int>(kNetworkLimit)) + " s");
    } else if (c == "screenshot") {
      std::string error;
      if (!context.screenshot(l.text, error)) return fail(error);
    } else if (c == "expect-text") {
      // Either an exact or a partial match will do. expect-no-text asks the same two questions, so
      // that on the same screen exactly one of the two lines passes.
      if (!driver.findText(l.text) && !driver.findTextContaining(l.text))
        return fail("nothing on screen shows \"" + l.text + "\"");
    } else if (c == "expect-no-text") {
      if (driver.findText(l.text) || driver.findTextContaining(l.text))
        return fail("something on screen shows \"" + l.text + "\"");
    } else if (c == "quit") {
      // Counts as success; the lines after it were checked by parseScript but do not run.
      return std::nullopt;
    } else if (const Host::ScriptCommand* own = context.host().scriptCommand(c)) {
      if (std::optional<std::string> error = (*own)(l.text)) return fail(*error);
      context.advance(0);
    }
  }
  return std::nullopt;
}

}  // namespace shell
