/*
 * Picks a row from a fixed table of quality levels, lowest first.
 */
#include "platform/render/QualitySettings.h"

#include <algorithm>
#include <array>

namespace platform::gfx {

QualitySettings qualitySettingsFor(int level) {
    // Values are positional, so each row must follow the member order of QualitySettings;
    // reordering members silently changes their meaning.
    static constexpr std::array<QualitySettings, 5> levels{{
        {false, false, 0, 0.0f, 0, false, 64},
        {true, false, 1024, 40.0f, 0, false, 200},
        {true, true, 1024, 60.0f, 0, true, 500},
        {true, true, 2048, 80.0f, 2, true, 1000},
        {true, true, 2048, 120.0f, 4, true, 4000},
    }};
    return levels[static_cast<std::size_t>(std::clamp(level, 0, 4))];
}

} // namespace platform::gfx
