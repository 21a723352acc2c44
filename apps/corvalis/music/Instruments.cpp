/*
 * Turns one note into sound by adding its samples to a buffer, with a voice chosen by the track's
 * instrument. Pitched voices mix oscillators, mostly through a low-pass filter, and shape the
 * result with the track's envelope; drums use fixed decays and ignore the held time. Oscillators
 * and filters are made afresh for each note, so notes do not affect one another, except that noisy
 * voices draw from a source the caller shares among them. The buffer's length decides how much is
 * rendered, and because voices add, its earlier contents stay in the mix.
 */
#include "music/Instruments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "music/Synth.h"

namespace corvalis_app {
namespace {

// Oscillator phases count in cycles from 0 to 1, and this turns them into radians.
constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kDt = 1.0 / kSynthRate;

// Attack, decay to sustain while held, then release from wherever it stands.
double envelopeAt(const Envelope& e, double t, double held) {
    // The decay is exponential: after e.decay seconds exp(-4), about 2%, of the way down to
    // sustain is left. A zero attack skips the first branch, so it never divides by zero.
    const auto level = [&](double at) {
        if (at < e.attack) {
            return at / e.attack;
        }
        const double d = (at - e.attack) / std::max(e.decay, 1e-4);
        return e.sustain + (1.0 - e.sustain) * std::exp(-4.0 * d);
    };
    if (t < held) {
        return level(t);
    }
    // Release starts from the level reached at `held`, so a short note does not jump: with attack
    // 0.1 and held 0.05 it falls from 0.5. Halfway through, 0.5 * exp(-1.5), about 11%, of that is
    // left, and the linear factor makes it exactly zero at the end.
    const double released = (t - held) / std::max(e.release, 1e-4);
    return released >= 1.0 ? 0.0 : level(held) * (1.0 - released) * std::exp(-3.0 * released);
}

// Band-limited sawtooth (polyBLEP): no aliasing whistle on high notes.
double blep(double phase, double step) {
    // Non-zero only within one step of the wrap, where it rounds the jump. At phase 0 it returns
    // -1, so the saw gives -1 + 1 = 0, the middle of its fall from 1 to -1.
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Each waveform method returns a sample and then moves the phase on, so call just one of them per
// sample; a second call would double the pitch.
struct Oscillator {
    double phase = 0;
    double saw(double hertz) {
        const double step = hertz * kDt;
        const double value = 2.0 * phase - 1.0 - blep(phase, step);
        advance(step);
        return value;
    }
    double square(double hertz) {
        const double step = hertz * kDt;
        double value = phase < 0.5 ? 1.0 : -1.0;
        // A square jumps twice a cycle: up at 0 and down at 0.5. The second correction is shifted
        // by half a cycle and has the opposite sign.
        value += blep(phase, step) - blep(std::fmod(phase + 0.5, 1.0), step);
        advance(step);
        return value;
    }
    double sine(double hertz) {
        const double value = std::sin(kTau * phase);
        advance(hertz * kDt);
        return value;
    }
    void advance(double step) { phase = std::fmod(phase + step, 1.0); }
};

// State-variable low-pass (topology-preserving form: stable under fast cutoff sweeps).
struct LowPass {
    // The filter's memory between samples. One LowPass must follow a single signal; sharing it
    // between two would mix their histories.
    double ic1 = 0;
    double ic2 = 0;
    double process(double input, double cutoff, double resonance = 0.5) {
        // tan grows without bound towards half the sample rate, so the cutoff stops at 0.45 of it.
        // This also lets callers multiply a cutoff freely in their sweeps.
        const double g = std::tan(std::numbers::pi * std::clamp(cutoff, 20.0, kSynthRate * 0.45) * kDt);
        // Damping: resonance 0.5 gives 1, and resonance 1 gives 0, where the filter would ring
        // without dying away. Keep it below 1.
        const double k = 2.0 - 2.0 * resonance;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v1 = a1 * ic1 + g * a1 * (input - ic2);
        const double v2 = ic2 + g * v1;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return v2;
    }
};

// A track cutoff of zero or less means that the instrument's own default is used.
double cutoffOr(const Track& track, double fallback) { return track.cutoff > 0 ? track.cutoff : fallback; }

void pad(const Track& track, const NoteEvent& note, double held, std::span<float> out) {
    Oscillator voices[3];
    // Starting the three saws a third of a cycle apart keeps their jumps from coinciding at the
    // start of the note.
    voices[1].phase = 0.33;
    voices[2].phase = 0.67;
    Oscillator sub;
    LowPass filter;
    // Nine cents, a factor of about 1.0052: for 440 Hz the outer voices run near 442.3 and 437.7
    // Hz, and the slow beating between them widens the sound.
    const double detune = std::pow(2.0, 9.0 / 1200.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double raw = voices[0].saw(note.hertz) + voices[1].saw(note.hertz * detune) +
                           voices[2].saw(note.hertz / detune) + 0.8 * sub.sine(note.hertz * 0.5);
        // One round takes 5 seconds and scales the cutoff between 0.5 and 1.5, so the default 1400
        // Hz moves between 700 and 2100 Hz.
        const double swell = 1.0 + 0.5 * std::sin(kTau * 0.2 * t); // slow filter movement
        out[i] += static_cast<float>(note.velocity * 0.18 * filter.process(raw, cutoffOr(track, 1400) * swell, 0.3) *
                                     envelopeAt(track.envelope, t, held));
    }
}

void bass(const Track& track, const NoteEvent& note, double held, std::span<float> out) {
    Oscillator saw;
    Oscillator sub;
    LowPass filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // Gives the pluck: the default 320 Hz starts at six times that, 1920 Hz, and is down to
        // about 909 Hz after 0.08 s.
        const double cutoff = cutoffOr(track, 320) * (1.0 + 5.0 * std::exp(-t / 0.08));
        const double raw = 0.7 * saw.saw(note.hertz) + 0.8 * sub.square(note.hertz * 0.5);
        out[i] += static_cast<float>(note.velocity * 0.45 * filter.process(raw, cutoff, 0.55) * envelopeAt(track.envelope, t, held));
    }
}

void arp(const Track& track, const NoteEvent& note, double held, std::span<float> out) {
    Oscillator square;
    Oscillator saw;
    LowPass filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // A faster and wider sweep than the bass has, from 6300 Hz down towards 900 Hz by default.
        const double cutoff = cutoffOr(track, 900) * (1.0 + 6.0 * std::exp(-t / 0.05));
        const double raw = 0.6 * square.square(note.hertz) + 0.4 * saw.saw(note.hertz * 2.0);
        out[i] += static_cast<float>(note.velocity * 0.3 * filter.process(raw, cutoff, 0.6) * envelopeAt(track.envelope, t, held));
    }
}

void lead(const Track& track, const NoteEvent& note, double held, std::span<float> out) {
    Oscillator saw;
    Oscillator square;
    Oscillator vibrato;
    LowPass filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // Vibrato fades in over the first 0.3 s, so the note starts on pitch. At full depth 440 Hz
        // swings by 1.76 Hz either way, 5.5 times a second.
        const double depth = std::min(1.0, t / 0.3) * 0.004;
        const double hertz = note.hertz * (1.0 + depth * vibrato.sine(5.5));
        const double raw = 0.6 * saw.saw(hertz) + 0.4 * square.square(hertz * 1.002);
        out[i] += static_cast<float>(note.velocity * 0.3 * filter.process(raw, cutoffOr(track, 2600), 0.4) * envelopeAt(track.envelope, t, held));
    }
}

// Two-operator FM: a bright strike that mellows as the modulation dies away.
void bell(const Track& track, const NoteEvent& note, double held, std::span<float> out) {
    Oscillator carrier;
    Oscillator modulator;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double index = 3.0 * std::exp(-t / 0.25);
        // The ratio of 3.5 is not whole, so the overtones do not line up with the note's
        // harmonics, which is what sounds like metal.
        const double mod = modulator.sine(note.hertz * 3.5);
        carrier.phase = std::fmod(carrier.phase + note.hertz * kDt + index * mod * note.hertz * kDt, 1.0);
        // With index 3 at the strike the phase step is scaled by anything from -2 to 4, so the
        // phase can run backwards. std::fmod keeps the sign, and adding 1 brings it back into the
        // 0 to 1 range.
        if (carrier.phase < 0) {
            carrier.phase += 1.0;
        }
        out[i] += static_cast<float>(note.velocity * 0.4 * std::sin(kTau * carrier.phase) * envelopeAt(track.envelope, t, held));
    }
}

void kick(const NoteEvent& note, std::span<float> out) {
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // Falls from 155 Hz towards 45 Hz and is about 85 Hz after 0.035 s. The phase is summed
        // step by step because the pitch changes; sin(hertz * t) would bend it wrongly.
        const double hertz = 45.0 + 110.0 * std::exp(-t / 0.035);
        phase += hertz * kDt;
        const double body = std::sin(kTau * phase) * std::exp(-t / 0.28);
        const double click = t < 0.004 ? (1.0 - t / 0.004) * 0.5 : 0.0;
        // tanh rounds off the peaks where body and click add up, so a sample stays within 0.9
        // times the velocity.
        out[i] += static_cast<float>(note.velocity * 0.9 * std::tanh(1.5 * (body + click)));
    }
}

void snare(const NoteEvent& note, std::span<float> out, NoiseSource& noise) {
    Oscillator tone;
    LowPass filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double n = noise.next();
        const double bright = n - filter.process(n, 1200); // high-passed rattle
        // The drum's tone drops quickly from 240.5 to 185 Hz and dies sooner than the rattle, 0.06
        // s against 0.16 s.
        const double body = tone.sine(185.0 * (1.0 + 0.3 * std::exp(-t / 0.01))) * std::exp(-t / 0.06);
        out[i] += static_cast<float>(note.velocity * (0.45 * bright * std::exp(-t / 0.16) + 0.4 * body));
    }
}

void hat(const NoteEvent& note, std::span<float> out, NoiseSource& noise) {
    LowPass filter;
    const double decay = note.velocity >= 1.0f ? 0.18 : 0.045; // accents ring open
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double n = noise.next();
        out[i] += static_cast<float>(note.velocity * 0.25 * (n - filter.process(n, 7000)) * std::exp(-t / decay));
    }
}

void clap(const NoteEvent& note, std::span<float> out, NoiseSource& noise) {
    LowPass low;
    LowPass high;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // Three bursts of 6 ms, starting at 0, 11 and 22 ms, imitate several hands; the limit of
        // 33 ms stops a fourth.
        const double burst = std::fmod(t, 0.011) < 0.006 && t < 0.033 ? 1.0 : 0.0;
        // The tail starts together with the third burst. Taking the larger of the two holds full
        // level until 28 ms, where the tail has only fallen to about 0.95, so there is no gap.
        const double tail = t >= 0.022 ? std::exp(-(t - 0.022) / 0.12) : 0.0;
        const double n = noise.next();
        // Both filters get the same noise value, so their difference keeps roughly the band from
        // 700 to 2500 Hz. Two separate draws would not cancel below it.
        const double band = low.process(n, 2500) - high.process(n, 700);
        out[i] += static_cast<float>(note.velocity * 0.9 * band * std::max(burst, tail));
    }
}

// Filtered noise whose cutoff falls from eight times the note's pitch to the pitch: splashes,
// crashes and risers.
void noiseSweep(const Track& track, const NoteEvent& note, double held, std::span<float> out, NoiseSource& noise) {
    LowPass filter;
    const double base = note.hertz > 0 ? note.hertz : cutoffOr(track, 800);
    // The floor keeps a note of zero length from dividing by zero in the sweep.
    const double span = std::max(held, 0.05);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        // The sweep follows the held time: at its end the factor is 1 + 7 * exp(-3), about 1.35,
        // so a 440 Hz note has come from 3520 to about 593 Hz.
        const double cutoff = base * (1.0 + 7.0 * std::exp(-3.0 * t / span));
        out[i] += static_cast<float>(note.velocity * 0.6 * filter.process(noise.next(), cutoff, 0.2) *
                                     envelopeAt(track.envelope, t, held));
    }
}

} // namespace

// How long a note sounds on after it is let go. Drums have fixed tails because they do not read
// the envelope; for the others envelopeAt reaches zero once the release is over. A new drum needs
// its own case here, or it gets the track's release.
double releaseSeconds(const Track& track) {
    switch (track.instrument) {
    case Instrument::Kick:
        return 0.6;
    case Instrument::Snare:
    case Instrument::Clap:
        return 0.45;
    case Instrument::Hat:
        return 0.3;
    default:
        return track.envelope.release;
    }
}

// `seconds` is the held time, not the length of `out`, which must also have room for the tail or
// the note is cut off. There is no default case, so an instrument without one adds nothing and
// stays silent.
void renderNote(const Track& track, const NoteEvent& note, double seconds, std::span<float> out, NoiseSource& noise) {
    switch (track.instrument) {
    case Instrument::Pad:
        return pad(track, note, seconds, out);
    case Instrument::Bass:
        return bass(track, note, seconds, out);
    case Instrument::Arp:
        return arp(track, note, seconds, out);
    case Instrument::Lead:
        return lead(track, note, seconds, out);
    case Instrument::Bell:
        return bell(track, note, seconds, out);
    case Instrument::Kick:
        return kick(note, out);
    case Instrument::Snare:
        return snare(note, out, noise);
    case Instrument::Hat:
        return hat(note, out, noise);
    case Instrument::Clap:
        return clap(note, out, noise);
    case Instrument::Noise:
        return noiseSweep(track, note, seconds, out, noise);
    }
}

} // namespace corvalis_app
