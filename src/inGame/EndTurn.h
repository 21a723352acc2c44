#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {
class MainLine;
}

namespace Tessaro::inGame {

// Turns the line that enters its volume one last time, to EndForward, and locks its turning.
// It acts on a halted line too when it shares its object with a checkpoint or a crown's
// trigger, whose revival halts the line right there.
class EndTurn : public platform::Component {
public:
    // The line, found at creation.
    platform::Ref<main::MainLine> MainLine;
    platform::Vec3 EndForward{0, 45, 0};

    void onCreate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<EndTurn>& d);

private:
    bool onRevivalTarget() const;
};

} // namespace Tessaro::inGame
