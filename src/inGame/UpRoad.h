#pragma once

#include "Collections/RevivalAware.h"
#include "main/MainLine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/ProximityWatch.h"
#include "platform/math/Vec3.h"
#include "platform/tween/TweenHandle.h"

namespace Tessaro::inGame {

// A piece of track lowered by updis when it is created that rises into place once the line
// comes within diffdis of it (in the horizontal plane only with oldVersion). It has no frame
// tick: it waits in the world's ProximityWatch for the line found at creation, measured from
// where it stood when it began to wait. A revival at a bound target stops the rise, lowers
// the piece again and makes it ready to rise anew.
class UpRoad : public Collections::RevivalAware {
public:
    bool oldVersion = false;
    float diffdis = 0.1f;
    float needtime = 0.1f;
    platform::Vec3 updis{0, 1, 0};
    int SetEase = 4;
    platform::Ref<main::MainLine> line;
    // The rise has not started since creation or the last revival here.
    bool Unentered = true;
    // Local position just before the rise.
    platform::Vec3 EnterValue;
    platform::TweenHandle sequence;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<UpRoad>& d);

private:
    // Waits, without a frame tick, for the line to come near where the object stands now.
    void waitForLine();
    void rise();

    platform::ProximityWatch::Id watch_;
};

} // namespace Tessaro::inGame
