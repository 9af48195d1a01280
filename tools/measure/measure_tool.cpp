#include "tools/measure/measure_tool.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "tools/measure/estimator.h"
#include "tools/measure/frame_source.h"
#include "tools/measure/measure_report.h"
#include "tools/measure/progress_bar.h"

namespace measure_tool {

namespace {

constexpr std::string_view kProgram = "tavrillon-measure";

constexpr std::string_view kUsage =
    "usage: tavrillon-measure [options] INPUT\n"
    "  INPUT              synthetic:BPM | VIDEO.y4m | MEANS.csv (header time,R,G,B; ms)\n"
    "  --json             print only the JSON line\n"
    "  --estimator NAME   the estimator to run (default main)\n"
    "  --multi-camera     measure as on a phone whose rear camera has several lenses\n"
    "synthetic input:\n"
    "  --duration S       seconds of signal (default 36)\n"
    "  --intervals A,B,.. beat intervals in ms, repeated (instead of the rate)\n"
    "  --noise X          white noise on each channel, colour units\n"
    "  --pixel-noise X    per-pixel sensor noise, colour units\n"
    "  --wander X         baseline wander, fraction of the level\n"
    "  --pulse F          pulse depth, fraction of the level (default 0.01)\n"
    "  --jitter MS        frame-time jitter, standard deviation\n"
    "  --drop P           probability of a dropped frame\n"
    "  --fps F            frames a second (default 30)\n"
    "  --seed N           noise seed (default 1)\n";

std::optional<double> parseDouble(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<double>> parseList(std::string_view text) {
  std::vector<double> values;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::optional<double> value = parseDouble(text.substr(0, comma));
    if (!value || *value <= 0) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (values.empty()) return std::nullopt;
  return values;
}

std::string shortNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

struct Arguments {
  std::string input;
  bool json = false;
  std::string estimator;
  EstimatorOptions estimatorOptions;
  frames::SyntheticFingertipOptions synthetic;
};

// Nothing, with a reason, for arguments that do not make a run.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, std::string& error) {
  Arguments a;
  a.estimator = std::string(estimatorNames().front());
  a.synthetic.durationSeconds = 36;  // past the engine's time-out
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      a.json = true;
      continue;
    }
    if (arg == "--multi-camera") {
      a.estimatorOptions.multiCamera = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      if (!a.input.empty()) {
        error = "more than one input";
        return std::nullopt;
      }
      a.input = arg;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "option " + arg + " wants a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (arg == "--estimator") {
      a.estimator = value;
      continue;
    }
    if (arg == "--intervals") {
      std::optional<std::vector<double>> list = parseList(value);
      if (!list) {
        error = "--intervals wants positive milliseconds separated by commas";
        return std::nullopt;
      }
      a.synthetic.beatIntervalsMs = *list;
      continue;
    }
    struct NumberOption {
      std::string_view name;
      double* target;
      double low, high;
    };
    double seed = static_cast<double>(a.synthetic.seed);
    double pulse = a.synthetic.redPulse;
    const NumberOption numbers[] = {
        {"--duration", &a.synthetic.durationSeconds, 0, 3600},
        {"--noise", &a.synthetic.noise, 0, 255},
        {"--pixel-noise", &a.synthetic.pixelNoise, 0, 255},
        {"--wander", &a.synthetic.wanderAmplitude, 0, 1},
        {"--pulse", &pulse, 0, 1},
        {"--jitter", &a.synthetic.frameJitterMs, 0, 1000},
        {"--drop", &a.synthetic.droppedFrameRate, 0, 0.99},
        {"--fps", &a.synthetic.framesPerSecond, 1, 1000},
        {"--seed", &seed, 0, 9007199254740992.0},
    };
    const NumberOption* option = nullptr;
    for (const NumberOption& n : numbers) {
      if (n.name == arg) option = &n;
    }
    if (!option) {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    const std::optional<double> number = parseDouble(value);
    if (!number || *number < option->low || *number > option->high) {
      error = arg + " wants a number from " + shortNumber(option->low) + " to " +
              shortNumber(option->high);
      return std::nullopt;
    }
    *option->target = *number;
    a.synthetic.seed = static_cast<std::uint64_t>(std::trunc(seed));
    a.synthetic.redPulse = a.synthetic.greenPulse = pulse;
  }
  if (a.input.empty()) {
    error = "no input";
    return std::nullopt;
  }
  return a;
}

}  // namespace

int runMeasureTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool terminal) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return kExitReading;
    }
  }
  std::string error;
  const std::optional<Arguments> arguments = parseArguments(args, error);
  if (!arguments) {
    err << kProgram << ": " << error << "\n" << kUsage;
    return kExitUnreadable;
  }
  std::unique_ptr<Estimator> estimator =
      makeEstimator(arguments->estimator, arguments->estimatorOptions);
  if (!estimator) {
    err << kProgram << ": unknown estimator " << arguments->estimator << "\n";
    return kExitUnreadable;
  }
  std::unique_ptr<FrameSource> source =
      openFrameSource(arguments->input, arguments->synthetic, error);
  if (!source) {
    err << kProgram << ": cannot read " << arguments->input << ": " << error << "\n";
    return kExitUnreadable;
  }

  ProgressBar bar(err, terminal && !arguments->json);
  MeasurementOutcome outcome;
  std::optional<double> firstCovered;
  while (std::optional<frames::VideoFrame> frame = source->next(error)) {
    estimator->appendFrame(*frame);
    ++outcome.frames;
    outcome.last = estimator->status();
    const double time = frame->presentationTime;
    if (!firstCovered && outcome.last.fingerCovered) firstCovered = time;
    if (firstCovered) outcome.seconds = time - *firstCovered;
    bar.update(outcome.last.state, outcome.last.progress, outcome.seconds.value_or(0));
    if (outcome.last.finished || outcome.last.failed) break;
  }
  bar.finish();
  if (!error.empty()) {
    err << kProgram << ": cannot read " << arguments->input << ": " << error << "\n";
    return kExitUnreadable;
  }
  if (!arguments->json) out << summaryLine(outcome) << "\n";
  out << jsonLine(outcome) << "\n";
  return outcome.last.finished ? kExitReading : kExitNoReading;
}

}  // namespace measure_tool
