// The headless script parser on any text: it takes every line apart or fails on one with its
// number and a reason, and what it takes is in range (times of at most a day, never negative).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/shell/host.h"
#include "platform/shell/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static shell::Host host = [] {
    shell::Host h(shell::Host::Mode::headless, {"fuzz"});
    h.addScriptCommand("console", [](std::string_view) { return std::nullopt; });
    return h;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = shell::parseScript(text, host);
  if (const auto* failure = std::get_if<shell::ScriptFailure>(&parsed)) {
    if (failure->line < 1 || failure->message.empty()) std::abort();
    return 0;
  }
  for (const shell::ScriptLine& line : std::get<std::vector<shell::ScriptLine>>(parsed)) {
    if (line.number < 1 || line.command.empty()) std::abort();
    for (double v : line.numbers) {
      if (!std::isfinite(v)) std::abort();
    }
    const bool timed =
        line.command == "wait" || line.command == "drag" || line.command == "long-press";
    if (timed && !line.numbers.empty()) {
      const double seconds = line.numbers.back();
      if (seconds < 0 || seconds > 86400) std::abort();
    }
  }
  return 0;
}
