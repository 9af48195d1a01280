#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/system/audio_player.h"
#include "platform/system/haptics.h"
#include "platform/system/system_sound.h"
#include "tests/platform/core/temp_dir.h"

namespace sys {
namespace {

using core::testing::ScopedEnv;
using core::testing::TempDir;

class SoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemSound::resetCounts(); }
  void TearDown() override { SystemSound::resetCounts(); }

  // The calls the system journal got, with the field that names what they concern.
  static std::vector<std::string> calls(const core::JournalCapture& capture) {
    std::vector<std::string> out;
    for (const auto& e : capture.entries(core::Journal::kSystem)) {
      std::string line = e.call;
      for (const char* key : {"id", "style", "url"})
        if (e.fields.contains(key)) line += " " + e.fields[key].dump();
      out.push_back(line);
    }
    return out;
  }

  TempDir home;
  ScopedEnv env{"TAVRILLON_HOME", home.path().c_str()};
};

TEST_F(SoundsTest, SystemSoundsAndImpactsAreJournaledInCallOrder) {
  core::JournalCapture capture;
  SystemSound::play(1519);
  SystemSound::play(1520);
  ImpactFeedbackGenerator light(ImpactFeedbackStyle::light);
  light.impactOccurred();
  SystemSound::play(1519);
  EXPECT_EQ(calls(capture),
            (std::vector<std::string>{"playSystemSound 1519", "playSystemSound 1520",
                                      "impactOccurred \"light\"", "playSystemSound 1519"}));
  EXPECT_EQ(SystemSound::playCount(1519), 2);
  EXPECT_EQ(SystemSound::playCount(1520), 1);
  EXPECT_EQ(SystemSound::playCount(1521), 0);
  EXPECT_EQ(light.impactCount(), 1);
  // The same lines in the file, each with its time.
  const auto lines = core::Journal::read(core::Journal::systemFile());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["id"], 1519);
  EXPECT_EQ(lines[2]["style"], "light");
  EXPECT_TRUE(lines[3]["time"].is_string());
  SystemSound::resetCounts();
  EXPECT_TRUE(SystemSound::playCounts().empty());
}

// What the loudspeaker was told.
class RecordingOutput : public AudioOutput {
 public:
  void start(std::uint64_t, std::shared_ptr<const PcmSound>, double offset, int loopsLeft,
             double volume) override {
    char text[64];
    std::snprintf(text, sizeof text, "start %.2f %d %.1f", offset, loopsLeft, volume);
    calls.push_back(text);
  }
  void stop(std::uint64_t) override { calls.push_back("stop"); }
  void setVolume(std::uint64_t, double volume) override {
    calls.push_back("volume " + std::to_string(volume).substr(0, 3));
  }
  std::vector<std::string> calls;
};

class AudioPlayerTest : public SoundsTest {
 protected:
  void SetUp() override {
    SoundsTest::SetUp();
    AudioOutput::install(output);
  }
  void TearDown() override {
    AudioOutput::install(nullptr);
    SoundsTest::TearDown();
  }
  std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
  core::VirtualClockScope clock;
};

TEST_F(AudioPlayerTest, TheMeasuringSoundLoopsPausesAndGoesOnOnTheClock) {
  core::JournalCapture capture;
  auto player = AudioPlayer::make("qxs_addheart_mp3_sound", "mp3");
  ASSERT_TRUE(player);
  EXPECT_DOUBLE_EQ(player->duration(), 2.0);
  EXPECT_EQ(player->volume(), 1.0);
  EXPECT_EQ(player->numberOfLoops(), 0);
  player->setVolume(1.0);
  player->setNumberOfLoops(-1);
  EXPECT_TRUE(player->prepareToPlay());
  EXPECT_FALSE(player->isPlaying());

  struct Step {
    const char* action;  // what happens first
    double advance;      // then seconds on the clock
    bool playing;
    double time;
  };
  const Step steps[] = {
      {"play", 0.5, true, 0.5},   {"", 2.0, true, 0.5},        // endless: round again
      {"pause", 3.0, false, 0.5}, {"play", 0.25, true, 0.75},  // on from where it stood
      {"play", 1.5, true, 0.25},                               // a play while playing
      {"pause", 0, false, 0.25},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " then " + std::to_string(s.advance));
    if (std::string(s.action) == "play") {
      EXPECT_TRUE(player->play());
    } else if (std::string(s.action) == "pause") {
      player->pause();
    }
    clock.advance(s.advance);
    EXPECT_EQ(player->isPlaying(), s.playing);
    EXPECT_NEAR(player->currentTime(), s.time, 1e-9);
  }
  EXPECT_EQ(output->calls,
            (std::vector<std::string>{"start 0.00 -1 1.0", "stop", "start 0.50 -1 1.0", "stop"}));

  std::vector<std::string> journaled;
  for (const auto& e : capture.entries(core::Journal::kSystem)) {
    EXPECT_EQ(e.fields["player"], "qxs_addheart_mp3_sound.mp3");
    journaled.push_back(e.call);
  }
  EXPECT_EQ(journaled,
            (std::vector<std::string>{"audioPlayer.init", "audioPlayer.setVolume",
                                      "audioPlayer.setNumberOfLoops", "audioPlayer.prepareToPlay",
                                      "audioPlayer.play", "audioPlayer.pause", "audioPlayer.play",
                                      "audioPlayer.play", "audioPlayer.pause"}));
}

TEST_F(AudioPlayerTest, ACountedRunPlaysItsLoopsThenStopsAtTheStart) {
  auto player = AudioPlayer::make("qxs_addheart_mp3_sound", "mp3");
  ASSERT_TRUE(player);
  player->setNumberOfLoops(1);  // twice in all
  player->setVolume(0.4);
  player->play();
  clock.advance(3.5);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), 1.5, 1e-9);
  clock.advance(0.6);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->currentTime(), 0);
  // A new run from the start; a pause in it keeps the loops still to come.
  player->play();
  clock.advance(2.5);
  player->pause();
  player->play();
  EXPECT_EQ(output->calls, (std::vector<std::string>{"start 0.00 1 0.4", "start 0.00 1 0.4", "stop",
                                                     "start 0.50 0 0.4"}));
  player->setVolume(7);  // kept within 0 to 1
  EXPECT_EQ(player->volume(), 1.0);
  EXPECT_EQ(output->calls.back(), "volume 1.0");
}

TEST_F(AudioPlayerTest, AFileThatIsMissingOrDoesNotDecodeWholeGivesNoPlayer) {
  const auto sound = core::Bundle::main().pathForResource("qxs_addheart_mp3_sound", "mp3");
  ASSERT_TRUE(sound);
  const std::string bytes = core::testing::readFile(*sound);
  struct Case {
    const char* name;
    std::string content;  // none: the file is not there
    bool exists;
    const char* says;
  };
  const Case cases[] = {
      {"missing.mp3", "", false, "cannot read it"},
      {"half.mp3", bytes.substr(0, bytes.size() / 2), true, "cut short"},
      {"last-frame-cut.mp3", bytes.substr(0, bytes.size() - 40), true, "cut short"},
      {"header-only.mp3", bytes.substr(0, 300), true, "no sound"},
      {"empty.mp3", "", true, "no sound"},
      {"text.mp3", "this is not a sound at all, only some text in a file named mp3", true,
       "no sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = home.path() / c.name;
    if (c.exists) core::testing::writeFile(file, c.content);
    core::LogCapture log;
    core::JournalCapture capture;
    EXPECT_FALSE(AudioPlayer::makeWithContentsOfFile(file));
    EXPECT_TRUE(log.contains(std::string("no player for ") + c.name)) << log.lines().front();
    EXPECT_TRUE(log.contains(c.says)) << log.lines().front();
    EXPECT_TRUE(capture.entries().empty());
  }
  core::LogCapture log;
  EXPECT_FALSE(AudioPlayer::make("qxs_no_such_sound", "mp3"));
  EXPECT_TRUE(log.contains("no sound qxs_no_such_sound.mp3 in the bundle"));
  EXPECT_TRUE(output->calls.empty());
}

TEST_F(AudioPlayerTest, WithoutALoudspeakerThePlayerKeepsTheSameTimes) {
  AudioOutput::install(nullptr);
  auto player = AudioPlayer::make("qxs_addheart_mp3_sound", "mp3");
  ASSERT_TRUE(player);
  player->play();
  clock.advance(1.25);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), 1.25, 1e-9);
}

}  // namespace
}  // namespace sys
