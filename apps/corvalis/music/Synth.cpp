#include "music/Synth.h"

#include <algorithm>
#include <cmath>

#include "music/Instruments.h"

namespace corvalis_app {
namespace {

// Room for the last notes' release and echoes: wrapped to the start of a loop, dropped otherwise.
constexpr double kTailSeconds = 4.0;
constexpr double kFadeSeconds = 0.005;

std::size_t frameAt(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kSynthRate)); }

std::vector<float> renderTrack(const Track& track, const Score& score, std::size_t trackIndex, std::size_t frames) {
    std::vector<float> mono(frames);
    const double beat = score.secondsPerBeat();
    const double ring = releaseSeconds(track);
    for (std::size_t n = 0; n < track.notes.size(); ++n) {
        const NoteEvent& note = track.notes[n];
        const std::size_t first = frameAt(note.beat * beat);
        if (first >= frames) {
            continue;
        }
        const double held = note.length * beat;
        const std::size_t count = std::min(frames - first, frameAt(held + ring));
        NoiseSource noise(score.seed ^ (trackIndex << 32) ^ (n * 0x9E37u));
        renderNote(track, note, held, std::span(mono).subspan(first, count), noise);
    }
    return mono;
}

// Pans TRACK's MONO into MIX, with its echo: a feedback delay that alternates sides.
void mixTrack(const Track& track, const Score& score, const std::vector<float>& mono, std::vector<float>& mix) {
    const float left = track.volume * std::sqrt(0.5f * (1.0f - track.pan));
    const float right = track.volume * std::sqrt(0.5f * (1.0f + track.pan));
    const std::size_t frames = mono.size();
    for (std::size_t i = 0; i < frames; ++i) {
        mix[2 * i] += mono[i] * left;
        mix[2 * i + 1] += mono[i] * right;
    }
    if (track.delay.mix <= 0) {
        return;
    }
    const std::size_t lag = std::max<std::size_t>(1, frameAt(track.delay.beats * score.secondsPerBeat()));
    std::vector<float> echo(frames);
    for (std::size_t i = lag; i < frames; ++i) {
        echo[i] = mono[i - lag] + track.delay.feedback * echo[i - lag];
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const bool odd = (i / lag) % 2 == 1; // each repeat answers from the other side
        const float wet = echo[i] * track.delay.mix * track.volume;
        mix[2 * i + (odd ? 0 : 1)] += wet * 0.8f;
        mix[2 * i + (odd ? 1 : 0)] += wet * 0.3f;
    }
}

} // namespace

std::vector<float> renderScore(const Score& score) {
    const std::size_t length = frameAt(score.lengthSeconds());
    const std::size_t frames = length + frameAt(kTailSeconds);
    if (length == 0) {
        return {};
    }
    std::vector<float> mix(frames * 2);
    for (std::size_t t = 0; t < score.tracks.size(); ++t) {
        mixTrack(score.tracks[t], score, renderTrack(score.tracks[t], score, t, frames), mix);
    }
    if (score.loop) {
        // What rings past the end sounds at the start of the next time round.
        for (std::size_t i = length * 2; i < mix.size(); ++i) {
            mix[i % (length * 2)] += mix[i];
        }
    }
    mix.resize(length * 2);
    if (!score.loop) {
        const std::size_t fade = std::min(length, frameAt(kFadeSeconds));
        for (std::size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            mix[2 * (length - 1 - i)] *= g;
            mix[2 * (length - 1 - i) + 1] *= g;
        }
    }
    float peak = 0;
    for (float& s : mix) {
        s *= score.gain;
        peak = std::max(peak, std::abs(s));
    }
    // Never clip: a mix that came out too hot is scaled down as a whole.
    if (peak > 0.98f) {
        for (float& s : mix) {
            s *= 0.98f / peak;
        }
    }
    return mix;
}

} // namespace corvalis_app
