#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camera/authorization.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/value.h"
#include "tests/platform/shell/measuring_app.h"
#include "tests/platform/shell/shell_run_fixture.h"
#include "tools/measure/measure_tool.h"

namespace shell {
namespace {

using testing::MeasuringLog;

// The engine facade driven headless through a script: the camera's work settles within each step
// of virtual time, so a run does not depend on how busy the machine is.
class MeasuringRunTest : public testing::ShellRunFixture {
 protected:
  MeasuringLog measure(const std::string& camera, const std::string& script) {
    auto log = std::make_shared<MeasuringLog>();
    std::filesystem::remove_all(dir / "home");
    const int status = runHeadless("camera allow\nwait 0.5\n" + script,
                                   {"--camera", camera, "--data-dir", (dir / "home").string()},
                                   [log](Host&) { return testing::makeMeasuringApp(log); });
    EXPECT_EQ(status, 0) << errors;
    return *log;
  }
};

TEST_F(MeasuringRunTest, ASyntheticFingerGivesTheSameReadingOnEveryRun) {
  const std::string script = "wait 1\nfinger on\nwait 20\n";
  const MeasuringLog first = measure("synthetic:72", script);
  ASSERT_EQ(first.results.size(), 1u);
  EXPECT_NEAR(first.results.front(), 72, 2);
  EXPECT_EQ(first.dropped, 0u);
  EXPECT_GT(first.delivered, 300u);  // 30 frames a second until the reading
  const MeasuringLog second = measure("synthetic:72", script);
  EXPECT_EQ(second.reports, first.reports);
  EXPECT_EQ(second.results, first.results);
  EXPECT_EQ(second.dropped, 0u);
  EXPECT_EQ(second.delivered, first.delivered);
}

TEST_F(MeasuringRunTest, ARecordingGivesTheReadingOfTheMeasuringTool) {
  const std::string file = std::string(TAV_SHARED_DATA_DIR) + "/fingertip-ppg/recording_02/PPG.csv";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no recorded data at " << file;
  std::ostringstream out, err;
  ASSERT_EQ(measure_tool::runMeasureTool({"--json", file}, out, err, false),
            measure_tool::kExitReading)
      << err.str();
  const auto expected = core::parseJson(out.str());
  ASSERT_TRUE(expected) << out.str();

  const MeasuringLog log = measure("csv:" + file, "wait 60\n");
  ASSERT_EQ(log.results.size(), 1u);
  EXPECT_EQ(log.results.front(), (*expected)["bpm"].get<double>());
  EXPECT_EQ(log.dropped, 0u);
}

// On a full disk the answer to the camera prompt cannot be stored; granted, it still holds for
// the rest of the run, so the measurement runs to its reading instead of waiting for good.
TEST_F(MeasuringRunTest, CameraAccessGrantedOnAFullDiskHoldsForTheMeasurement) {
  camera::Authorization::setWriteFailureHookForTesting(
      [](core::WriteStep step) { return step == core::WriteStep::kWrite ? ENOSPC : 0; });
  core::LogCapture lines;
  const MeasuringLog log = measure("synthetic:72", "wait 1\nfinger on\nwait 20\n");
  camera::Authorization::setWriteFailureHookForTesting(nullptr);
  ASSERT_EQ(log.results.size(), 1u);
  EXPECT_NEAR(log.results.front(), 72, 2);
  EXPECT_TRUE(lines.contains("[camera] cannot store camera access"));
  EXPECT_FALSE(std::filesystem::exists(dir / "home" / "platform" / "camera.json"));
}

TEST_F(MeasuringRunTest, FingerLinesNeedTheSyntheticCamera) {
  const std::string file = (dir / "frames.csv").string();
  std::ofstream(file) << "time,R,G,B\n0,200,40,40\n0.033,201,41,40\n";
  auto log = std::make_shared<MeasuringLog>();
  EXPECT_EQ(runHeadless("finger on\n", {"--camera", "csv:" + file},
                        [log](Host&) { return testing::makeMeasuringApp(log); }),
            1);
  EXPECT_NE(
      errors.find(":1: finger: finger lines need the synthetic camera; the camera is csv:" + file),
      std::string::npos)
      << errors;
}

}  // namespace
}  // namespace shell
