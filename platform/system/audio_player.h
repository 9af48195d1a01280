#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A decoded sound: interleaved signed 16-bit samples.
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;

  std::size_t frameCount() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  double duration() const {
    return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0;
  }
};

// Where audio players sound: a host with a loudspeaker installs one (the shell's desktop window,
// over SDL's audio). Without one every player is silent, as in a headless run; its state and
// times are the same either way. Called on the main thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // `voice` plays `sound` from `offset` seconds to its end, then `loopsLeft` more times from the
  // start (-1: until stopped), at `volume` (0 to 1); whatever that voice played before stops.
  virtual void start(std::uint64_t voice, std::shared_ptr<const PcmSound> sound, double offset,
                     int loopsLeft, double volume) = 0;
  virtual void stop(std::uint64_t voice) = 0;
  virtual void setVolume(std::uint64_t voice, double volume) = 0;

  // Empty: silence.
  static void install(std::shared_ptr<AudioOutput> output);
  static std::shared_ptr<AudioOutput> installed();
};

// The phone's audio player for a sound file (MP3, decoded with libmpg123). Its position moves
// on the run loop's clock, virtual in a headless run, while it plays; it plays its sound once
// and then numberOfLoops() times more (-1: until paused). Every call that changes it is recorded
// in the system journal (core::Journal::systemFile()) with the file's name. Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
 public:
  // "<name>.<type>" from the main bundle. None, and a log line, when the file is missing, cannot
  // be read or does not decode whole (a truncated file gives none either).
  static std::shared_ptr<AudioPlayer> make(std::string_view name, std::string_view type);
  static std::shared_ptr<AudioPlayer> makeWithContentsOfFile(const std::filesystem::path& file);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  double duration() const { return sound_->duration(); }
  // 0 to 1; 1 at first.
  double volume() const { return volume_; }
  void setVolume(double volume);
  // More plays after the first; any negative number loops until paused. 0 at first.
  int numberOfLoops() const { return loops_; }
  void setNumberOfLoops(int loops);

  // Readies the sound so that play starts without delay; true when ready.
  bool prepareToPlay();
  // From the current position; true when playing.
  bool play();
  // Keeps the position for the next play.
  void pause();
  // False once paused, or once the last loop has played out (the position then returns to 0).
  bool isPlaying() const;
  // Seconds into the sound (within the current loop).
  double currentTime() const;

  const std::string& fileName() const { return fileName_; }

  struct PassKey {};
  AudioPlayer(PassKey, std::shared_ptr<const PcmSound> sound, std::string fileName);

 private:
  // Seconds played since the start of the first play of the current run, on the clock.
  double elapsed() const;
  // The length of a whole run: every loop; infinite when looping without end.
  double runLength() const;
  void journal(std::string_view call, bool withState = false) const;

  const std::shared_ptr<const PcmSound> sound_;
  const std::string fileName_;
  const std::uint64_t voice_;
  double volume_ = 1;
  int loops_ = 0;
  bool prepared_ = false;
  bool playing_ = false;
  // Where the current run stood when it last started, and when that was on the clock.
  double position_ = 0;
  double startedAt_ = 0;
};

}  // namespace sys
