/*
 * Plays the application's sounds through one SDL audio device, opened at the first start. Each
 * sound is converted once to 16-bit stereo at 44100 Hz, and SDL's audio thread adds up the voices
 * in mix(). The calls that start, stop or change a voice share the voice table with that thread,
 * so they touch it only with the device locked. If the device cannot be opened, this is logged
 * once and later starts do nothing.
 */
#include "platform/shell/sdl_audio.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace shell::detail {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// One player's sound in the device's format, and where it stands.
struct Voice {
  std::shared_ptr<const std::vector<std::int16_t>> samples;  // interleaved stereo at kRate
  // Counts single values, not left-right pairs, so it must stay even or the two channels would
  // swap.
  std::size_t at = 0;                                        // sample index
  // 0 ends the voice at the end of its samples, 1 plays them once more, and a negative number
  // repeats them until stopped.
  int loopsLeft = 0;
  float volume = 1;
};

class SdlAudioOutput final : public sys::AudioOutput {
 public:
  ~SdlAudioOutput() override {
    // Closed first, since the callback uses this object and its voices. The subsystem has its own
    // flag because it may be up although no device opened.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void start(std::uint64_t voice, std::shared_ptr<const sys::PcmSound> sound, double offset,
             int loopsLeft, double volume) override {
    if (!open() || !sound) return;
    auto converted = convert(sound);
    if (!converted || converted->empty()) return;
    Voice v;
    v.samples = converted;
    const auto frames = converted->size() / kChannels;
    // Rounded to a whole frame before doubling: 1.5 s is frame 66150, index 132300. An offset past
    // the end is held at the end.
    v.at = std::min(frames, static_cast<std::size_t>(std::max(0.0, offset) * kRate)) * kChannels;
    v.loopsLeft = loopsLeft;
    v.volume = static_cast<float>(volume);
    SDL_LockAudioDevice(device_);
    // Replaces a voice already playing under this number. The conversion was done before locking,
    // so the audio thread does not wait for it.
    voices_[voice] = std::move(v);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
  }

  void stop(std::uint64_t voice) override {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    voices_.erase(voice);
    SDL_UnlockAudioDevice(device_);
  }

  void setVolume(std::uint64_t voice, double volume) override {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    auto it = voices_.find(voice);
    // Looked up with find, because indexing would add a voice with null samples, which mix() would
    // dereference.
    if (it != voices_.end()) it->second.volume = static_cast<float>(volume);
    SDL_UnlockAudioDevice(device_);
  }

 private:
  bool open() {
    if (device_ != 0) return true;
    if (failed_) return false;
#if defined(__SANITIZE_ADDRESS__)
    // The sound server's client libraries keep what they make for the life of the process.
    __lsan_disable();
    const bool opened = openDevice();
    __lsan_enable();
    return opened;
#else
    return openDevice();
#endif
  }

  bool openDevice() {
    if (!started_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
      started_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::fill;
    want.userdata = this;
    SDL_AudioSpec got{};
    // The final 0 allows no changes to the format, so SDL converts for the hardware itself and
    // mix() can count on kRate and kChannels.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ == 0) return fail(SDL_GetError());
    return true;
  }

  bool fail(const char* why) {
    failed_ = true;
    core::log(std::string("[Audio] no sound in this window: ") + (why != nullptr ? why : "?"));
    return false;
  }

  // The sound at the device's rate and channel count, made once per sound.
  std::shared_ptr<const std::vector<std::int16_t>> convert(
      const std::shared_ptr<const sys::PcmSound>& sound) {
    auto cached = converted_.find(sound.get());
    // The key is an address, which a new sound may get after the old one is gone; the expired weak
    // pointer tells them apart.
    if (cached != converted_.end() && !cached->second.first.expired()) return cached->second.second;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(sound->channels),
                          sound->sampleRate, AUDIO_S16SYS, kChannels, kRate) < 0)
      return nullptr;
    const std::size_t bytes = sound->samples.size() * sizeof(std::int16_t);
    // SDL converts in place, so the buffer needs room for the largest size on the way, len_mult
    // times the input.
    std::vector<Uint8> buffer(bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::copy_n(reinterpret_cast<const Uint8*>(sound->samples.data()), bytes, buffer.data());
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    const std::size_t outBytes = cvt.needed != 0 ? static_cast<std::size_t>(cvt.len_cvt) : bytes;
    auto out = std::make_shared<std::vector<std::int16_t>>(outBytes / sizeof(std::int16_t));
    std::copy_n(buffer.data(), outBytes, reinterpret_cast<Uint8*>(out->data()));
    converted_[sound.get()] = {sound, out};
    return out;
  }

  // SDL's audio thread, with the device locked.
  static void fill(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioOutput*>(self)->mix(
        reinterpret_cast<std::int16_t*>(stream),
        static_cast<std::size_t>(length) / sizeof(std::int16_t));
  }

  void mix(std::int16_t* out, std::size_t count) {
    std::vector<float> sum(count, 0.0f);
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      const std::vector<std::int16_t>& s = *v.samples;
      std::size_t i = 0;
      while (i < count) {
        // This needs samples that are not empty, as start() ensures: an endless voice without any
        // would loop here forever.
        if (v.at >= s.size()) {
          if (v.loopsLeft == 0) break;
          if (v.loopsLeft > 0) --v.loopsLeft;
          v.at = 0;
        }
        const std::size_t n = std::min(count - i, s.size() - v.at);
        for (std::size_t k = 0; k < n; ++k) sum[i + k] += v.volume * s[v.at + k];
        i += n;
        v.at += n;
      }
      // Falling short of count means the voice ended. One that ends exactly with the buffer stays
      // until the next call.
      it = i < count ? voices_.erase(it) : std::next(it);
    }
    // Summed as floats and cut only here: 30000 and 10000 give 32767 instead of wrapping round.
    // Without voices this writes silence.
    for (std::size_t k = 0; k < count; ++k)
      out[k] = static_cast<std::int16_t>(std::clamp(sum[k], -32768.0f, 32767.0f));
  }

  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool failed_ = false;
  std::map<std::uint64_t, Voice> voices_;  // guarded by the device's lock
  std::map<const sys::PcmSound*, std::pair<std::weak_ptr<const sys::PcmSound>,
                                           std::shared_ptr<const std::vector<std::int16_t>>>>
      converted_;
};

}  // namespace

std::shared_ptr<sys::AudioOutput> makeSdlAudioOutput() {
  return std::make_shared<SdlAudioOutput>();
}

}  // namespace shell::detail
