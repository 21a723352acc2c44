#pragma once

#include "platform/core/Clock.h"

namespace platform {

class AudioSource;
class World;

// The frame time of a run that keeps time with its music. While the music plays on a device
// with a clock of its own, each frame's delta is the steady clock's, nudged by at most
// kMaxNudge of it toward closing the gap between what is heard and the run's music time (the
// frame time passed since the music set off or was moved, from the position it set off
// from: AudioSource::cue()); a gap beyond kStepGap is closed in one frame instead, never by
// going back in time. With no music playing (not started, paused, played out) the clock runs
// free, capped at kMaxFrameSeconds, so waits for the music keep their length.
//
// The music is the playing AudioSource with the longest clip (the first of equals, in
// creation order): a level's track outlasts its sound effects, and level data needs no mark.
// On a device that frame time drives (headless), the music is the frame time already: the
// deltas pass through untouched, so deterministic runs stay identical. On a device nobody
// hears (SDL's dummy driver under Xvfb) the clock runs free as well: that driver's own pace
// is several per cent off, and following it would only put the line off the player's beat.
class MusicClock final : public Clock {
public:
    static constexpr double kMaxNudge = 0.1;
    static constexpr double kStepGap = 0.25;

    // STEADY must not cap its deltas: the music played on through a stalled frame.
    MusicClock(Clock& steady, World& world) : steady_(steady), world_(world) {}

    double nextFrameDelta() override;
    bool isDeterministic() const override { return steady_.isDeterministic(); }

    // The gap the latest frame saw: the music's position minus the run's music time had the
    // frame taken its steady time; 0 when running free.
    double gap() const { return gap_; }
    bool following() const { return following_; }

private:
    AudioSource* leadingMusic() const;

    Clock& steady_;
    World& world_;
    bool following_ = false;
    double gap_ = 0;
};

} // namespace platform
