#pragma once

#include <span>

#include "platform/core/FieldCodec.h"

namespace platform {

// Window functions for spectrum analysis, in the order level data numbers them.
enum class SpectrumWindow { Rectangular, Triangle, Hamming, Hann, Blackman, BlackmanHarris };

// Level data names a window by these names or by its number.
inline constexpr EnumName<SpectrumWindow> kSpectrumWindowNames[] = {
    {"Rectangular", SpectrumWindow::Rectangular}, {"Triangle", SpectrumWindow::Triangle},
    {"Hamming", SpectrumWindow::Hamming},         {"Hann", SpectrumWindow::Hann},
    {"Blackman", SpectrumWindow::Blackman},       {"BlackmanHarris", SpectrumWindow::BlackmanHarris}};
inline std::span<const EnumName<SpectrumWindow>> enumNames(SpectrumWindow) { return kSpectrumWindowNames; }

// Fills OUT with the window's weights (symmetric, out.size() points).
void fillWindow(SpectrumWindow window, std::span<float> out);

} // namespace platform
