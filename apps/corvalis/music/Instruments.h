#pragma once

#include <cstdint>
#include <span>

#include "music/Score.h"

namespace corvalis_app {

// A small deterministic generator (xorshift64*), seeded per note so each note sounds the same
// whatever else the score holds.
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<float>((state_ * 0x2545F4914F6CDD1Dull) >> 40) / 8388608.0f - 1.0f; // -1..1
    }

private:
    std::uint64_t state_;
};

// Adds one note of TRACK's instrument into OUT (mono, starting at the note's first sample).
// OUT spans the note plus its release; SECONDS is the held part.
void renderNote(const Track& track, const NoteEvent& note, double seconds, std::span<float> out, NoiseSource& noise);

// How long a note of TRACK rings after it is released.
double releaseSeconds(const Track& track);

} // namespace corvalis_app
