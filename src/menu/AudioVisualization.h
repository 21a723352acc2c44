#pragma once

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/SpectrumWindow.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/RectTransform.h"

// Spectrum bars: bar i follows bin i of the source's spectrum, moving a tenth of the way to
// its target height every frame. Without a source the bars stay as they are.
class AudioVisualization : public platform::Component {
public:
    platform::SpectrumWindow windowType = platform::SpectrumWindow::Rectangular;
    int minHeight = 5;
    int maxHeight = 540;
    platform::Ref<platform::AudioSource> audioSource;
    // Spectrum bins asked for, a power of two; no more bars than this are driven.
    int dataLen = 2048;
    std::vector<platform::Ref<platform::RectTransform>> cubes;

    static constexpr float kBarWidth = 20;
    static constexpr float kFollow = 0.1f;

    void onUpdate() override;

    static void describe(platform::Describer<AudioVisualization>& d);
};
