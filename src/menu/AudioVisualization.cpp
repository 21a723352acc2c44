/*
 * Turns the audio source's current spectrum into bar heights every frame. Each bar eases on from
 * the height it already has, so sizeDelta itself carries the state between frames.
 */
#include "menu/AudioVisualization.h"

#include <algorithm>

#include "platform/core/Registration.h"

namespace {
const platform::RegisterComponent<AudioVisualization> registration{"AudioVisualization"};
}

void AudioVisualization::describe(platform::Describer<AudioVisualization>& d) {
    d.field("windowType", &AudioVisualization::windowType)
        .field("minHeight", &AudioVisualization::minHeight)
        .field("maxHeight", &AudioVisualization::maxHeight)
        .field("audioSource", &AudioVisualization::audioSource)
        .field("dataLen", &AudioVisualization::dataLen)
        .field("cubes", &AudioVisualization::cubes);
}

void AudioVisualization::onUpdate() {
    platform::AudioSource* source = audioSource.get();
    if (source == nullptr || dataLen <= 0) {
        return;
    }
    const std::vector<float> spectrum = source->spectrumData(dataLen, 0, windowType);
    // The shorter list sets the limit: surplus bars keep their size and surplus bins go unused.
    const std::size_t bars = std::min(cubes.size(), spectrum.size());
    for (std::size_t i = 0; i < bars; ++i) {
        platform::RectTransform* bar = cubes[i].get();
        if (bar == nullptr) {
            continue;
        }
        // With heights 5 and 540, a bin of 0.1 aims at 0.1 x 535 x 2 + 5 = 112, and a bar at 5
        // moves to 15.7 this frame. A bin of 0.5 already aims at maxHeight.
        const float target = spectrum[i] * static_cast<float>(maxHeight - minHeight) * 2 + static_cast<float>(minHeight);
        const float height = bar->sizeDelta.y + (target - bar->sizeDelta.y) * kFollow;
        bar->sizeDelta = platform::Vec2{kBarWidth, height};
    }
}
