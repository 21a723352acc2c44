/*
 * Opens a sound output that pulls from the mixer, falling back from SDL's own choice of driver to
 * its dummy driver and then to a device driven by frame time. With SDL, the callback thread asks
 * for audio whenever the device needs it, and stamps each pull with the same steady clock that the
 * frame side reads. With the last fallback, the frame loop's advance() does the pulling.
 */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/SystemAudioDevice.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// SDL2's audio device, the SDL types kept out of every header. SDL converts our float
// stereo to whatever the hardware takes; the callback runs on SDL's audio thread.
class SdlAudioDevice final : public AudioDevice {
public:
    static std::unique_ptr<SdlAudioDevice> open(Mixer& mixer, std::string& error) {
        // The constructor is private, so make_unique cannot reach it. The object lives on the heap
        // because SDL keeps its address as the callback's user data, and it must not move. Every
        // early return below destroys it, which undoes just the steps already taken.
        auto device = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(mixer));
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
        // Set only once initialisation has succeeded, so the destructor balances exactly that
        // call.
        device->subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_F32SYS;
        want.channels = kOutputChannels;
        want.samples = 512;
        want.callback = &SdlAudioDevice::callback;
        want.userdata = device.get();
        SDL_AudioSpec have{};
        // The final 0 allows no change of format, so SDL converts for the hardware and the
        // callback can rely on the rate, channels and float samples asked for.
        device->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device->id_ == 0) {
            error = SDL_GetError();
            return nullptr;
        }
        // Roughly one buffer is queued ahead of the speaker when SDL asks for the next.
        device->latencyFrames_ = have.samples;
        device->driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "unknown";
        // SDL opens devices paused. Starting it last means the callback first runs with the
        // latency and the other fields already filled in.
        SDL_PauseAudioDevice(device->id_, 0);
        return device;
    }

    ~SdlAudioDevice() override {
        if (id_ != 0) {
            // Closing comes first: it stops the callback, which uses this object and the mixer,
            // before the subsystem goes away. The mixer must therefore outlive the device.
            SDL_CloseAudioDevice(id_);
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    std::string description() const override {
        return "SDL " + driver_ + ", " + std::to_string(latencyFrames_) + "-frame buffer";
    }
    std::int64_t nowNanos() const override { return steadyNanos(); }
    // Frame time is ignored because the callback sets the pace.
    void advance(double) override {}
    // The dummy driver discards its output and the disk driver writes it to a file, so neither
    // gives a listener anything to keep time with.
    bool heard() const override { return driver_ != "dummy" && driver_ != "disk"; }

private:
    explicit SdlAudioDevice(Mixer& mixer) : mixer_(mixer) {}

    static void callback(void* self, Uint8* stream, int bytes) {
        auto& device = *static_cast<SdlAudioDevice*>(self);
        // SDL counts in bytes: 512 stereo frames arrive as 4096 bytes and become 1024 floats.
        const std::span out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
        device.mixer_.render(out, DeviceTiming{steadyNanos(), device.latencyFrames_, true});
        // The mix is unbounded; the hardware is not.
        for (float& sample : out) {
            sample = std::clamp(sample, -1.0f, 1.0f);
        }
    }

    Mixer& mixer_;
    SDL_AudioDeviceID id_ = 0;
    bool subsystem_ = false;
    std::int64_t latencyFrames_ = 0;
    std::string driver_;
};

// Frame-time-driven stand-in when SDL cannot open even its dummy driver.
class FrameTimeDevice final : public AudioDevice {
public:
    explicit FrameTimeDevice(Mixer& mixer) : null_(mixer) {}
    std::string description() const override { return "null (frame time)"; }
    std::int64_t nowNanos() const override { return null_.nowNanos(); }
    void advance(double seconds) override { null_.advance(seconds); }
    bool followsFrameTime() const override { return true; }

private:
    NullAudioDevice null_;
};

} // namespace

// Does not return null: the last fallback needs nothing from SDL.
std::unique_ptr<AudioDevice> openSystemAudioDevice(Mixer& mixer) {
    std::string error;
    if (auto device = SdlAudioDevice::open(mixer, error)) {
        Log::write("audio: playing through " + device->description());
        return device;
    }
    Log::write("audio: no sound device opens (" + error + "); using SDL's dummy driver, nothing will be heard");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE); // over SDL_AUDIODRIVER too
    // The failed attempt has already released its hold on the audio subsystem through its
    // destructor, so this open initialises it again with the hint in place.
    if (auto device = SdlAudioDevice::open(mixer, error)) {
        return device;
    }
    Log::write("audio: SDL's dummy driver does not open either (" + error + "); audio follows frame time");
    return std::make_unique<FrameTimeDevice>(mixer);
}

} // namespace platform
