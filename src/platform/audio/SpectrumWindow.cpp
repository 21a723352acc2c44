/*
 * Computes each weight from the point's position x, running from 0 to 1 across the span, so the
 * tapering shapes are symmetric and peak at x = 0.5.
 */
#include "platform/audio/SpectrumWindow.h"

#include <cmath>
#include <numbers>

namespace platform {

void fillWindow(SpectrumWindow window, std::span<float> out) {
    const std::size_t n = out.size();
    if (n == 0) {
        return;
    }
    // Dividing by n - 1 puts the last point at exactly x = 1: five Hann points give 0, 0.5, 1,
    // 0.5, 0. A single point would divide by zero, so it divides by 1 instead.
    const double last = n > 1 ? static_cast<double>(n - 1) : 1.0;
    constexpr double tau = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / last; // 0..1
        double w = 1.0;
        switch (window) {
        case SpectrumWindow::Rectangular:
            break;
        case SpectrumWindow::Triangle:
            w = 1.0 - std::abs(2.0 * x - 1.0);
            break;
        case SpectrumWindow::Hamming:
            w = 0.54 - 0.46 * std::cos(tau * x);
            break;
        case SpectrumWindow::Hann:
            w = 0.5 - 0.5 * std::cos(tau * x);
            break;
        case SpectrumWindow::Blackman:
            w = 0.42 - 0.5 * std::cos(tau * x) + 0.08 * std::cos(2 * tau * x);
            break;
        case SpectrumWindow::BlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(tau * x) + 0.14128 * std::cos(2 * tau * x) - 0.01168 * std::cos(3 * tau * x);
            break;
        }
        out[i] = static_cast<float>(w);
    }
}

} // namespace platform
