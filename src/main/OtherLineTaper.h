#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::main {

class MainLine;
class OtherLine;

// An invisible turn marker of a secondary line: once that line has reached it in x and in
// z (levels run toward increasing x and z), it turns the line, once. Markers hold still
// while the player's line is halted. Checkpoints and crowns re-arm it at a revival.
class OtherLineTaper : public platform::Component {
public:
    platform::Ref<OtherLine> MainMover;
    // The player's line, found at creation.
    platform::Ref<main::MainLine> Line;
    bool Done = false;

    void onCreate() override;
    void onUpdate() override;

    static void describe(platform::Describer<OtherLineTaper>& d);
};

} // namespace Tessaro::main
