#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace test_support {

// Music whose beats are known: a kick on every beat (accented on the first of four), a
// snare on the second and fourth, hats on the eighths (the off-beat ones late by SWING of an
// eighth), and a bass note per beat. DRIFT ramps the tempo from BPM to BPM x (1 + DRIFT).
struct SyntheticSong {
    int rate = 44100;
    std::vector<float> mono;
    std::vector<double> beats; // seconds
    std::vector<double> tempos; // BPM at each beat, from it to the next

    double medianTempo() const {
        std::vector<double> sorted = tempos;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

inline void addHit(std::vector<float>& out, int rate, double at, double seconds, float gain, auto&& voice) {
    const auto start = static_cast<std::size_t>(at * rate);
    const auto length = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[start + i] += gain * static_cast<float>(voice(t) * std::exp(-t * 6.0 / seconds));
    }
}

inline SyntheticSong synthesizeSong(double bpm, double seconds, double swing = 0, double drift = 0,
                                    unsigned seed = 1, int rate = 44100) {
    SyntheticSong song;
    song.rate = rate;
    song.mono.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double firstBeat = 0.5;
    const double beatCount = seconds * bpm / 60.0;
    double t = firstBeat;
    for (int beat = 0; t < seconds - 0.5; ++beat) {
        const double tempo = bpm * (1 + drift * beat / beatCount);
        const double interval = 60.0 / tempo;
        song.beats.push_back(t);
        song.tempos.push_back(tempo);
        const bool downbeat = beat % 4 == 0;
        addHit(song.mono, rate, t, 0.18, downbeat ? 0.8f : 0.6f, [](double s) {
            return std::sin(2 * M_PI * (50 * s + 60 * (1 - std::exp(-s * 30)) / 30));
        });
        if (beat % 2 == 1) {
            addHit(song.mono, rate, t, 0.12, 0.25f, [&](double) { return noise(random); });
        }
        addHit(song.mono, rate, t, 0.03, 0.08f, [&](double) { return noise(random); });
        addHit(song.mono, rate, t + interval * (0.5 + swing / 2), 0.03, 0.06f, [&](double) { return noise(random); });
        const double bassHz = (beat / 4) % 2 == 0 ? 55.0 : 73.4;
        addHit(song.mono, rate, t, interval, 0.12f, [bassHz](double s) { return std::sin(2 * M_PI * bassHz * s); });
        t += interval;
    }
    return song;
}

// 16-bit mono WAV of SONG at PATH.
inline void writeWav(const std::string& path, const std::vector<float>& mono, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (const float sample : mono) {
        const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        put(static_cast<std::uint32_t>(static_cast<std::int16_t>(value)) & 0xFFFF, 2);
    }
}

} // namespace test_support
