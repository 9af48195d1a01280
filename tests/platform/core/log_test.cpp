#include "platform/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

// Points standard output at a file for the scope's lifetime.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::filesystem::path& file) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(Log, LinesFromManyThreadsArriveWhole) {
  core::testing::TempDir tmp;
  const auto out = tmp / "out.txt";
  constexpr int kThreads = 8, kLines = 200;
  {
    StdoutToFile redirect(out);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        const std::string body(300 + t * 50, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) log("[T" + std::to_string(t) + "] " + body);
      });
    }
    for (auto& th : threads) th.join();
  }
  std::istringstream in(core::testing::readFile(out));
  std::map<int, int> counts;
  for (std::string line; std::getline(in, line);) {
    ASSERT_GE(line.size(), 5u);
    const int t = line[2] - '0';
    ASSERT_EQ(line, "[T" + std::to_string(t) + "] " +
                        std::string(300 + t * 50, static_cast<char>('a' + t)));
    ++counts[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kLines) << t;
}

TEST(Log, CaptureSeesLinesOnlyWhileAlive) {
  log("[Test] before");
  LogCapture capture;
  log("[Test] during");
  EXPECT_TRUE(capture.contains("during"));
  EXPECT_FALSE(capture.contains("before"));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[Test] during"});
}

}  // namespace
}  // namespace core
