#pragma once

#include <memory>

#include "platform/system/audio_player.h"

namespace shell::detail {

// The desktop window's loudspeaker: audio players' sounds mixed through SDL's audio device,
// opened at the first sound. Without a device (none on the machine) the players stay silent and
// the reason is logged once.
std::shared_ptr<sys::AudioOutput> makeSdlAudioOutput();

}  // namespace shell::detail
