#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {

// The revival screen's progress display: how far the run got, as a number and a bar.
class RevivalInterface : public platform::Component {
public:
    platform::Ref<platform::Text> PercentageText;
    // Filled to the share of the run done.
    platform::Ref<platform::Image> PercentageBar;
    // The percentage shown, taken from the line.
    float NowPer = 0;

    void onUpdate() override;

    static void describe(platform::Describer<RevivalInterface>& d);
};

} // namespace Tessaro::interfaces
