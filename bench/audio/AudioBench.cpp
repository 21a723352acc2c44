// Audio costs: mixing a period with 32 voices, decoding a 3-minute track, one spectrum; and how
// closely the music clock keeps a run's time with its music through stalls and a skewed card.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "music/OggVorbisEncoder.h"
#include "music/Score.h"
#include "music/Synth.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLoader.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MusicClock.h"
#include "platform/audio/Resampler.h"
#include "platform/audio/VirtualAudioDevice.h"
#include "platform/core/World.h"

namespace {

// Heap bytes in use and their peak, for the decode's memory figure.
std::atomic<std::size_t> heapInUse{0};
// Raised by countedAllocation and lowered again only by BM_Decode3MinuteTrack, which sets it to
// the current use before each decode so that the rise above that mark belongs to the decode.
std::atomic<std::size_t> heapPeak{0};

// Counts the block's usable size rather than SIZE, because countedRelease gets only the pointer
// and has to subtract the very number added here. A request for 0 bytes becomes 1, since malloc(0)
// may return null, which would be taken for a failure.
void* countedAllocation(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    const std::size_t now = heapInUse += malloc_usable_size(block);
    // A failed exchange reloads peak, so the loop ends either when this total is stored or when
    // another thread has stored one at least as large. The peak therefore never goes down here.
    for (std::size_t peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return block;
}

// Deleting null is legal, so null is let through uncounted. The size has to be read before free,
// while the block still belongs to the caller.
void countedRelease(void* block) {
    if (block) {
        heapInUse -= malloc_usable_size(block);
        std::free(block);
    }
}

} // namespace

// These replace the operators for the whole program, so what the libraries take through plain new
// is counted too. Direct malloc calls and over-aligned new are not.
void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* block) noexcept { countedRelease(block); }
void operator delete[](void* block) noexcept { countedRelease(block); }
// The sized forms ignore the size they are given: it is the requested one, and the count was made
// with the usable one.
void operator delete(void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { countedRelease(block); }

namespace {

constexpr int kPeriodFrames = 480; // 10 ms at 48 kHz

// Stereo noise from a linear congruential generator that wraps at 32 bits, so the same seed gives
// the same samples in each run. The shift keeps the top 12 bits: samples lie between 0 and 4095
// and fit the 16-bit type.
std::shared_ptr<const platform::AudioClip> noiseClip(int seconds, std::uint32_t seed) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * platform::kOutputRate * 2);
    for (auto& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(seed >> 20);
    }
    return platform::AudioClip::fromPcm("noise", std::move(samples), 2, platform::kOutputRate);
}

void BM_MixPeriod32Voices(benchmark::State& state) {
    platform::Mixer mixer;
    std::vector<std::shared_ptr<const platform::AudioClip>> clips;
    for (int i = 0; i < 32; ++i) {
        clips.push_back(noiseClip(10, static_cast<std::uint32_t>(i + 1)));
        // Looping keeps all 32 voices busy however many iterations run; a 10 s clip lasts only
        // 1000 periods. The start frames, 0 to 31000, put each voice at a different place in its
        // clip. At volume 0.1 even a plain sum of the peaks stays near 0.4 (32 * 0.1 * 4095 /
        // 32768).
        mixer.start(clips.back(), platform::VoiceStart{.volume = 0.1f, .loop = true, .startFrame = i * 1000});
    }
    std::vector<float> out(kPeriodFrames * 2);
    std::int64_t nanos = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixer.render(out, platform::DeviceTiming{nanos, 960, true});
        // The device time moves on by the 10 ms that kPeriodFrames lasts, so the mixer sees evenly
        // spaced periods.
        nanos += 10'000'000;
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double perPeriod = seconds / static_cast<double>(state.iterations());
    state.counters["us_per_period"] = perPeriod * 1e6;
    // The share of a period's 10 ms spent on mixing it: 50 us gives 0.5 percent.
    state.counters["percent_of_10ms"] = perPeriod / 0.01 * 100;
}
BENCHMARK(BM_MixPeriod32Voices);

// Three minutes of the game's own kind of music, encoded once for all decode runs.
const std::vector<unsigned char>& threeMinuteTrack(int rate) {
    // One slot for 48000 and one for any other rate, so a run may use only one other rate: a third
    // would be handed the second's bytes.
    static std::vector<unsigned char> encoded[2];
    auto& bytes = encoded[rate == 48000 ? 0 : 1];
    if (bytes.empty()) {
        // 360 beats at 120 a minute make the three minutes.
        const auto score = corvalis_app::parseScore(nlohmann::json::parse(R"({
            "tempo": 120, "beats": 360, "tracks": [
                {"instrument": "pad", "every": 16, "chords": [[0, 8, ["A3", "C4", "E4"]], [8, 8, ["F3", "A3", "C4"]]]},
                {"instrument": "arp", "every": 16, "rate": 0.25, "chords": [[0, 8, ["A4", "C5", "E5"]], [8, 8, ["F4", "A4", "C5"]]]},
                {"instrument": "bass", "every": 16, "rate": 0.5, "chords": [[0, 8, ["A1", "A2"]], [8, 8, ["F1", "F2"]]]},
                {"instrument": "kick", "every": 4, "pattern": "XXXX", "step": 1},
                {"instrument": "hat", "every": 4, "pattern": ".x.x.x.x", "step": 0.5}
            ]})"));
        std::vector<float> samples = corvalis_app::renderScore(score);
        if (rate != corvalis_app::kSynthRate) {
            // The resampler returns 16-bit samples while the encoder takes floats, hence the way
            // back: dividing by 32768 maps -32768 to -1 and 32767 to just under 1.
            const auto pcm = platform::resampleToPcm16(samples, 2, corvalis_app::kSynthRate, rate);
            samples.assign(pcm.size(), 0.0f);
            std::transform(pcm.begin(), pcm.end(), samples.begin(), [](std::int16_t s) { return s / 32768.0f; });
        }
        std::string error;
        corvalis_app::encodeOggVorbis(samples, 2, rate, 0.5f, bytes, error);
    }
    return bytes;
}

// Arg: the file's rate; 44100 adds the resampling to the decode.
void BM_Decode3MinuteTrack(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const auto& bytes = threeMinuteTrack(rate);
    std::int64_t frames = 0;
    std::size_t peakDuringDecode = 0;
    for (auto _ : state) {
        // Taken after the track has been encoded, so the encoded bytes are part of the base and
        // not of the decode's figure. Each iteration overwrites the last, so the counter reports
        // the final decode.
        const std::size_t before = heapInUse.load();
        heapPeak.store(before);
        const auto clip = platform::decodeClip(std::as_bytes(std::span(bytes)), "three-minutes.ogg");
        peakDuringDecode = heapPeak.load() - before;
        frames = clip->frames();
        benchmark::DoNotOptimize(clip.get());
    }
    state.counters["ogg_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    // Three minutes at 48000 frames a second come to about 33 MiB.
    state.counters["clip_MiB"] = static_cast<double>(frames) * 4 / (1 << 20); // held as 16-bit stereo
    state.counters["peak_heap_MiB"] = static_cast<double>(peakDuringDecode) / (1 << 20);
}
BENCHMARK(BM_Decode3MinuteTrack)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Spectrum2048Bins(benchmark::State& state) {
    platform::AudioEngine engine(platform::AudioEngine::Output::Headless);
    const auto clip = noiseClip(2, 9);
    engine.mixer().start(clip, platform::VoiceStart{.loop = true});
    // The headless engine is moved on by hand, so that there is sound to analyse. The loop does
    // not advance it again, and each iteration works on the same moment.
    engine.advance(0.5);
    for (auto _ : state) {
        auto magnitudes = engine.spectrum(0, 2048, platform::SpectrumWindow::BlackmanHarris);
        benchmark::DoNotOptimize(magnitudes.data());
    }
}
BENCHMARK(BM_Spectrum2048Bins)->Unit(benchmark::kMicrosecond);

struct ClockRun {
    double stallAt; // 0: none
    double skew;
    bool steered; // false: the capped clock alone
};

// The demo's 75 s of music played at 120 frames a second on a simulated card (1 ms jitter):
// the largest gap between the run's music time (frame time since the music set off) and the
// position heard, outside and inside the second after the stall. The first second is left
// out: the card's own latency (its buffer) is taken up there, at the nudge's pace.
void BM_MusicClockGap(benchmark::State& state) {
    // The benchmark's argument is the row, so a new row needs a wider DenseRange below. The first
    // two rows differ only in the clock, the last two only in the stall.
    static const ClockRun runs[] = {{20, 0, false}, {20, 0, true}, {0, 0.001, true}, {20, 0.001, true}};
    const ClockRun& run = runs[state.range(0)];
    constexpr double kMusicSeconds = 75;
    // All samples are zero: only the clip's length and the position in it matter here.
    const auto clip = std::make_shared<const platform::AudioClip>(
        "demo-length", std::vector<std::int16_t>(static_cast<std::size_t>(kMusicSeconds * platform::kOutputRate) * 2),
        platform::kOutputRate);
    double outside = 0;
    double afterStall = 0;
    double beforeNudge = 0; // outside the second after the stall, what each frame found to close
    for (auto _ : state) {
        platform::World world;
        platform::VirtualAudioDevice* device = nullptr;
        // The engine owns the device; the raw pointer is kept because the frame clock below needs
        // it, so the replacement has to come first.
        world.system<platform::AudioSystem>().engine().replaceDevice([&](platform::Mixer& mixer) {
            auto made = std::make_unique<platform::VirtualAudioDevice>(
                mixer, platform::VirtualDeviceConfig{.skew = run.skew, .jitterSeconds = 0.001, .record = false});
            device = made.get();
            return made;
        });
        auto& music = world.createObject("music").addComponent<platform::AudioSource>();
        music.setClip({"demo-length", clip});
        std::vector<platform::FrameStall> stalls;
        if (run.stallAt > 0) {
            stalls.push_back({run.stallAt, 0.3});
        }
        platform::SimulatedFrameClock steady(*device, 120, stalls);
        platform::MusicClock steered(steady, world);
        music.play();
        while (music.isPlaying() && steady.nowSeconds() < kMusicSeconds - 1) {
            // Without steering, a frame longer than the cap loses the excess from the world's time
            // while the music plays on. That is the gap the steered rows are compared with.
            const double delta =
                run.steered ? steered.nextFrameDelta() : std::min(steady.nextFrameDelta(), platform::kMaxFrameSeconds);
            platform::stepFrame(world, delta, {});
            // The cue pairs a position in the music with a world time. A cue of 0 s at world time
            // 0.5 makes world time 10.5 stand for 10 s of music.
            const double musicTime = music.cue().seconds + world.time().time - music.cue().worldTime;
            const double gapMs = std::abs(music.time() - musicTime) * 1000;
            const double now = steady.nowSeconds();
            // The 0.3 s of the stall and the second after it: for a stall at 20, the frames from
            // 20 up to 21.3.
            if (run.stallAt > 0 && now >= run.stallAt && now < run.stallAt + 1.3) {
                afterStall = std::max(afterStall, gapMs);
            } else if (now >= 1) {
                outside = std::max(outside, gapMs);
                // The capped clock has no nudge, so its gap as heard stands in for the one found.
                beforeNudge = std::max(beforeNudge, run.steered ? std::abs(steered.gap()) * 1000 : gapMs);
            }
        }
    }
    state.counters["gap_ms_outside"] = outside;
    state.counters["gap_ms_second_after_stall"] = afterStall;
    state.counters["gap_ms_before_nudge"] = beforeNudge;
}
// One iteration already plays the whole run, and the counters are maxima over it, so repeating it
// is not needed.
BENCHMARK(BM_MusicClockGap)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
