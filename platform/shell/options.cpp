/*
 * Splits the command line into the shell's settings and the arguments left for the application,
 * reads wall dates, and builds the usage text. Parsing is one pass from left to right, followed by
 * checks on how the options combine; the first error ends it with a message and no options.
 * Arguments the shell does not know are no error but are passed on in their order.
 */
#include "platform/shell/options.h"

#include "platform/core/date_formatter.h"

namespace shell {

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // The program name is kept for the application, and the loop starts after it, so it is not read
  // as an option. With no arguments at all, rest stays empty.
  if (!args.empty()) o.rest.push_back(args.front());
  struct Valued {
    const char* name;
    std::string Options::*field;
  };
  // Each row ties an option to the field it fills through a pointer to member, so the loop below
  // handles both spellings for all of them. An option given twice keeps its last value.
  const Valued valued[] = {{"--script", &Options::script},    {"--device", &Options::device},
                           {"--data-dir", &Options::dataDir}, {"--lang", &Options::lang},
                           {"--camera", &Options::camera},    {"--time-zone", &Options::timeZone},
                           {"--date", &Options::date}};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // The "--" itself is dropped and what follows goes to the application unread: "app --lang de
      // -- --lang fr" sets lang to "de" and leaves "app", "--lang", "fr" in rest.
      o.rest.insert(o.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a == "--headless") {
      o.headless = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    bool taken = false;
    for (const Valued& v : valued) {
      std::string name = v.name;
      if (a == name) {
        if (i + 1 >= args.size()) {
          error = name + " needs a value";
          return std::nullopt;
        }
        // Advancing i consumes the value, so the outer loop does not read it again as an argument.
        o.*v.field = args[++i];
        taken = true;
      } else if (a.rfind(name + "=", 0) == 0) {
        // The "=" is part of the tested prefix, so a longer word that merely starts with an
        // option's name is not taken. For "--lang=de" the name has 6 characters and the value
        // starts at index 7.
        o.*v.field = a.substr(name.size() + 1);
        taken = true;
      }
      if (taken) {
        // Catches "--lang=" as well as an empty next argument. An empty field can therefore stand
        // for an option not given, which the checks after the loop rely on.
        if ((o.*v.field).empty()) {
          error = name + " needs a value";
          return std::nullopt;
        }
        break;
      }
    }
    if (!taken) o.rest.push_back(a);
  }
  // Checked only once everything is read, so --script may come before or after --headless.
  if (o.headless && o.script.empty()) {
    error = "--headless needs --script FILE";
    return std::nullopt;
  }
  if (!o.date.empty() && !o.headless) {
    error = "--date needs --headless: the window runs on the real clock";
    return std::nullopt;
  }
  return o;
}

std::optional<core::Date> parseWallDate(const std::string& text) {
  // Strict, whole-text patterns; "XXX" reads "Z" as well as "+01:00".
  static const char* const kPatterns[] = {
      "yyyy-MM-dd",
      "yyyy-MM-dd'T'HH:mm",
      "yyyy-MM-dd'T'HH:mmXXX",
      "yyyy-MM-dd'T'HH:mm:ss",
      "yyyy-MM-dd'T'HH:mm:ssXXX",
  };
  for (const char* pattern : kPatterns) {
    // A text that fits none of the patterns falls through to nullopt; the first that reads it
    // decides.
    if (auto date = core::DateFormatter(pattern).dateFromString(text)) return date;
  }
  return std::nullopt;
}

namespace {

// "  application's lines: A | B | C", wrapped under the script lines' column.
std::string applicationLinesUsage(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  const std::string indent(13, ' ');
  constexpr std::size_t kWidth = 78;
  std::string out;
  std::string row = "  application's lines: ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string item = lines[i] + (i + 1 < lines.size() ? " |" : "");
    // The first test keeps a row holding only the indent from being written out as a blank line,
    // so an item wider than the row still gets a line of its own. The heading takes 23 columns,
    // which leaves 55 for a first item before it moves to the next row.
    if (row.size() > indent.size() && row.size() + item.size() > kWidth) {
      // Drops the space that each item, and the heading, leaves at the end.
      out += row.substr(0, row.size() - 1) + "\n";
      row = indent;
    }
    row += item + " ";
  }
  return out + row.substr(0, row.size() - 1) + "\n";
}

}  // namespace

std::string Options::usage(const std::string& program,
                           const std::vector<std::string>& applicationLines) {
  // The application's lines are either empty or end in a newline, so they fit between the two
  // literals without a separator.
  return "usage: " + program +
         " [--device PROFILE] [--data-dir DIR] [--lang TAG] [--camera SOURCE]\n"
         "       [--time-zone NAME] [--headless [--date ISO-8601]] [--script FILE]\n"
         "       [application arguments]\n"
         "  --device   notch (402 x 874, the default) or classic (375 x 667), with\n"
         "             :model=ID :lenses=single|dual|triple|front :lang=TAG[,TAG]\n"
         "  --camera   synthetic[:BPM][,noise=N][,intervals=MS/...][,seed=N], csv:PATH,\n"
         "             y4m:PATH or v4l2[:DEVICE]\n"
         "  --time-zone  the device's zone, an Olson name (Europe/Berlin) or GMT+0800\n"
         "  --date     where the virtual clock starts: 2026-12-08[THH:mm[:ss]][Z|+01:00],\n"
         "             a wall time of the device's zone without an offset\n"
         "  script lines: wait SECONDS | tap TEXT | tap-id IDENTIFIER | tap-at X Y |\n"
         "             long-press TEXT [SECONDS] (0.8 s unless given) |\n"
         "             drag X1 Y1 X2 Y2 SECONDS | pick IDENTIFIER ROW | type TEXT |\n"
         "             background | foreground |\n"
         "             finger on|off | camera allow|deny |\n"
         "             camera-access authorized|denied|restricted|not-determined |\n"
         "             network on|off | settle | wait-network |\n"
         "             health COMMAND (tavrillon-health's) |\n"
         "             health allow all|none|NAME... | health dismiss |\n"
         "             screenshot FILE.png | expect-text TEXT | expect-no-text TEXT |\n"
         "             quit\n"
         "             (blank lines and # comments are skipped)\n" +
         applicationLinesUsage(applicationLines) +
         "  --script   without --headless runs in the window on the real clock and closes it\n"
         "             at the end\n"
         "  SIGTERM, SIGINT (Ctrl-C) and SIGHUP end the run as a quit line or closing the\n"
         "  window does, with exit status 0; a second one while it ends stops it at once\n";
}

}  // namespace shell
