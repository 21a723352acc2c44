#pragma once

#include "Collections/RevivalAware.h"
#include "platform/core/GameObject.h"
#include "platform/scene3d/ParticleSystem.h"

namespace Tessaro::Collections {

// A gem token standing in a diamond's place: whatever touches it shrinks it away and grows
// the diamond into view, collectable. A revival at its bound target puts the token back and
// hides the diamond again.
class FuCollection : public RevivalAware {
public:
    // Kept for level data; nothing reads it.
    platform::Ref<platform::GameObject> TargetIcon;
    // The diamond the token hides and reveals; it carries a sphere collider.
    platform::Ref<platform::GameObject> TargetDiamond;
    platform::Ref<platform::ParticleSystem> TriggeParticle;

    void onTriggerEnter(const platform::Contact& other) override;
    // Token resting, diamond hidden: always this state, whatever the token did.
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<FuCollection>& d);

protected:
    void start() override;

private:
    void setColliders(bool tokenOn);
};

} // namespace Tessaro::Collections
