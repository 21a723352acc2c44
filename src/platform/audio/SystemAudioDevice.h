#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"

namespace platform {

// Opens the machine's default sound device and starts pulling from MIXER on its own thread.
// When none opens (no sound card) it logs that and opens SDL's dummy driver, which consumes
// audio in real time without playing it; if even that fails it logs and returns a null device
// advanced by frame time. Never returns null.
std::unique_ptr<AudioDevice> openSystemAudioDevice(Mixer& mixer);

} // namespace platform
