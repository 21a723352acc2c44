#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Mixer;

// Where the mix goes. A device pulls periods from a Mixer it does not own (the mixer must
// outlive it) and stamps each pull with its own steady clock, which position reads use too.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // For the log: which backend and driver this is.
    virtual std::string description() const = 0;
    // Now, on the clock the device stamps its pulls with.
    virtual std::int64_t nowNanos() const = 0;
    // Frame time passed: devices driven by the frame loop pull exactly that much audio;
    // devices with a clock of their own ignore it.
    virtual void advance(double seconds) = 0;
    // True for devices that advance() drives: what they play is the frame time by definition.
    virtual bool followsFrameTime() const { return false; }
    // False when nothing reaches a listener (SDL's dummy and disk drivers): such a device is
    // paced by a sleep loop that runs several per cent off, and there is no ear to keep time
    // with, so the game's clock must not follow it.
    virtual bool heard() const { return true; }
};

} // namespace platform
