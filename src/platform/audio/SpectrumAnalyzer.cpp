/*
 * Turns the newest stretch of samples into one magnitude per frequency bin: they are weighted by a
 * window, passed through a real FFT and scaled by the window's sum. FFT plans and window weights
 * are built on first use and kept for each size. The plan also holds the working buffers, so two
 * calls on one analyzer must not run at once.
 */
#include "platform/audio/SpectrumAnalyzer.h"

#include <kiss_fftr.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/core/Log.h"

namespace platform {

struct SpectrumAnalyzer::Plan {
    // A real FFT of N samples gives N / 2 + 1 values, so 1024 bins mean 2048 samples in and 1025
    // values out.
    explicit Plan(int size) : config(kiss_fftr_alloc(size, 0, nullptr, nullptr)), input(size), output(size / 2 + 1) {}
    ~Plan() { kiss_fftr_free(config); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    kiss_fftr_cfg config;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;
    std::array<std::vector<float>, 6> windows; // filled on first use, by SpectrumWindow
};

SpectrumAnalyzer::SpectrumAnalyzer() = default;
// Defined here because destroying the stored plans needs the complete Plan type.
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::validBins(int bins) {
    // A power of two shares no bits with the number below it: 1024 & 1023 is 0, while 1000 & 999
    // is 992.
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

SpectrumAnalyzer::Plan& SpectrumAnalyzer::planFor(int size) {
    auto& plan = plans_[size];
    if (!plan) {
        plan = std::make_unique<Plan>(size);
    }
    return *plan;
}

std::vector<float> SpectrumAnalyzer::analyze(std::span<const float> samples, int bins, SpectrumWindow window) {
    if (!validBins(bins)) {
        // Asked for every frame by a display with bad level data: say it once.
        if (reportedBins_.insert(bins).second) {
            Log::write("audio: spectrum of " + std::to_string(bins) + " bins asked for; it must be a power of two from " +
                       std::to_string(kMinBins) + " to " + std::to_string(kMaxBins));
        }
        // The caller still gets the length it asked for, all silent; a negative count gives an
        // empty result.
        return std::vector<float>(static_cast<std::size_t>(std::max(bins, 0)), 0.0f);
    }
    const int size = bins * 2;
    Plan& plan = planFor(size);
    auto& weights = plan.windows[static_cast<std::size_t>(window)];
    if (weights.empty()) {
        weights.resize(static_cast<std::size_t>(size));
        fillWindow(window, weights);
    }
    // The newest SIZE samples; missing older ones count as silence.
    const std::size_t available = std::min(samples.size(), static_cast<std::size_t>(size));
    // With 300 samples and a size of 1024, the first 724 inputs are zero and the samples fill the
    // end.
    const std::size_t pad = static_cast<std::size_t>(size) - available;
    const auto recent = samples.last(available);
    for (std::size_t i = 0; i < static_cast<std::size_t>(size); ++i) {
        plan.input[i] = i < pad ? 0.0f : recent[i - pad] * weights[i];
    }
    kiss_fftr(plan.config, plan.input.data(), plan.output.data());

    const double gain = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<float> magnitudes(static_cast<std::size_t>(bins));
    // The FFT's last value, at half the sample rate, is left out to give exactly BINS results.
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        const double magnitude = std::hypot(plan.output[k].r, plan.output[k].i);
        // A real tone splits evenly between a positive and a negative frequency, hence the
        // doubling; bin 0 has no mirror. With flat weights over 1024 samples, a sine of amplitude
        // 0.5 centred on a bin measures 256, and 256 * 2 / 1024 gives back 0.5.
        magnitudes[k] = static_cast<float>(magnitude * (k == 0 ? 1.0 : 2.0) / gain);
    }
    return magnitudes;
}

} // namespace platform
