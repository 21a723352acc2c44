#pragma once

#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "platform/audio/SpectrumWindow.h"

namespace platform {

// Magnitude spectra by real FFT, for the spectrum display. Frame thread only; keeps one FFT
// plan and window table per size it has been asked for.
class SpectrumAnalyzer {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // BINS must be a power of two in [kMinBins, kMaxBins]; anything else is bad level data:
    // logged (once per size), and all zeros come back.
    static bool validBins(int bins);

    // The magnitudes of bins 0..bins-1 of the last 2*bins SAMPLES (bin k is k * rate / (2*bins) Hz),
    // scaled so that a sine of amplitude A centred on a bin reads A whatever the window.
    std::vector<float> analyze(std::span<const float> samples, int bins, SpectrumWindow window);

private:
    struct Plan;
    Plan& planFor(int size);

    std::map<int, std::unique_ptr<Plan>> plans_;
    std::set<int> reportedBins_;
};

} // namespace platform
