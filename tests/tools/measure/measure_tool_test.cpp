#include "tools/measure/measure_tool.h"
#include "tav_build_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frames/synthetic_fingertip.h"

namespace measure_tool {
namespace {

struct ToolResult {
  int exitCode = 0;
  std::string out;
  std::string err;
};

ToolResult runWith(std::vector<std::string> args, bool terminal = false) {
  std::ostringstream out, err;
  ToolResult r;
  r.exitCode = runMeasureTool(args, out, err, terminal);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string temporaryPath(const std::string& name) {
  // The test program's own folder of this process (its temporary directory).
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "recordings";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// A colour-means recording of a fingertip, times in whole milliseconds as a phone logs them.
std::string writeCsv(const std::string& name, double bpm, double seconds) {
  frames::SyntheticFingertipOptions options;
  options.bpm = bpm;
  options.durationSeconds = seconds;
  if (bpm == 0) options.redPulse = options.greenPulse = 0;
  const std::string path = temporaryPath(name);
  std::ofstream out(path);
  out << "time,R,G,B\n";
  for (const auto& s : frames::SyntheticFingertipSignal(options).recording()) {
    out << std::round(s.time * 1000) << "," << s.colour.red << "," << s.colour.green << ","
        << s.colour.blue << "\n";
  }
  return path;
}

nlohmann::json lastLine(const std::string& out) {
  const std::size_t end = out.find_last_not_of('\n');
  const std::size_t start = out.rfind('\n', end);
  return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
}

TEST(MeasureTool, ReadsAColourMeansRecording) {
  const ToolResult r = runWith({writeCsv("pulse.csv", 80, 20)});
  ASSERT_EQ(r.exitCode, kExitReading) << r.err;
  const nlohmann::json line = lastLine(r.out);
  const std::vector<std::string> keys = {"finished", "bpm",     "hrv",   "stress", "sdnn",
                                         "rmssd",    "seconds", "state", "frames"};
  std::vector<std::string> order;
  for (auto it = line.begin(); it != line.end(); ++it) order.push_back(it.key());
  EXPECT_THAT(order, testing::UnorderedElementsAreArray(keys));
  EXPECT_EQ(r.out.substr(r.out.find('{'), 13), "{\"finished\":t") << "keys in their order";
  EXPECT_TRUE(line["finished"].get<bool>());
  EXPECT_EQ(line["state"], "finished");
  EXPECT_NEAR(line["bpm"].get<double>(), 80, 2);
  EXPECT_EQ(line["hrv"], line["rmssd"]);
  EXPECT_GE(line["seconds"].get<double>(), 12);
  EXPECT_LT(line["seconds"].get<double>(), 13);
  EXPECT_GT(line["frames"].get<int>(), 360);
  // A summary line comes first without --json.
  EXPECT_THAT(r.out, testing::StartsWith("finished after 12."));
}

TEST(MeasureTool, JsonOnlyAndNoReading) {
  const ToolResult r = runWith({"--json", writeCsv("flat.csv", 0, 10)});
  EXPECT_EQ(r.exitCode, kExitNoReading);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  const nlohmann::json line = lastLine(r.out);
  EXPECT_FALSE(line["finished"].get<bool>());
  EXPECT_EQ(line["state"], "collecting");
  for (const char* field : {"bpm", "hrv", "stress", "sdnn", "rmssd"}) {
    EXPECT_TRUE(line[field].is_null()) << field;
  }
  EXPECT_NEAR(line["seconds"].get<double>(), 10, 0.05);
}

TEST(MeasureTool, SyntheticInputWithOptions) {
  ToolResult r = runWith({"--json", "synthetic:0", "--noise", "0", "--duration", "36"});
  EXPECT_EQ(r.exitCode, kExitNoReading) << r.err;
  EXPECT_EQ(lastLine(r.out)["state"], "failed");

  r = runWith(
      {"--json", "--intervals", "700,900", "synthetic:75", "--seed", "4", "--multi-camera"});
  ASSERT_EQ(r.exitCode, kExitReading) << r.err;
  EXPECT_NEAR(lastLine(r.out)["rmssd"].get<double>(), 200, 40);

  r = runWith({"--json", "synthetic:72", "--jitter", "3", "--noise", "0.05", "--drop", "0.02"});
  ASSERT_EQ(r.exitCode, kExitReading) << r.err;
  EXPECT_NEAR(lastLine(r.out)["bpm"].get<double>(), 72, 3);
}

TEST(MeasureTool, ReadsAVideo) {
  // 64 x 48 4:4:4 frames of a red fingertip whose brightness pulses at 75 bpm.
  const std::string path = temporaryPath("finger.y4m");
  {
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W64 H48 F30:1 C444\n";
    frames::SyntheticFingertipOptions options;
    options.bpm = 75;
    options.durationSeconds = 14;
    options.redPulse = 0.04;
    for (const auto& s : frames::SyntheticFingertipSignal(options).recording()) {
      out << "FRAME\n";
      // Two luma levels in a fine pattern carry the pulse below one luma step.
      const double y = 16 + 0.3 * s.colour.red;
      const int low = static_cast<int>(std::floor(y));
      const int share = static_cast<int>(std::round((y - low) * 64 * 48));
      for (int i = 0; i < 64 * 48; ++i) {
        out << static_cast<char>((i * 7919) % (64 * 48) < share ? low + 1 : low);
      }
      out << std::string(64 * 48, static_cast<char>(100))
          << std::string(64 * 48, static_cast<char>(220));
    }
  }
  const ToolResult r = runWith({"--json", path});
  ASSERT_EQ(r.exitCode, kExitReading) << r.err << r.out;
  EXPECT_NEAR(lastLine(r.out)["bpm"].get<double>(), 75, 3);
}

TEST(MeasureTool, UnreadableInputAndBadArguments) {
  std::ofstream(temporaryPath("bad.csv")) << "time,R,G\n1,2,3\n";
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{temporaryPath("missing.csv")}, "cannot open"},
      {{temporaryPath("bad.csv")}, "time,R,G,B"},
      {{"synthetic:fast"}, "synthetic input"},
      {{"synthetic:-3"}, "synthetic input"},
      {{}, "no input"},
      {{"a.csv", "b.csv"}, "more than one input"},
      {{"--noise"}, "wants a value"},
      {{"--noise", "lots", "synthetic:72"}, "--noise wants a number"},
      {{"--drop", "1.5", "synthetic:72"}, "--drop wants a number"},
      {{"--intervals", "800,,900", "synthetic:72"}, "--intervals"},
      {{"--frobnicate", "1", "synthetic:72"}, "unknown option"},
      {{"--estimator", "nonesuch", "synthetic:72"}, "unknown estimator"},
  };
  for (const auto& [args, reason] : cases) {
    const ToolResult r = runWith(args);
    EXPECT_EQ(r.exitCode, kExitUnreadable) << reason;
    EXPECT_THAT(r.err, testing::HasSubstr(reason));
    EXPECT_THAT(r.err, testing::StartsWith("tavrillon-measure: "));
    EXPECT_TRUE(r.out.empty()) << reason;
  }
}

// Input the readers refuse is named with its reason and exits as unreadable, with no JSON line:
// nothing of it reaches the engine.
TEST(MeasureTool, RecordingsThatCannotBePlayedAreRefusedByName) {
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"zeros.csv", "time,R,G,B\n0,200,50,40\n0,200,50,40\n0,200,50,40\n", "repeats"},
      {"shuffled.csv", "time,R,G,B\n0,200,50,40\n67,200,50,40\n33,200,50,40\n", "goes back"},
      {"empty.csv", "time,R,G,B\n", "no rows"},
      {"header.y4m", "YUV4MPEG2 W352 H288 F30:1\n", "no frames after the header"},
      {"wide.y4m", "YUV4MPEG2 W4294967300 H4 F30:1\nFRAME\n", "impossible frame size"},
      {"slow.y4m", "YUV4MPEG2 W4 H4 F1:9223372036854775807\nFRAME\n", "impossible frame rate"},
      {"huge.y4m", "YUV4MPEG2 W16384 H16384 F30:1\nFRAME\n", "frame 0 needs"},
  };
  for (const auto& c : cases) {
    const std::string path = temporaryPath(c.name);
    std::ofstream(path, std::ios::binary) << c.content;
    const ToolResult r = runWith({"--json", path});
    EXPECT_EQ(r.exitCode, kExitUnreadable) << c.name;
    EXPECT_THAT(r.err, testing::HasSubstr("tavrillon-measure: cannot read " + path + ": "));
    EXPECT_THAT(r.err, testing::HasSubstr(c.reason));
    EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
  }
}

TEST(MeasureTool, ProgressBarOnlyOnATerminal) {
  const std::string csv = writeCsv("bar.csv", 70, 14);
  const ToolResult quiet = runWith({csv});
  EXPECT_TRUE(quiet.err.empty());
  const ToolResult shown = runWith({csv}, /*terminal=*/true);
  EXPECT_THAT(shown.err, testing::HasSubstr("collecting"));
  EXPECT_THAT(shown.err, testing::HasSubstr("%"));
  EXPECT_EQ(shown.out, quiet.out);
  EXPECT_TRUE(runWith({"--json", csv}, /*terminal=*/true).err.empty());
}

}  // namespace
}  // namespace measure_tool
