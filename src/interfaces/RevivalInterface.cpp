/*
 * Copies the line's percentage into a text and a bar on every update. The line is looked up afresh
 * each time, and without one the last shown values stay.
 */
#include "interfaces/RevivalInterface.h"

#include <cmath>
#include <string>

#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace Tessaro::interfaces {

namespace {
const platform::RegisterComponent<RevivalInterface> registration{"RevivalInterface"};
}

void RevivalInterface::describe(platform::Describer<RevivalInterface>& d) {
    d.field("PercentageText", &RevivalInterface::PercentageText)
        .field("PercentageBar", &RevivalInterface::PercentageBar);
}

void RevivalInterface::onUpdate() {
    const main::MainLine* line = world().findComponent<main::MainLine>();
    if (line == nullptr) {
        return;
    }
    NowPer = static_cast<float>(line->Percentage);
    if (platform::Text* text = PercentageText.get()) {
        // Rounded down, so 100% appears only for a finished run: 99.7 reads 99% while the bar is
        // filled to 0.997.
        text->text = std::to_string(static_cast<int>(std::floor(NowPer))) + "%";
    }
    if (platform::Image* bar = PercentageBar.get()) {
        bar->setFillAmount(NowPer / 100);
    }
}

} // namespace Tessaro::interfaces
