#pragma once

#include "Collections/RevivalAware.h"
#include "main/MainLine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/ProximityWatch.h"
#include "platform/math/Vec3.h"
#include "platform/tween/TweenHandle.h"

namespace Tessaro::inGame {

// An object shrunk by upsca when it is created that grows back once the line stands within
// diffdis of it along x and along z (a square window), waiting without a frame tick as
// UpRoad does. A revival at a bound target stops the
// growth, gives the object the scale it had before it (which it had when the target was
// reached) and makes it ready to grow again.
class UpSize : public Collections::RevivalAware {
public:
    float diffdis = 0.1f;
    float needtime = 0.1f;
    platform::Vec3 upsca{0, 1, 0};
    int SetEase = 4;
    platform::Ref<main::MainLine> line;
    // True until the growth starts, and again after a revival here.
    bool Entered = true;
    // Local scale just before the growth.
    platform::Vec3 EnterScale;
    platform::TweenHandle sequence;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<UpSize>& d);

private:
    // Waits, without a frame tick, for the line to come near where the object stands now.
    void waitForLine();
    void grow();

    platform::ProximityWatch::Id watch_;
};

} // namespace Tessaro::inGame
