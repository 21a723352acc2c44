#pragma once

#include "Collections/RevivalTarget.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/scene3d/Material.h"

namespace Tessaro::Collections {

class CrownIcon;

// A crown: the collectible that doubles as a checkpoint. Picking it up (through its
// CrownTrigger) takes the checkpoint's snapshot, fills the next crown slot of the line,
// raises CrownCount, hides the model (child 0) and lights the crown's icon, by a particle
// effect that flies to it in an arc at quality levels above 1. The first revival here spends
// the crown: CrownCount falls and the icon goes out.
class Crown : public RevivalTarget {
public:
    // The icon this crown lights; its child 0 is the overlay that fades in and out.
    platform::Ref<Collections::CrownIcon> CrownIcon;
    platform::Ref<platform::GameObject> EffectObject;
    bool ParticleRunning = false;
    float DistanceToTarget = 0;
    // The flying effect's speed in units per second: 1.28 x DistanceToTarget.
    float MoveSpeed = 0;
    float ShootAngle = 60;
    // The effect of the flight to the icon and of the icon going out.
    platform::TemplateRef CrownEffect;

    void onStart() override;
    void onUpdate() override;

    // Called by the CrownTrigger when the line enters; only the first entry acts.
    void EnterTrigger();
    // The flight of EffectObject to the icon, one step a frame.
    platform::Routine EfectShoot();
    // The icon going out after the first revival here.
    platform::Routine OutIconObjectRunning();

    static void describe(platform::Describer<Crown>& d);

protected:
    void spendOnFirstRevival() override;

private:
    void takeSlot(main::MainLine& line);
    // The overlay's own material copy; null without an icon or an overlay renderer.
    platform::MaterialRef overlayMaterial() const;
    void fadeOverlay(float alpha);
    // One frame of the flight; false once the effect has arrived.
    bool flyStep(platform::GameObject& effect, platform::Vec3 icon);
};

} // namespace Tessaro::Collections
