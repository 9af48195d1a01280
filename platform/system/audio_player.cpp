#include "platform/system/audio_player.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"

namespace sys {
namespace {

constexpr const char* kTag = "[AudioPlayer] ";
// Far beyond any sound the application ships; a bigger file is refused unread.
constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

struct OutputSlot {
  std::mutex mutex;
  std::shared_ptr<AudioOutput> output;
};

OutputSlot& outputSlot() {
  static OutputSlot slot;
  return slot;
}

std::uint64_t nextVoice() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

struct Decoder {
  mpg123_handle* handle = nullptr;
  ~Decoder() {
    if (handle != nullptr) mpg123_delete(handle);
  }
};

// The whole file as 16-bit samples; none, with a reason, when it does not decode whole. A file
// whose header tells its length (the encoder's Info or Xing frame) must give every sample of it,
// so a file cut short is refused rather than played in part.
std::shared_ptr<const PcmSound> decodeMp3(const std::string& bytes, std::string& error) {
  if (bytes.empty()) {
    error = "the file holds no sound";
    return nullptr;
  }
  Decoder d;
  int status = MPG123_OK;
  d.handle = mpg123_new(nullptr, &status);
  if (d.handle == nullptr) {
    error = std::string("the decoder cannot start: ") + mpg123_plain_strerror(status);
    return nullptr;
  }
  mpg123_param(d.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(d.handle);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i)
    mpg123_format(d.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(d.handle) != MPG123_OK ||
      mpg123_feed(d.handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
          MPG123_OK) {
    error = std::string("the decoder refuses the file: ") + mpg123_strerror(d.handle);
    return nullptr;
  }
  auto sound = std::make_shared<PcmSound>();
  std::vector<unsigned char> buffer(64 * 1024);
  off_t expected = MPG123_ERR;
  for (;;) {
    std::size_t done = 0;
    status = mpg123_read(d.handle, buffer.data(), buffer.size(), &done);
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(d.handle, &rate, &channels, &encoding);
      if (sound->sampleRate != 0 && (rate != sound->sampleRate || channels != sound->channels)) {
        error = "the sound changes its format midway";
        return nullptr;
      }
      sound->sampleRate = static_cast<int>(rate);
      sound->channels = channels;
      expected = mpg123_length(d.handle);
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data());
    sound->samples.insert(sound->samples.end(), samples, samples + done / sizeof(std::int16_t));
    if (status == MPG123_OK || status == MPG123_NEW_FORMAT) continue;
    if (status == MPG123_NEED_MORE || status == MPG123_DONE) break;
    error = std::string("the sound does not decode: ") + mpg123_strerror(d.handle);
    return nullptr;
  }
  if (sound->channels <= 0 || sound->frameCount() == 0) {
    error = "the file holds no sound";
    return nullptr;
  }
  if (expected > 0 && static_cast<off_t>(sound->frameCount()) < expected) {
    error = "the file is cut short (" + std::to_string(sound->frameCount()) + " of " +
            std::to_string(expected) + " samples)";
    return nullptr;
  }
  return sound;
}

}  // namespace

void AudioOutput::install(std::shared_ptr<AudioOutput> output) {
  std::lock_guard lock(outputSlot().mutex);
  outputSlot().output = std::move(output);
}

std::shared_ptr<AudioOutput> AudioOutput::installed() {
  std::lock_guard lock(outputSlot().mutex);
  return outputSlot().output;
}

std::shared_ptr<AudioPlayer> AudioPlayer::make(std::string_view name, std::string_view type) {
  std::optional<std::filesystem::path> file = core::Bundle::main().pathForResource(name, type);
  if (!file) {
    core::log(std::string(kTag) + "no sound " + std::string(name) + "." + std::string(type) +
              " in the bundle");
    return nullptr;
  }
  return makeWithContentsOfFile(*file);
}

std::shared_ptr<AudioPlayer> AudioPlayer::makeWithContentsOfFile(
    const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  std::string bytes;
  std::string error;
  if (ec) {
    error = "cannot read it";
  } else if (size > kMaxFileBytes) {
    error = "it is too large";
  } else if (core::readWholeFile(file, bytes) != core::ReadStatus::kOk) {
    error = "cannot read it";
  }
  std::shared_ptr<const PcmSound> sound = error.empty() ? decodeMp3(bytes, error) : nullptr;
  if (!sound) {
    core::log(std::string(kTag) + "no player for " + name + ": " + error);
    return nullptr;
  }
  auto player = std::make_shared<AudioPlayer>(PassKey{}, std::move(sound), name);
  player->journal("audioPlayer.init");
  return player;
}

AudioPlayer::AudioPlayer(PassKey, std::shared_ptr<const PcmSound> sound, std::string fileName)
    : sound_(std::move(sound)), fileName_(std::move(fileName)), voice_(nextVoice()) {}

AudioPlayer::~AudioPlayer() {
  if (playing_)
    if (auto output = AudioOutput::installed()) output->stop(voice_);
}

void AudioPlayer::journal(std::string_view call, bool withState) const {
  core::Value fields = {{"player", fileName_}};
  if (withState) {
    fields["volume"] = volume_;
    fields["numberOfLoops"] = loops_;
  }
  core::Journal::recordSystem(call, fields);
}

double AudioPlayer::runLength() const {
  if (loops_ < 0) return std::numeric_limits<double>::infinity();
  return duration() * (static_cast<double>(loops_) + 1);
}

double AudioPlayer::elapsed() const {
  if (!playing_) return position_;
  return position_ + std::max(0.0, core::Clock::current().now() - startedAt_);
}

void AudioPlayer::setVolume(double volume) {
  volume_ = std::clamp(std::isfinite(volume) ? volume : 1.0, 0.0, 1.0);
  journal("audioPlayer.setVolume", true);
  if (isPlaying())
    if (auto output = AudioOutput::installed()) output->setVolume(voice_, volume_);
}

void AudioPlayer::setNumberOfLoops(int loops) {
  // A change while playing takes effect from where the sound stands now.
  const double at = elapsed();
  const bool wasPlaying = isPlaying();
  loops_ = loops < 0 ? -1 : loops;
  journal("audioPlayer.setNumberOfLoops", true);
  if (!wasPlaying) return;
  position_ = std::fmod(at, duration());
  startedAt_ = core::Clock::current().now();
  if (auto output = AudioOutput::installed())
    output->start(voice_, sound_, position_, loops_, volume_);
}

bool AudioPlayer::prepareToPlay() {
  prepared_ = true;
  journal("audioPlayer.prepareToPlay");
  return true;
}

bool AudioPlayer::play() {
  journal("audioPlayer.play", true);
  if (isPlaying()) return true;
  // After the last loop has played out, a new run starts from the beginning.
  if (playing_ || position_ >= runLength()) position_ = 0;
  prepared_ = true;
  playing_ = true;
  startedAt_ = core::Clock::current().now();
  const double offset = std::fmod(position_, duration());
  const int loopsLeft =
      loops_ < 0 ? -1 : std::max(0, loops_ - static_cast<int>(position_ / duration()));
  if (auto output = AudioOutput::installed())
    output->start(voice_, sound_, offset, loopsLeft, volume_);
  return true;
}

void AudioPlayer::pause() {
  journal("audioPlayer.pause");
  if (!playing_) return;
  const bool sounding = isPlaying();
  position_ = sounding ? elapsed() : 0;
  playing_ = false;
  if (auto output = AudioOutput::installed()) output->stop(voice_);
}

bool AudioPlayer::isPlaying() const {
  return playing_ && elapsed() < runLength();
}

double AudioPlayer::currentTime() const {
  const double at = elapsed();
  if (at >= runLength()) return 0;
  return std::fmod(at, duration());
}

}  // namespace sys
