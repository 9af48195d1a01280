#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "tools/measure/measure_tool.h"

namespace measure_tool {
namespace {

struct ToolRun {
  int exitCode = 0;
  std::string out;
  std::string err;
};

ToolRun runTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  ToolRun run;
  run.exitCode = runMeasureTool(args, out, err, /*terminal=*/false);
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(EstimatorChoice, BandpassReadsAGreenPulseAndLeavesVariabilityNull) {
  const ToolRun run = runTool({"--json", "--estimator", "bandpass", "synthetic:90"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json line = nlohmann::json::parse(run.out);
  EXPECT_TRUE(line["finished"].get<bool>());
  EXPECT_EQ(line["state"], "settled");
  EXPECT_NEAR(line["bpm"].get<double>(), 90.0, 3.0);
  for (const char* field : {"hrv", "stress", "sdnn", "rmssd"}) {
    EXPECT_TRUE(line[field].is_null()) << field;
  }
}

TEST(EstimatorChoice, UnknownEstimatorIsUnreadableInput) {
  const ToolRun run = runTool({"--estimator", "nonesuch", "synthetic:72"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, testing::HasSubstr("unknown estimator nonesuch"));
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace measure_tool
