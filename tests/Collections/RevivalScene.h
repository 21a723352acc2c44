#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Collections/CheckPointTrigger.h"
#include "Collections/Crown.h"
#include "Collections/CrownIcon.h"
#include "Collections/CrownTrigger.h"
#include "Collections/Diamond.h"
#include "MainLineTestScene.h"
#include "interfaces/Continue.h"
#include "main/CameraFollower.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/RenderSettings.h"

namespace Tessaro::Collections::testing_support {

using main::testing_support::kFrame;
using main::testing_support::makeTemplate;
using main::testing_support::press;

// The line's headless level running along +x (floor to x = 300), with linear fog, the
// camera on a rig that follows the line, and helpers that place checkpoints, crowns and
// diamonds on the path and revive the line as the continue button does.
class RevivalScene : public main::testing_support::LineScene {
protected:
    static constexpr platform::Color kFogColor{0.2f, 0.3f, 0.4f, 1};
    static constexpr float kFogStart = 20;
    static constexpr float kFogEnd = 120;

    platform::GameObject* rig = nullptr;
    main::CameraFollower* follower = nullptr;
    int gemsPicked = 0;

    // CONFIGURE runs before the line's creation.
    void makeLevel(const std::function<void(main::MainLine&)>& configure = {}) {
        floorUpTo(300);
        platform::FogSettings& fog = platform::renderSettings(world).fog;
        fog.enabled = true;
        fog.start = kFogStart;
        fog.end = kFogEnd;
        fog.color = kFogColor;
        makeLine([&](main::MainLine& l) {
            rig = &world.createObject("CameraRig");
            camera->transform().setParent(rig, false);
            follower = &rig->addComponent<main::CameraFollower>();
            follower->Player = &l;
            l.gameEvents.OnPickGem.addListener([this] { ++gemsPicked; });
            if (configure) {
                configure(l);
            }
        });
    }

    static void addTrigger(platform::GameObject& object) {
        object.addComponent<platform::SphereCollider>().setTrigger(true);
    }

    // A checkpoint on the path at X, its marker with the vanishing part (child 1) and the
    // particles (child 2).
    CheckPointTrigger& checkpoint(float x, bool autoValues = true) {
        platform::GameObject& object = world.createObject("CheckPoint");
        object.transform().setPosition({x, 0.5f, 0});
        addTrigger(object);
        platform::GameObject& marker = world.createObject("Marker", &object);
        world.createObject("Frame", &marker);
        world.createObject("Part", &marker);
        world.createObject("Sparkle", &marker).addComponent<platform::ParticleSystem>().playOnAwake = false;
        auto& point = object.addComponent<CheckPointTrigger>();
        point.MainGetting = &marker;
        point.AutoRevivalValue = autoValues;
        return point;
    }

    struct CrownParts {
        Crown* crown = nullptr;
        CrownIcon* icon = nullptr;
        platform::MeshRenderer* model = nullptr;
        platform::MeshRenderer* overlay = nullptr;
        platform::GameObject* trigger = nullptr;
    };

    // A crown on the path at X, with its trigger and its icon high above the track.
    CrownParts crown(float x) {
        CrownParts parts;
        platform::GameObject& iconObject = world.createObject("CrownIcon");
        iconObject.setActive(false);
        iconObject.transform().setPosition({x + 10, 20, 10});
        iconObject.addComponent<platform::MeshRenderer>();
        parts.overlay = &world.createObject("Overlay", &iconObject).addComponent<platform::MeshRenderer>();
        parts.icon = &iconObject.addComponent<CrownIcon>();
        parts.icon->BlackOn = std::make_shared<platform::Material>("BlackOn");
        parts.icon->BlackOff = std::make_shared<platform::Material>("BlackOff");
        iconObject.setActive(true);

        platform::GameObject& object = world.createObject("Crown");
        object.transform().setPosition({x, 0.5f, 0});
        parts.model = &world.createObject("Model", &object).addComponent<platform::MeshRenderer>();
        parts.crown = &object.addComponent<Crown>();
        parts.crown->CrownIcon = parts.icon;
        parts.crown->CrownEffect = makeTemplate("CrownEffect", {});
        parts.crown->AutoRevivalValue = true;

        parts.trigger = &world.createObject("CrownTrigger");
        addTrigger(*parts.trigger);
        parts.trigger->addComponent<CrownTrigger>().TargetCrown = parts.crown;
        return parts;
    }

    Diamond& diamond(float x) {
        platform::GameObject& object = world.createObject("Diamond");
        object.transform().setPosition({x, 0.5f, 0});
        object.addComponent<platform::MeshRenderer>();
        addTrigger(object);
        auto& gem = object.addComponent<Diamond>();
        gem.GetEffect = makeTemplate("DiamondEffect", {});
        return gem;
    }

    static bool collectable(const Diamond& gem) {
        return gem.getComponent<platform::MeshRenderer>()->enabled() &&
               gem.getComponent<platform::SphereCollider>()->enabled();
    }

    // Runs until the line's x passes X.
    void runTo(float x) {
        for (int i = 0; i < 10000 && lineX() < x; ++i) {
            frame();
        }
    }

    void crash() { frame(main::testing_support::key(platform::Key::LeftAlt)); }

    // The continue button: the view closes into the fog and the revival starts one second
    // later, in the frame this returns after.
    void pressContinue() {
        if (continueButton == nullptr) {
            continueButton = &world.createObject("Continue").addComponent<interfaces::Continue>();
        }
        continueButton->Click();
        for (int i = 0; i < 200 && line->Over; ++i) {
            frame();
        }
    }

    platform::FogSettings& fog() { return platform::renderSettings(world).fog; }

private:
    interfaces::Continue* continueButton = nullptr;
};

} // namespace Tessaro::Collections::testing_support
