#pragma once

#include "Collections/RevivalAware.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/math/Vec3.h"
#include "platform/tween/TweenHandle.h"

namespace Tessaro::inGame {

// Lowers moveObject by doTranslate when it is created and raises it back to where the level
// put it when the line first enters the volume. A revival at a bound target lowers it again,
// to rise anew at the next entry.
class MoveObjectUp : public Collections::RevivalAware {
public:
    platform::Ref<platform::GameObject> moveObject;
    platform::Vec3 doTranslate;
    float doTime = 0;
    int setEase = 4;
    // The rise has been started and not undone since.
    bool done = false;
    // moveObject's world position as the level placed it.
    platform::Vec3 targetPosition;
    platform::TweenHandle sequence;

    void onCreate() override;
    void onTriggerEnter(const platform::Contact& other) override;
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<MoveObjectUp>& d);

private:
    void lower();
};

} // namespace Tessaro::inGame
