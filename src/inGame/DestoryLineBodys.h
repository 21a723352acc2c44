#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::inGame {

// Removes the trail the line has laid: when the running line enters its volume, every body
// segment there was at the last frame tick is destroyed NeedTime seconds later.
class DestoryLineBodys : public platform::Component {
public:
    float NeedTime = 0;
    // The segments found at the latest frame tick.
    std::vector<platform::Ref<platform::GameObject>> LineBodys;

    void onUpdate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<DestoryLineBodys>& d);
};

} // namespace Tessaro::inGame
