#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace corvalis_app {

// How long a headless run may be: a day of play. A count beyond it is a typing mistake, and
// unbounded it would run for ever or, past 2^64 frames, wrap round to no frames at all.
inline constexpr double kMaxRunHours = 24;
inline constexpr double kMaxRunSeconds = kMaxRunHours * 60 * 60;
inline constexpr double kMaxFps = 10000;
// The latest frame any run reaches: a day at the highest rate (an input script knows no rate).
inline constexpr std::uint64_t kMaxRunFrames = static_cast<std::uint64_t>(kMaxRunSeconds * kMaxFps);

// Reads TEXT, all of it, as a finite decimal number ("12", "0.5", "1e3"); false for anything
// else (words, "nan", "inf", hexadecimal, a number beyond double range, trailing text).
inline bool readFiniteNumber(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    return ec == std::errc() && stop == end && std::isfinite(out);
}

} // namespace corvalis_app
