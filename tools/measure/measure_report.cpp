#include "tools/measure/measure_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace measure_tool {

namespace {

// The shortest text that reads back as the same double, so that readings compare exactly.
std::string number(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return "null";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
  return std::string(buffer, result.ptr);
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

std::string jsonLine(const MeasurementOutcome& o) {
  const EstimatorStatus& s = o.last;
  return std::string("{\"finished\":") + (s.finished ? "true" : "false") +
         ",\"bpm\":" + number(s.bpm) + ",\"hrv\":" + number(s.hrv) +
         ",\"stress\":" + number(s.stress) + ",\"sdnn\":" + number(s.sdnn) +
         ",\"rmssd\":" + number(s.rmssd) + ",\"seconds\":" + number(o.seconds) +
         ",\"state\":" + quoted(s.state) + ",\"frames\":" + std::to_string(o.frames) + "}";
}

std::string summaryLine(const MeasurementOutcome& o) {
  const EstimatorStatus& s = o.last;
  std::string line = s.state;
  if (o.seconds) line += " after " + fixed(*o.seconds, 2) + " s";
  line += " (" + std::to_string(o.frames) + " frames): ";
  if (!s.finished || !s.bpm) return line + "no reading";
  line += fixed(*s.bpm, 1) + " bpm";
  if (s.hrv) line += ", HRV " + fixed(*s.hrv, 1) + " ms";
  if (s.stress) line += ", stress " + fixed(*s.stress, 0);
  if (s.sdnn) line += ", SDNN " + fixed(*s.sdnn, 1) + " ms";
  if (s.rmssd) line += ", RMSSD " + fixed(*s.rmssd, 1) + " ms";
  return line;
}

}  // namespace measure_tool
