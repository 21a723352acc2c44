#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::main {
class MainLine;
}

namespace Tessaro::inGame {

// Removes the trail the line has laid: when the running line enters its volume, every body
// segment there was at the last frame tick is destroyed NeedTime seconds later.
//
// The trail is looked up once, at the entry, not at every frame tick: a volume the line is
// nowhere near costs no search of the scene. The only segment the line can have begun
// between the last frame tick and the entry is the one it is laying, so the frame tick notes
// that one and the entry spares it when it is newer.
class DestoryLineBodys : public platform::Component {
public:
    float NeedTime = 0;
    // The segments the latest entry destroys.
    std::vector<platform::Ref<platform::GameObject>> LineBodys;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<DestoryLineBodys>& d);

private:
    platform::Ref<main::MainLine> line_;
    // The segment the line was laying at the latest frame tick.
    platform::Ref<platform::GameObject> layingAtTick_;
};

} // namespace Tessaro::inGame
