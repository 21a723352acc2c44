#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvalis_app {

enum class Instrument { Pad, Bass, Arp, Lead, Bell, Kick, Snare, Hat, Clap, Noise };

// One sounding note, in beats from the start of the piece.
struct NoteEvent {
    double beat = 0;
    double length = 1;
    double hertz = 440;
    float velocity = 1;
};

struct Envelope {
    double attack = 0.01;
    double decay = 0.1;
    double sustain = 0.8;
    double release = 0.1;
};

struct DelayEffect {
    double beats = 0.75;
    float feedback = 0.35f;
    float mix = 0; // 0: no delay
};

struct Track {
    Instrument instrument = Instrument::Pad;
    float volume = 0.8f;
    float pan = 0;            // -1 left .. 1 right
    Envelope envelope;        // the instrument's own unless the score overrides
    double cutoff = 0;        // filter cutoff in Hz; 0: the instrument's own
    DelayEffect delay;
    std::vector<NoteEvent> notes; // expanded: patterns, chords and repeats already laid out
};

// What a score may ask for. Every count and length the renderer allocates by follows from
// these, so a slip (every 1e-300 for 1) is an error naming its key, never an endless render.
inline constexpr double kMaxScoreSeconds = 600;
inline constexpr double kMinTempo = 10;
inline constexpr double kMaxTempo = 1000;
inline constexpr int kMaxBeatsPerBar = 64;
inline constexpr std::size_t kMaxTracks = 64;
inline constexpr std::size_t kMaxNotesPerTrack = 100000;
inline constexpr double kShortestStep = 1.0 / 64; // of "every", "step" and "rate", in beats
inline constexpr double kMaxLevel = 10;           // of "volume", "gain" and a note's velocity
inline constexpr double kMaxEnvelopeSeconds = 60;
inline constexpr double kMaxDelayBeats = 16;

// A piece of music as make-music renders it (the format is described in docs/music-format.md).
struct Score {
    double tempo = 120;    // beats per minute
    int beatsPerBar = 4;
    double beats = 0;      // length
    bool loop = false;     // the tail wraps around to the start, so the piece loops seamlessly
    float gain = 0.8f;
    std::uint64_t seed = 1;
    std::vector<Track> tracks;

    double secondsPerBeat() const { return 60.0 / tempo; }
    double lengthSeconds() const { return beats * secondsPerBeat(); }
};

// Reads a score; throws std::runtime_error naming the offending entry (e.g. "tracks[2].notes[5].pitch:
// expected a note name like C4 or a MIDI number 0-127, got \"H3\"", "score: unknown key \"tepmo\"")
// when it is not a valid score.
Score parseScore(const nlohmann::json& document);
// Pitch names like "C4", "F#2", "Bb3" (A4 = 440 Hz) or MIDI note numbers; empty when not a pitch.
std::optional<double> pitchHertz(const nlohmann::json& pitch);

} // namespace corvalis_app
