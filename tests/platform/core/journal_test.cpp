#include "platform/core/journal.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

TEST(JournalTest, LinesFromManyThreadsStayWholeAndPrivate) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "new" / "load.jsonl";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &file] {
      for (int i = 0; i < 50; ++i) Journal::record(file, "load", "call", {{"t", t}, {"i", i}});
    });
  }
  for (auto& th : threads) th.join();
  const auto lines = Journal::read(file);
  ASSERT_EQ(lines.size(), 200u);
  std::vector<int> next(4, 0);
  for (const auto& line : lines) {
    const int t = line["t"];
    EXPECT_EQ(line["i"], next[t]++);  // each thread's lines in its call order
    EXPECT_EQ(line["call"], "call");
    EXPECT_TRUE(line["time"].is_string());
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(JournalTest, CapturesNestAndTheSystemJournalLivesInThePlatformFolder) {
  testing::TempDir home;
  testing::ScopedEnv env("TAVRILLON_HOME", home.path().c_str());
  EXPECT_EQ(Journal::systemFile(), home.path() / "platform" / "system.jsonl");
  JournalCapture outer;
  Journal::recordSystem("first");
  {
    JournalCapture inner;
    Journal::record(home.path() / "other.jsonl", "other", "second", {{"id", 2}});
    ASSERT_EQ(inner.entries().size(), 1u);
    EXPECT_EQ(inner.entries().front().journal, "other");
  }
  Journal::recordSystem("third", {{"id", 3}});
  std::vector<std::string> calls;
  for (const auto& e : outer.entries()) calls.push_back(e.journal + ":" + e.call);
  EXPECT_EQ(calls, (std::vector<std::string>{"system:first", "other:second", "system:third"}));
  const auto lines = Journal::read(Journal::systemFile());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["id"], 3);
  // A line that does not parse is skipped when reading.
  testing::writeFile(home.path() / "broken.jsonl",
                     "{\"call\":\"a\"}\nnot json\n{\"call\":\"b\"}\n");
  EXPECT_EQ(Journal::read(home.path() / "broken.jsonl").size(), 2u);
}

// While alive, a write of this process past `bytes` into any file stops there, as on a disk that
// fills up: the write in progress is cut short and the next one fails (EFBIG, not a signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

// A line the disk takes only half of is taken back whole, so the next one (of this session or
// the next) starts a line of its own; a half line an earlier process left is the only one lost.
TEST(JournalTest, AnAppendThatFailsHalfwayLeavesWholeLinesOnly) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "system.jsonl";
  Journal::record(file, "system", "first");
  const auto whole = std::filesystem::file_size(file);
  {
    FileSizeLimit full(whole + 40);
    Journal::record(file, "system", "torn", {{"pad", std::string(200, 'x')}});
  }
  EXPECT_EQ(std::filesystem::file_size(file), whole);
  Journal::record(file, "system", "next session");

  std::vector<std::string> calls;
  for (const auto& line : Journal::read(file)) calls.push_back(line["call"]);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "next session"}));

  // A tail cut short by an earlier process.
  {
    std::FILE* out = std::fopen(file.c_str(), "a");
    ASSERT_TRUE(out);
    std::fputs(R"({"time":"2026-12-17T2)", out);
    std::fclose(out);
  }
  Journal::record(file, "system", "after a torn tail");
  calls.clear();
  for (const auto& line : Journal::read(file)) calls.push_back(line["call"]);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "next session", "after a torn tail"}));
}

}  // namespace
}  // namespace core
