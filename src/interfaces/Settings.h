#pragma once

#include <string>
#include <vector>

#include "main/MainLine.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {

// One row of the settings panel: shows one stored setting in its text, and carries the
// changes the panel's buttons make (Trigged). Every change is stored at once; the quality
// level and the guides also take effect at once, the effects switch and the music delay when
// a level next starts. Works without a line in the scene: the guide row then only stores.
class Settings : public platform::Component {
public:
    // The row's value text; a row without one shows nothing.
    platform::Ref<platform::Text> ReturnText;
    // The guide toggle's mark: green while guides are shown, white while hidden.
    platform::Ref<platform::Image> ReturnImage;
    // What the row shows: 1 the effects switch, 2 the quality level, 3 the music delay.
    int ResetID = 0;
    platform::Ref<main::MainLine> LineCom;
    // The quality levels' names, one table per language, filled at creation.
    std::vector<std::string> QualityReturns1;
    std::vector<std::string> QualityReturns2;
    std::vector<std::string> QualityReturns3;
    std::vector<std::string> QualityReturns4;
    std::vector<std::string> QualityReturns5;

    // The delay's bounds: a step is only taken from inside them.
    static constexpr float kMusicDelayStepLimit = 1.49f;
    static constexpr float kMusicDelayStep = 0.01f;

    void onCreate() override;
    void onUpdate() override;

    // Bound to the panel's buttons: 1/2 quality down/up, 3 effects, 4 guides, 5/6 delay
    // down/up, 7 delay reset; any other number does nothing.
    void Trigged(int controlTypeNumber);
    // Non-zero: one level higher, wrapping 4 to 0; zero: one lower, wrapping 0 to 4.
    void SetQuality(int leftOrRight);
    void SetEffects();
    void SetGuideTaper();
    // 0 down a step, 1 up a step, 2 back to 0.
    void SetMusicDelay(int leftOrRight);

    static void describe(platform::Describer<Settings>& d);

private:
    const std::vector<std::string>* qualityNames(int language) const;
    void showGuides(bool shown);
};

} // namespace Tessaro::interfaces
