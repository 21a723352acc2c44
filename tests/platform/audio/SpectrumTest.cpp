/*
 * A headless engine plays a sine of known frequency and amplitude, is advanced by hand, and is
 * then asked for spectra of its output or of one voice. The tone's frequency is chosen in units of
 * bins, so the expected peak and leakage can be stated as bin numbers. Requests that cannot be met
 * are expected to return zeros of the requested size and to log why.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioEngine.h"

namespace {

using platform::SpectrumWindow;

// A spectrum of 1024 bins spans zero to half the output rate, so it rests on 2048 samples.
constexpr int kBins = 1024;
constexpr SpectrumWindow kWindows[] = {SpectrumWindow::Rectangular, SpectrumWindow::Triangle, SpectrumWindow::Hamming,
                                       SpectrumWindow::Hann, SpectrumWindow::Blackman, SpectrumWindow::BlackmanHarris};

// A headless engine playing a left-channel sine at HERTZ (right silent).
struct TonePlaying {
    explicit TonePlaying(double hertz) : engine(platform::AudioEngine::Output::Headless) {
        std::vector<float> stereo;
        for (float s : audio_test::sine(hertz, 1.0, platform::kOutputRate, 0.5f)) {
            // The tone goes to the left channel only, which lets a test tell a mixed-up channel
            // from a correct one.
            stereo.insert(stereo.end(), {s, 0.0f});
        }
        voice = engine.mixer().start(platform::AudioClip::fromFloat("tone", stereo, 2, platform::kOutputRate));
        // A quarter of a second fills the analysis window with the tone and leaves most of the
        // one-second clip for later calls.
        engine.advance(0.25);
    }
    platform::AudioEngine engine;
    platform::VoiceId voice;
};

// Bins are rate / 2048 apart, so bin 100 is 100 / 2048 of the output rate. A fractional bin gives
// a frequency between two bins.
double binHertz(double bin) { return bin * platform::kOutputRate / (2.0 * kBins); }

TEST(Spectrum, AToneOnABinPeaksThereAtItsAmplitudeForEveryWindow) {
    TonePlaying tone(binHertz(100));
    for (const auto window : kWindows) {
        // One voice at full volume is the whole mix, so the engine's spectrum and the voice's own
        // must both show the peak.
        for (const auto& magnitudes : {tone.engine.spectrum(0, kBins, window), tone.engine.voiceSpectrum(tone.voice, 0, kBins, window)}) {
            ASSERT_EQ(magnitudes.size(), static_cast<std::size_t>(kBins));
            const auto peak = std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin();
            EXPECT_EQ(peak, 100) << "window " << static_cast<int>(window);
            // The sine's amplitude is 0.5, and each window has to be scaled for its own gain to
            // report that same height.
            EXPECT_NEAR(magnitudes[100], 0.5, 0.01) << "window " << static_cast<int>(window);
        }
        const auto right = tone.engine.spectrum(1, kBins, window);
        EXPECT_LT(*std::max_element(right.begin(), right.end()), 1e-6f) << "the right channel is silent";
    }
}

TEST(Spectrum, WindowsLeakLessThanTheRectangleOffTheBin) {
    // Halfway between two bins the sine does not complete whole cycles in the window, which is
    // where the rectangle leaks most.
    TonePlaying tone(binHertz(100.5));
    // Reads bin 130, 29.5 bins away from the tone, where anything seen is leakage.
    const auto leak = [&](SpectrumWindow window) { return tone.engine.spectrum(0, kBins, window)[130]; };
    for (const auto window : kWindows) {
        if (window != SpectrumWindow::Rectangular) {
            EXPECT_LT(leak(window), leak(SpectrumWindow::Rectangular) / 5) << "window " << static_cast<int>(window);
        }
    }
    EXPECT_LT(leak(SpectrumWindow::BlackmanHarris), leak(SpectrumWindow::Hann));
}

TEST(Spectrum, SilenceAPausedVoiceAndBadRequestsGiveZeros) {
    TonePlaying tone(1000);
    tone.engine.mixer().pause(tone.voice);
    // Plays enough silence after the pause to push the tone out of the samples that are analysed.
    tone.engine.advance(0.1);
    const auto paused = tone.engine.voiceSpectrum(tone.voice, 0, 256, SpectrumWindow::Hann);
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](float m) { return m == 0.0f; }));
    const auto silent = tone.engine.spectrum(0, 256, SpectrumWindow::Hann);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float m) { return m == 0.0f; }));

    audio_test::LogCapture log;
    // 1000 is no power of two, so no transform is made, but the caller still gets as many values
    // as it asked for.
    const auto odd = tone.engine.spectrum(0, 1000, SpectrumWindow::Hann);
    EXPECT_EQ(odd.size(), 1000u);
    EXPECT_TRUE(std::all_of(odd.begin(), odd.end(), [](float m) { return m == 0.0f; }));
    EXPECT_TRUE(log.contains("power of two"));
    tone.engine.spectrum(0, 1000, SpectrumWindow::Hann);
    EXPECT_EQ(log.lines().size(), 1u) << "said once, not every frame";
    // Channels are 0 and 1, so 2 is out of range. It is a different fault from the one above and
    // is logged although that one was already reported.
    EXPECT_TRUE(tone.engine.spectrum(2, 256, SpectrumWindow::Hann) == std::vector<float>(256, 0.0f));
    EXPECT_TRUE(log.contains("channel 2"));
}

} // namespace
