#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace platform {
class MeshRenderer;
class World;
} // namespace platform

namespace Tessaro::main {

class MainLine;

// A marker where the player should tap. A shown guide flashes PlayEffect when a tap lands
// near it; an automatic guide (autoTaper) is invisible and turns the line itself once the
// line has passed it, which plays a level on its own. Checkpoints and crowns clear Done.
class GuideTap : public platform::Component {
public:
    platform::TemplateRef PlayEffect;
    bool autoTaper = false;
    platform::Ref<platform::MeshRenderer> MR;
    platform::Ref<MainLine> mainLine;
    bool Done = false;
    float autoX = 0;
    float autoZ = 0;

    void onStart() override;
    void onUpdate() override;

    // Turns every guide of the world into an automatic one, those under inactive parents
    // too; returns how many. Call it before the scene's first frame (after loading, or
    // between SceneLoader::buildScene and activateScene): the set-up reads autoTaper.
    static int MakeAllAutomatic(platform::World& world);

    static void describe(platform::Describer<GuideTap>& d);

private:
    void showRenderer(bool shown);
    void tapLikeThePlayer(MainLine& line);
    void flashOnNearbyTap(const MainLine& line);
};

} // namespace Tessaro::main
